#include "platform/SpinEdit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

namespace {

constexpr int MinCaptionHeight = 14;

// Whole-number text that may still lie outside the range while it is typed.
bool ParseWhole(const QString& Text, qint64& Number) {
    const QString Trimmed = Text.trimmed();
    if (Trimmed.isEmpty() || Trimmed.size() > 11)
        return false;
    for (int i = 0; i < Trimmed.size(); ++i) {
        const QChar C = Trimmed[i];
        if (!(C.isDigit() || (i == 0 && C == u'-' && Trimmed.size() > 1)))
            return false;
    }
    bool Ok = false;
    Number = Trimmed.toLongLong(&Ok);
    return Ok;
}

// The inner box: accepts an out-of-range number as text in progress and
// clamps it when interpreted, steps by the page step on the page keys and,
// without typed entry, refuses every key that would edit the text.
class TSpinBox : public QSpinBox {
public:
    TSpinBox(QWidget* Parent, int PageStep, bool TypedEntry)
        : QSpinBox(Parent), fPageStep(PageStep), fTypedEntry(TypedEntry) {
        // Read-only text still lets the arrows and keys step the value,
        // unlike a read-only spin box.
        lineEdit()->setReadOnly(!TypedEntry);
    }

    int PageStep() const { return fPageStep; }

protected:
    QValidator::State validate(QString& Input, int& /*Pos*/) const override {
        qint64 Number = 0;
        if (!ParseWhole(Input, Number)) {
            const QString Trimmed = Input.trimmed();
            const bool Sign = Trimmed == QStringLiteral("-") && minimum() < 0;
            return Trimmed.isEmpty() || Sign ? QValidator::Intermediate : QValidator::Invalid;
        }
        if (Number >= minimum() && Number <= maximum())
            return QValidator::Acceptable;
        if (Number < 0 && minimum() >= 0)
            return QValidator::Invalid;
        return QValidator::Intermediate;
    }

    // A whole number outside the range becomes the nearest limit; anything
    // else is left alone, so the box returns to its last value.
    void fixup(QString& Input) const override {
        qint64 Number = 0;
        if (ParseWhole(Input, Number))
            Input = QString::number(std::clamp<qint64>(Number, minimum(), maximum()));
    }

    void keyPressEvent(QKeyEvent* Event) override {
        const int Key = Event->key();
        if (Key == Qt::Key_PageUp || Key == Qt::Key_PageDown) {
            if (!isReadOnly()) {
                // Like an arrow step: from the typed number, with one change
                // for both the typing and the step.
                const int Before = value();
                {
                    const QSignalBlocker Quiet(this);
                    interpretText();
                }
                const int Typed = value();
                const qint64 Delta = Key == Qt::Key_PageUp ? fPageStep : -qint64(fPageStep);
                const int Target =
                    int(std::clamp<qint64>(qint64(Typed) + Delta, minimum(), maximum()));
                if (Target != Typed)
                    setValue(Target);
                else if (Typed != Before)
                    emit valueChanged(Typed);
                selectAll();
            }
            Event->accept();
            return;
        }
        if (!fTypedEntry && !IsStepOrNavigationKey(Key)) {
            Event->ignore();
            return;
        }
        QSpinBox::keyPressEvent(Event);
    }

private:
    static bool IsStepOrNavigationKey(int Key) {
        switch (Key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            return true;
        default:
            return false;
        }
    }

    int fPageStep;
    bool fTypedEntry;
};

} // namespace

TSpinEdit::TSpinEdit(QWidget* Parent, const QString& Name, int Min, int Max, int Value, int Step,
                     int PageStep, bool TypedEntry, const QString& Caption,
                     TLabelPosition LabelPosition)
    : QWidget(Parent), fLabelPosition(LabelPosition), fTypedEntry(TypedEntry) {
    setObjectName(Name);
    if (fLabelPosition != TLabelPosition::None) {
        fLabel = new QLabel(Caption, this);
        fLabel->setObjectName(Name + QStringLiteral("Label"));
    }
    auto* Spin = new TSpinBox(this, PageStep, TypedEntry);
    fSpin = Spin;
    fSpin->setObjectName(Name + QStringLiteral("Edit"));
    fSpin->setRange(Min, Max);
    fSpin->setSingleStep(Step);
    fSpin->setValue(Value);
    fSpin->setKeyboardTracking(false);
    fSpin->setAccelerated(false);
    fSpin->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    if (fLabel)
        fLabel->setBuddy(fSpin);
    setFocusProxy(fSpin);
    // One stop in the tab order: Qt moves a compound widget together with its
    // inner box only when the compound itself takes the focus.
    setFocusPolicy(fSpin->focusPolicy());
    fLastValue = fSpin->value();

    // The only path by which a change reaches the handler: operator steps,
    // typed numbers, clamping on focus loss and program sets all land here.
    connect(fSpin, &QSpinBox::valueChanged, this, [this](int NewValue) {
        if (NewValue == fLastValue)
            return;
        fLastValue = NewValue;
        emit OnChange(this);
    });

    const QSize Hint = fSpin->sizeHint();
    PlaceEdit(0, fLabelPosition == TLabelPosition::Above ? MinCaptionHeight : 0, Hint.width(),
              Hint.height(), 0);
}

