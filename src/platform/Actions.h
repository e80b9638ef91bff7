#pragma once
// Actions and the buttons bound to them. An action that toggles flips its
// checked state before its OnExecute handler runs, so the handler reads the
// new state. Buttons show the action's picture and caption, follow its
// enabled state, and never stay pressed.

#include <QIcon>
#include <QKeySequence>
#include <QPushButton>
#include <QToolButton>

class TAction : public QObject {
    Q_OBJECT
public:
    TAction(QObject* Parent, const QString& Name, const QString& Caption, const QIcon& Icon,
            bool AutoCheck);

    QString Caption() const { return fCaption; }
    void SetCaption(const QString& Caption);
    QIcon Icon() const { return fIcon; }
    void SetIcon(const QIcon& Icon);
    // What the action does, for the tooltip of its buttons.
    QString Hint() const { return fHint; }
    void SetHint(const QString& Hint);
    // Keys that execute the action from any window of the program not
    // blocked by a modal one.
    QKeySequence Shortcut() const { return fShortcut; }
    void SetShortcut(const QKeySequence& Keys);
    // The hint followed by the shortcut, as the buttons show it.
    QString ToolTip() const;
    bool Enabled() const { return fEnabled; }
    void SetEnabled(bool Enabled);
    bool Checked() const { return fChecked; }
    // Sets the checked state without executing.
    void SetChecked(bool Checked);

    // What a press of a bound button does: flip (when toggling), then OnExecute.
    // Does nothing while disabled.
    void Execute();

signals:
    void OnExecute(QObject* Sender);
    // Caption, picture or enabled state changed.
    void Changed();

private:
    QString fCaption;
    QIcon fIcon;
    QString fHint;
    QKeySequence fShortcut;
    bool fEnabled = true;
    bool fChecked = false;
    bool fAutoCheck;
};

// A toolbar button: picture above caption, bound to an action.
class TToolButton : public QToolButton {
    Q_OBJECT
public:
    TToolButton(QWidget* Parent, const QString& Name, TAction* Action);
    TAction* Action() const { return fAction; }

private:
    void Sync();
    TAction* fAction;
};

// A push button with a small picture beside its caption. Bound to an action it
// follows the action; unbound it raises OnClick.
class TButton : public QPushButton {
    Q_OBJECT
public:
    TButton(QWidget* Parent, const QString& Name, const QString& Caption,
            const QIcon& Icon = QIcon());
    TButton(QWidget* Parent, const QString& Name, TAction* Action);
    TAction* Action() const { return fAction; }

    int Tag() const { return fTag; }
    void SetTag(int Tag) { fTag = Tag; }

signals:
    void OnClick(QObject* Sender);

protected:
    // Enter presses a focused button, as Space does.
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void Sync();
    TAction* fAction = nullptr;
    int fTag = 0;
};
