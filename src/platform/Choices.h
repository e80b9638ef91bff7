#pragma once
// Radio group, radio button and drop-down list.

#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QWidget>

class QButtonGroup;
class QLabel;

// A one-column group of radio items. ItemIndex -1 means none is selected.
// OnClick is raised when the operator picks an item and when the program
// changes ItemIndex.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(QWidget* Parent, const QString& Name, const QString& Caption,
                const QStringList& Items);
    int ItemIndex() const;
    void SetItemIndex(int Index);
    QRadioButton* Item(int Index) const;
    int Count() const;

signals:
    void OnClick(QObject* Sender);

private:
    QButtonGroup* fGroup;
    QList<QRadioButton*> fItems;
    bool fSetting = false; // the program is changing ItemIndex
};

// A radio button; buttons with the same parent form one exclusive group.
// OnClick is raised by the operator's click and when the program checks it.
class TRadioButton : public QRadioButton {
    Q_OBJECT
public:
    TRadioButton(QWidget* Parent, const QString& Name, const QString& Caption);
    bool Checked() const { return isChecked(); }
    // Checks or clears the button; clearing leaves the group with none checked.
    void SetSelected(bool Checked);

signals:
    void OnClick(QObject* Sender);
};

// A drop-down list without typed entry and a caption label above it. OnChange
// is raised only by the operator's choice, never when the program selects an
// entry.
class TDropDownList : public QWidget {
    Q_OBJECT
public:
    TDropDownList(QWidget* Parent, const QString& Name, const QString& Caption,
                  const QStringList& Items);
    int ItemIndex() const;
    void SetItemIndex(int Index);
    int Count() const;
    QComboBox* Combo() const { return fCombo; }
    void PlaceList(int X, int Y, int W, int H);

signals:
    void OnChange(QObject* Sender);

private:
    QLabel* fLabel;
    QComboBox* fCombo;
};
