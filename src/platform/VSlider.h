#pragma once
// A vertical slider: minimum at the bottom, maximum at the top, steps of 1.
// Setting the position from the program clamps it and raises OnChange at once
// only when the position changes.

#include <QSlider>

class TVSlider : public QSlider {
    Q_OBJECT
public:
    TVSlider(QWidget* Parent, const QString& Name, int Min, int Max, int Position);

    int Position() const { return value(); }
    void SetPosition(int Position);

    int Tag() const { return fTag; }
    void SetTag(int Tag) { fTag = Tag; }

signals:
    void OnChange(QObject* Sender);

private:
    int fTag = 0;
};
