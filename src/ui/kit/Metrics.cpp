/*
 * Builds horizontal and vertical box layouts through one template that sets their spacing and
 * contents margins. Passing an owner to the constructor makes the layout that widget's own.
 */
#include "ui/kit/Metrics.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Layout {

namespace {

template <typename Box> Box* box(int spacing, QWidget* owner, QMargins margins) {
    auto* layout = new Box(owner);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

} // namespace

QHBoxLayout* row(int spacing, QWidget* owner, QMargins margins) {
    return box<QHBoxLayout>(spacing, owner, margins);
}

QVBoxLayout* column(int spacing, QWidget* owner, QMargins margins) {
    return box<QVBoxLayout>(spacing, owner, margins);
}

} // namespace Layout
