#pragma once

#include <QRect>

class QWidget;

// `wanted` moved the least so it lies inside `room`; one larger than the room keeps its
// top-left corner at the room's.
QRect keptInside(const QRect& wanted, const QRect& room);

// Moves a popup window under `anchor`, centred on it and `gap` below it, or above it where the
// screen has no room below; either way inside the available geometry of the anchor's screen.
void placePopover(QWidget& popover, const QWidget& anchor, int gap);
