#include "platform/Actions.h"

TAction::TAction(QObject* Parent, const QString& Name, const QString& Caption, const QIcon& Icon,
                 bool AutoCheck)
    : QObject(Parent), fCaption(Caption), fIcon(Icon), fAutoCheck(AutoCheck) {
    setObjectName(Name);
}

void TAction::SetCaption(const QString& Caption) {
    if (Caption == fCaption)
        return;
    fCaption = Caption;
    emit Changed();
}

void TAction::SetEnabled(bool Enabled) {
    if (Enabled == fEnabled)
        return;
    fEnabled = Enabled;
    emit Changed();
}

void TAction::SetChecked(bool Checked) {
    fChecked = Checked;
}

void TAction::Execute() {
    if (!fEnabled)
        return;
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
    connect(this, &QToolButton::clicked, fAction, &TAction::Execute);
    Sync();
}

void TToolButton::Sync() {
    setText(fAction->Caption());
    setIcon(fAction->Icon());
    setEnabled(fAction->Enabled());
}

TButton::TButton(QWidget* Parent, const QString& Name, const QString& Caption, const QIcon& Icon)
    : QPushButton(Icon, Caption, Parent) {
    setObjectName(Name);
    setCheckable(false);
    setIconSize(QSize(16, 16));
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
