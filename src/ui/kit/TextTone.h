#pragma once

#include <QString>

class QWidget;

// The colour of a label's or an editor's text: the primary, secondary or tertiary text colour,
// or a state colour. The
// tone is kept as the widget's "tone" property ("secondary", "orange", ...), so tests read it
// without looking at pixels, and the colour is worked out again whenever the palette changes.
enum class TextTone { primary, secondary, tertiary, green, orange, red, teal, blue };

QString toString(TextTone tone);
void setTextTone(QWidget* widget, TextTone tone);
TextTone textTone(const QWidget* widget);
