/*
 * Implements actions and the buttons bound to them. An action keeps its caption, icon, hint,
 * shortcut and enabled state, and emits Changed when one of them changes. Each bound button then
 * pulls all of these in its Sync. A button click or a shortcut calls Execute, which does nothing
 * while the action is disabled, flips the checked state of an auto-check action and then emits
 * OnExecute. An unbound TButton instead emits OnClick with itself as sender.
 */
#include "platform/Actions.h"

#include <QKeyEvent>
#include <QShortcut>
#include <QWidget>

TAction::TAction(QObject* Parent, const QString& Name, const QString& Caption, const QIcon& Icon,
                 bool AutoCheck)
    : QObject(Parent), fCaption(Caption), fIcon(Icon), fAutoCheck(AutoCheck) {
    setObjectName(Name);
}

void TAction::SetCaption(const QString& Caption) {
    // An unchanged caption emits nothing, so bound buttons do not sync again.
    if (Caption == fCaption)
        return;
    fCaption = Caption;
    emit Changed();
}

void TAction::SetIcon(const QIcon& Icon) {
    // Icons are not compared, so setting any icon emits Changed.
    fIcon = Icon;
    emit Changed();
}

void TAction::SetHint(const QString& Hint) {
    if (Hint == fHint)
        return;
    fHint = Hint;
    emit Changed();
}

void TAction::SetShortcut(const QKeySequence& Keys) {
    // The keys are kept even without a window parent, so the tooltip still shows them.
    fShortcut = Keys;
    // The shortcut lives with the window that owns the action.
    auto* Window = qobject_cast<QWidget*>(parent());
    if (Window && !Keys.isEmpty()) {
        auto* Shortcut = new QShortcut(Keys, Window);
        // With the application context, the keys fire from any window of the program, not just the
        // parent.
        Shortcut->setContext(Qt::ApplicationShortcut);
        connect(Shortcut, &QShortcut::activated, this, &TAction::Execute);
    }
    emit Changed();
}

QString TAction::ToolTip() const {
    if (fShortcut.isEmpty())
        return fHint;
    const QString Keys = fShortcut.toString(QKeySequence::NativeText);
    // A hint "Start" with the keys Ctrl+R gives "Start (Ctrl+R)"; with no hint, only the keys.
    return fHint.isEmpty() ? Keys : fHint + QStringLiteral(" (") + Keys + QLatin1Char(')');
}

void TAction::SetEnabled(bool Enabled) {
    if (Enabled == fEnabled)
        return;
    fEnabled = Enabled;
    emit Changed();
}

void TAction::SetChecked(bool Checked) {
    // Emits neither Changed nor OnExecute, so bound buttons do not react.
    fChecked = Checked;
}

void TAction::Execute() {
    if (!fEnabled)
        return;
    // The flip comes before the signal, so the handler reads the new state.
    if (fAutoCheck)
        fChecked = !fChecked;
    emit OnExecute(this);
}

TToolButton::TToolButton(QWidget* Parent, const QString& Name, TAction* Action)
    : QToolButton(Parent), fAction(Action) {
    setObjectName(Name);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setAutoRaise(true);
    setCheckable(false);
    setIconSize(QSize(16, 16));
    connect(fAction, &TAction::Changed, this, &TToolButton::Sync);
    // A click goes through Execute, so the disabled check and the auto-check flip apply to buttons
    // as well.
    connect(this, &QToolButton::clicked, fAction, &TAction::Execute);
    Sync();
}

void TToolButton::Sync() {
    setText(fAction->Caption());
    setIcon(fAction->Icon());
    // Only the tool button takes the tooltip; TButton's Sync leaves it unset.
    setToolTip(fAction->ToolTip());
    setEnabled(fAction->Enabled());
}

TButton::TButton(QWidget* Parent, const QString& Name, const QString& Caption, const QIcon& Icon)
    : QPushButton(Icon, Caption, Parent) {
    setObjectName(Name);
    setCheckable(false);
    setIconSize(QSize(16, 16));
    // The button passes itself as sender, so shared handlers can read its Tag.
    connect(this, &QPushButton::clicked, this, [this] { emit OnClick(this); });
}

TButton::TButton(QWidget* Parent, const QString& Name, TAction* Action)
    : QPushButton(Parent), fAction(Action) {
    setObjectName(Name);
    setCheckable(false);
    setIconSize(QSize(16, 16));
    connect(fAction, &TAction::Changed, this, &TButton::Sync);
    connect(this, &QPushButton::clicked, fAction, &TAction::Execute);
    Sync();
}

void TButton::Sync() {
    setText(fAction->Caption());
    setIcon(fAction->Icon());
    setEnabled(fAction->Enabled());
}

void TButton::keyPressEvent(QKeyEvent* Event) {
    const int Key = Event->key();
    // The keypad's Enter carries KeypadModifier, which is masked out; auto-repeat is refused, so
    // holding Enter clicks once.
    if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && !Event->isAutoRepeat() &&
        (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        Event->accept();
        return;
    }
    // Every other key, Space included, behaves as in a plain push button.
    QPushButton::keyPressEvent(Event);
}
