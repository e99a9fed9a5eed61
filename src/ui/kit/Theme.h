#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

#include <functional>
#include <optional>
#include <variant>

// The application's text styles and colours, taken from the current palette so that every view
// follows a light or dark palette alike. Sizes in the design documents are points of a 13-point
// body text; `Theme::font` scales them to the application font.
//
// The text colours below read on the palette's window colour; a view that paints text on another
// ground (a panel's fill, a selected row) gives them a palette whose window colour is that ground.
namespace Theme {

enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption,
    caption2
};

// The style's font; `weight` overrides the style's own weight.
QFont font(TextStyle style, std::optional<QFont::Weight> weight = std::nullopt);
// The style's size and weight in the system's fixed-pitch family, for paths and code; in an
// installed fixed-pitch family instead when the system's resolves to a proportional face.
QFont monospacedFont(TextStyle style, std::optional<QFont::Weight> weight = std::nullopt);
// True when the font's face gives narrow and wide characters the same advance, as a fixed-pitch
// face does. Measured, since QFontInfo::fixedPitch() only repeats what the face's metadata says,
// and some monospaced faces (Noto Sans Mono) say nothing.
bool hasFixedAdvances(const QFont& font);
// `font` when it has fixed advances, else the same size and weight in the first installed
// family that has them; `font` when none has.
QFont fixedPitchFace(const QFont& font);
// A font of `designPoints` (measured against a 13-point body) in the given weight.
QFont fontOfSize(qreal designPoints, QFont::Weight weight = QFont::Normal);

enum class ColorRole {
    primary,
    secondary,
    tertiary,
    quaternary,
    accent,
    link,
    windowBackground,
    controlBackground,
    separator
};

// The fixed colours of badges, pills and status texts.
enum class NamedColor { gray, green, blue, orange, teal, red, pink, brown, indigo };

// The least contrast a text keeps against what it is painted on.
inline constexpr qreal readableContrast = 4.5;
// What a text colour is chosen to reach: a little past the least, so that a step of rounding
// in a later paint cannot take the text below it.
inline constexpr qreal aimedContrast = 4.6;

bool isDark(const QPalette& palette);
// The role's colour; the secondary text reads on the palette's window colour.
QColor color(ColorRole role, const QPalette& palette);
// The named colour as a fill or tint in this palette's appearance.
QColor named(NamedColor color, const QPalette& palette);
// The named colour for text: darkened on a light palette so that it stays readable on its own
// light tint, and made readable on the palette's window colour.
QColor namedText(NamedColor color, const QPalette& palette);
QColor withAlpha(QColor color, qreal alpha);
// `top` laid over `bottom` as the painter paints it: blended and rounded to 8-bit channels, the
// colour the pixels show.
QColor composited(const QColor& top, const QColor& bottom);
// The contrast of two opaque colours as the web's accessibility guidelines measure it, from 1
// (the same) to 21 (black on white).
qreal contrast(const QColor& first, const QColor& second);
// `color` with its lightness moved towards white, or else towards black, just far enough that
// `holds` is true of it, its hue and saturation kept; once `holds` is true on the way, it must
// stay true up to that end.
QColor nearestLightness(const QColor& color, bool lighter,
                        const std::function<bool(const QColor&)>& holds);
// `color`, or where, painted over `background` (an opaque, painted colour), it has less than
// `aimedContrast` against it, the same hue and saturation, opaque, made lighter on a dark
// background or darker on a light one, just far enough; where no shade of it gets that far,
// whichever of white and black reads better.
QColor readableOn(const QColor& color, const QColor& background);

// A colour given by name or by role, as the views tint texts, symbols and pills.
using Tint = std::variant<NamedColor, ColorRole>;
// The tint as a text or symbol colour: a named colour as `namedText` gives it, a role as is.
QColor textColor(const Tint& tint, const QPalette& palette);
// The tint as a fill before its opacity: a named colour as `named` gives it, a role with the
// role's own opacity (the quaternary fill is faint by itself).
QColor fillColor(const Tint& tint, const QPalette& palette);

} // namespace Theme
