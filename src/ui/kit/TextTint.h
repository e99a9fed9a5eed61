#pragma once

#include "ui/kit/Theme.h"

class QWidget;

// Draws a widget's text (a label's, a line edit's) in a tint instead of the palette's text
// colour, worked out again whenever the palette changes, so a light or dark palette alike gives
// a readable colour.
void setTextTint(QWidget* widget, const Theme::Tint& tint);
