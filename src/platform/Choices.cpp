/*
 * Builds the choice widgets: a group box of exclusive radio items addressed by index, a standalone
 * radio button, and a captioned drop-down list. Each raises its signal with itself as sender.
 * TRadioGroup raises OnClick on an operator's pick and once after a SetItemIndex that changes the
 * index; its fSetting flag keeps the toggles caused by SetItemIndex from raising it a second time.
 * The drop-down raises OnChange only on an operator's choice, never when its index is set in code.
 */
#include "platform/Choices.h"

#include <QButtonGroup>
#include <QLabel>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(QWidget* Parent, const QString& Name, const QString& Caption,
                         const QStringList& Items)
    : QGroupBox(Caption, Parent), fGroup(new QButtonGroup(this)) {
    setObjectName(Name);
    fGroup->setExclusive(true);
    auto* Layout = new QVBoxLayout(this);
    // Small margins: the groups are only as big as their items need.
    Layout->setContentsMargins(4, 2, 2, 2);
    Layout->setSpacing(0);
    for (int i = 0; i < Items.size(); ++i) {
        auto* Item = new QRadioButton(Items[i], this);
        Item->setObjectName(Name + QStringLiteral("Item") + QString::number(i));
        // Each item's id is its index, so checkedId gives the item index, or -1 when none is
        // checked.
        fGroup->addButton(Item, i);
        Layout->addWidget(Item);
        fItems.append(Item);
    }
    Layout->addStretch(1);
    // The operator's pick (click or arrow key) checks an item.
    connect(fGroup, &QButtonGroup::idToggled, this, [this](int, bool Checked) {
        if (Checked && !fSetting)
            emit OnClick(this);
    });
}

int TRadioGroup::ItemIndex() const {
    return fGroup->checkedId();
}

void TRadioGroup::SetItemIndex(int Index) {
    // Out-of-range indexes are clamped: with 5 items, 9 becomes 4 and -3 becomes -1.
    if (Index < -1)
        Index = -1;
    if (Index >= Count())
        Index = Count() - 1;
    // An unchanged index raises nothing.
    if (Index == ItemIndex())
        return;
    fSetting = true;
    if (Index < 0) {
        // An exclusive group never lets its checked button go.
        fGroup->setExclusive(false);
        // This branch is reached only when some item is checked, so checkedButton is not null
        // here.
        fGroup->checkedButton()->setChecked(false);
        fGroup->setExclusive(true);
    } else {
        fItems[Index]->setChecked(true);
    }
    fSetting = false;
    emit OnClick(this);
}

QRadioButton* TRadioGroup::Item(int Index) const {
    // QList::value gives nullptr for an index out of range.
    return fItems.value(Index);
}

int TRadioGroup::Count() const {
    return int(fItems.size());
}

TRadioButton::TRadioButton(QWidget* Parent, const QString& Name, const QString& Caption)
    : QRadioButton(Caption, Parent) {
    setObjectName(Name);
    setAutoExclusive(true);
    // Also raised by SetSelected(true), not only by a click; becoming unchecked raises nothing.
    connect(this, &QRadioButton::toggled, this, [this](bool Checked) {
        if (Checked)
            emit OnClick(this);
    });
}

void TRadioButton::SetSelected(bool Checked) {
    if (Checked == isChecked())
        return;
    if (Checked) {
        setChecked(true);
    } else {
        // The checked button of an exclusive set cannot otherwise be cleared.
        setAutoExclusive(false);
        setChecked(false);
        setAutoExclusive(true);
    }
}

TDropDownList::TDropDownList(QWidget* Parent, const QString& Name, const QString& Caption,
                             const QStringList& Items)
    : QWidget(Parent), fLabel(new QLabel(Caption, this)), fCombo(new QComboBox(this)) {
    setObjectName(Name);
    fLabel->setObjectName(Name + QStringLiteral("Label"));
    fCombo->setObjectName(Name + QStringLiteral("Combo"));
    fCombo->setEditable(false);
    fCombo->addItems(Items);
    // The list starts with nothing chosen.
    fCombo->setCurrentIndex(-1);
    fLabel->setBuddy(fCombo);
    setFocusProxy(fCombo);
    // One stop in the tab order, as the spin edit.
    setFocusPolicy(fCombo->focusPolicy());
    // activated fires only on the operator's choice, so SetItemIndex raises no OnChange.
    connect(fCombo, &QComboBox::activated, this, [this](int) { emit OnChange(this); });
    const QSize Hint = fCombo->sizeHint();
    // Y is 14 so the caption fits above the list, at the top of the widget.
    PlaceList(0, 14, Hint.width(), Hint.height());
}

int TDropDownList::ItemIndex() const {
    return fCombo->currentIndex();
}

void TDropDownList::SetItemIndex(int Index) {
    // An index out of range clears the choice.
    fCombo->setCurrentIndex(Index >= 0 && Index < Count() ? Index : -1);
}

int TDropDownList::Count() const {
    return fCombo->count();
}

void TDropDownList::PlaceList(int X, int Y, int W, int H) {
    constexpr int CaptionHeight = 14;
    // The widget is widened to fit the caption, while the list keeps width W; PlaceList(10, 40,
    // 100, 22) puts the widget at (10, 26), 36 high, and the list at (0, 14).
    const int Width = qMax(W, fLabel->sizeHint().width());
    setGeometry(X, Y - CaptionHeight, Width, H + CaptionHeight);
    fLabel->setGeometry(0, 0, Width, CaptionHeight);
    fCombo->setGeometry(0, CaptionHeight, W, H);
}
