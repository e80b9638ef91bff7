#pragma once
// A numeric spin edit with a caption label above or to its left.
// Setting the value from the program clamps it into range and raises
// OnChange at once, inside the call, only when the shown value changes.
// With typed entry, OnChange comes only for the number the operator
// finishes: on Enter, on leaving the edit, or on a step by the arrows, keys or
// wheel (which step from the typed number); until then Value() keeps the last
// finished value, so a number on its way (1 and 15 on the way to 150) never
// reaches a handler. A typed number outside the range is clamped when
// finished. An edit told to report while typing raises OnChange for every
// keystroke that makes a whole number within range.
// Without typed entry the text cannot be edited; only the arrows, the arrow
// keys and the page keys change it.

#include <QColor>
#include <QRect>
#include <QWidget>

class QLabel;
class QSpinBox;

class TSpinEdit : public QWidget {
    Q_OBJECT
public:
    enum class TLabelPosition { Above, Left, None };

    TSpinEdit(QWidget* Parent, const QString& Name, int Min, int Max, int Value, int Step,
              int PageStep, bool TypedEntry, const QString& Caption = QString(),
              TLabelPosition LabelPosition = TLabelPosition::Above);

    int Value() const;
    void SetValue(int Value);
    int Min() const;
    int Max() const;
    int Step() const;
    int PageStep() const;
    bool TypedEntry() const;
    // Whether each keystroke of typed entry raises OnChange or only the
    // finished number does (the default).
    void SetChangeWhileTyping(bool On);
    bool ChangeWhileTyping() const;
    QString Text() const;

    QString Caption() const;
    void SetCaption(const QString& Caption);
    void SetCaptionBold(bool Bold);
    QLabel* CaptionLabel() const;
    // The inner editor, for the focus chain and for tests that type into it.
    QSpinBox* Editor() const;

    // The edit's background; an invalid colour restores the ordinary one.
    void SetEditColor(const QColor& Color);
    QColor EditColor() const;

    int Tag() const { return fTag; }
    void SetTag(int Tag) { fTag = Tag; }

    // Places the edit box itself (without its caption) at x, y with w x h; the
    // caption goes above or to the left of it (CaptionWidth wide; 0 = as the
    // text needs). The widget covers both. A later caption change keeps it.
    void PlaceEdit(int X, int Y, int W, int H, int CaptionWidth = 0);

signals:
    void OnChange(QObject* Sender);

private:
    QLabel* fLabel = nullptr;
    QSpinBox* fSpin = nullptr;
    TLabelPosition fLabelPosition;
    bool fTypedEntry;
    QColor fEditColor;
    int fTag = 0;
    int fLastValue;
    QRect fEditRect; // the edit box in the parent, as last placed
    int fCaptionWidth = 0;
};
