/*
 * Builds the vertical slider and forwards each valueChanged as OnChange with the slider itself as
 * sender; SetPosition clamps into the range first.
 */
#include "platform/VSlider.h"

TVSlider::TVSlider(QWidget* Parent, const QString& Name, int Min, int Max, int Position)
    : QSlider(Qt::Vertical, Parent) {
    setObjectName(Name);
    setRange(Min, Max);
    setSingleStep(1);
    setValue(Position);
    connect(this, &QSlider::valueChanged, this, [this](int) { emit OnChange(this); });
}

void TVSlider::SetPosition(int Position) {
    setValue(qBound(minimum(), Position, maximum()));
}