int TSpinEdit::Value() const {
    return fSpin->value();
}

void TSpinEdit::SetValue(int Value) {
    fSpin->setValue(qBound(fSpin->minimum(), Value, fSpin->maximum()));
}

int TSpinEdit::Min() const {
    return fSpin->minimum();
}
int TSpinEdit::Max() const {
    return fSpin->maximum();
}
int TSpinEdit::Step() const {
    return fSpin->singleStep();
}
int TSpinEdit::PageStep() const {
    return static_cast<TSpinBox*>(fSpin)->PageStep();
}
bool TSpinEdit::TypedEntry() const {
    return fTypedEntry;
}
void TSpinEdit::SetChangeWhileTyping(bool On) {
    fSpin->setKeyboardTracking(On);
}
bool TSpinEdit::ChangeWhileTyping() const {
    return fSpin->keyboardTracking();
}
QString TSpinEdit::Text() const {
    return fSpin->text();
}

QString TSpinEdit::Caption() const {
    return fLabel ? fLabel->text() : QString();
}

void TSpinEdit::SetCaption(const QString& Caption) {
    if (!fLabel)
        return;
    fLabel->setText(Caption);
    PlaceEdit(fEditRect.x(), fEditRect.y(), fEditRect.width(), fEditRect.height(), fCaptionWidth);
}

void TSpinEdit::SetCaptionBold(bool Bold) {
    if (!fLabel)
        return;
    QFont Font = fLabel->font();
    Font.setBold(Bold);
    fLabel->setFont(Font);
    PlaceEdit(fEditRect.x(), fEditRect.y(), fEditRect.width(), fEditRect.height(), fCaptionWidth);
}

QLabel* TSpinEdit::CaptionLabel() const {
    return fLabel;
}
QSpinBox* TSpinEdit::Editor() const {
    return fSpin;
}

void TSpinEdit::SetEditColor(const QColor& Color) {
    fEditColor = Color;
    if (Color.isValid()) {
        QPalette Palette = fSpin->palette();
        Palette.setColor(QPalette::Base, Color);
        // The theme's text colour may be light (a dark theme): pick one that reads.
        Palette.setColor(QPalette::Text, Color.lightness() < 128 ? Qt::white : Qt::black);
        fSpin->setPalette(Palette);
    } else {
        // An empty palette resolves nothing, so the inherited colours return.
        fSpin->setPalette(QPalette());
    }
}

QColor TSpinEdit::EditColor() const {
    return fEditColor;
}

void TSpinEdit::PlaceEdit(int X, int Y, int W, int H, int CaptionWidth) {
    fEditRect = QRect(X, Y, W, H);
    fCaptionWidth = CaptionWidth;
    // A caption above takes one line of its own font, at least 14 high.
    const int CaptionHeight = fLabel ? qMax(MinCaptionHeight, fLabel->fontMetrics().height()) : 0;
    switch (fLabelPosition) {
    case TLabelPosition::Above: {
        const int Width = qMax(W, fLabel->sizeHint().width());
        setGeometry(X, Y - CaptionHeight, Width, H + CaptionHeight);
        fLabel->setGeometry(0, 0, Width, CaptionHeight);
        fSpin->setGeometry(0, CaptionHeight, W, H);
        break;
    }
    case TLabelPosition::Left: {
        const int LabelWidth = CaptionWidth > 0 ? CaptionWidth : fLabel->sizeHint().width() + 4;
        setGeometry(X - LabelWidth, Y, LabelWidth + W, H);
        fLabel->setGeometry(0, 0, LabelWidth, H);
        fLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        fSpin->setGeometry(LabelWidth, 0, W, H);
        break;
    }
    case TLabelPosition::None:
        setGeometry(X, Y, W, H);
        fSpin->setGeometry(0, 0, W, H);
        break;
    }
}
