#pragma once

#include <QMargins>
#include <QtGlobal>

class QHBoxLayout;
class QVBoxLayout;
class QWidget;

// The distances, corner radii and tint strengths the views take their layout from, so that
// screens built apart line up alike.

// The spacing scale, in pixels: between the items of a row or column and around them. Above the
// small steps each grows by about half.
namespace Spacing {

inline constexpr int none = 0;
// The lines of one block of text, as a title and the subtitle under it.
inline constexpr int xxs = 2;
// A title and the caption that explains it.
inline constexpr int xs = 4;
// Small things that belong together: pills, a symbol and its label, a label and its field.
inline constexpr int s = 8;
// Controls side by side, the rows of a card, the padding of a box inside a card.
inline constexpr int m = 12;
// The padding of a card, the sections of a column and the groups inside a card.
inline constexpr int l = 18;
// Columns side by side, and a screen's own margins.
inline constexpr int xl = 24;
// The large blocks of a window-filling page.
inline constexpr int xxl = 32;

// The same step on every side.
constexpr QMargins around(int step) {
    return {step, step, step, step};
}
// One step at the leading and trailing sides, another above and below.
constexpr QMargins around(int horizontal, int vertical) {
    return {horizontal, vertical, horizontal, vertical};
}

} // namespace Spacing

// Corner radii of rounded boxes.
namespace Radius {

// Cards and panels, and the roomier boxes inside them: rows with a title and a sentence, form
// fields and editors.
inline constexpr qreal large = 16;
// Compact boxes: list rows of one line or two, editors inside a card, tiles behind a symbol.
inline constexpr qreal small = 10;

} // namespace Radius

// How strongly a colour tints the area behind text or a symbol in that colour.
namespace TintOpacity {

// A row under the pointer.
inline constexpr qreal hover = 0.08;
// A selected or pressed row.
inline constexpr qreal selected = 0.16;
// A pill or badge, and the backdrop of a tinted symbol.
inline constexpr qreal badge = 0.16;
// A panel that takes the colour of what it reports, as a notice or a changed line.
inline constexpr qreal panel = 0.08;
// A neutral box that sets a row apart inside a card.
inline constexpr qreal inset = 0.06;
// The border of an outlined box.
inline constexpr qreal outline = 0.22;
// A border or fill in a colour role that is faint already, fainter still so it stays behind.
inline constexpr qreal faint = 0.5;

} // namespace TintOpacity

// Rows and columns on the scale: `spacing` between the items and `margins` around them. With an
// owner the layout becomes that widget's; without one the caller adds it to another layout.
namespace Layout {

QHBoxLayout* row(int spacing, QWidget* owner = nullptr, QMargins margins = {});
QVBoxLayout* column(int spacing, QWidget* owner = nullptr, QMargins margins = {});

} // namespace Layout
