#pragma once
// The about box: the program's name and version and the source's CID, shown
// modally.

#include <QDialog>

class QLabel;
class TButton;

class TfmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfmAbout(QWidget* Parent = nullptr);
    ~TfmAbout() override;
    void FormShow();

    QLabel* laAboutText = nullptr;
    QLabel* laProgramName = nullptr;
    QLabel* laProgramVersion = nullptr;
    // The source's CID, the identity receivers know this installation by.
    QLabel* laCID = nullptr;
    TButton* btOK = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
};

extern TfmAbout* fmAbout;
