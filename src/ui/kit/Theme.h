#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

#include <optional>
#include <variant>

// The application's text styles and colours, taken from the current palette so that every view
// follows a light or dark palette alike. Sizes in the design documents are points of a 13-point
// body text; `Theme::font` scales them to the application font.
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

bool isDark(const QPalette& palette);
QColor color(ColorRole role, const QPalette& palette);
// The named colour as a fill or tint in this palette's appearance.
QColor named(NamedColor color, const QPalette& palette);
// The named colour for text: darkened on a light palette so that it stays readable on the
// window background and on its own light tint.
QColor namedText(NamedColor color, const QPalette& palette);
QColor withAlpha(QColor color, qreal alpha);
// `color`, or where it has less than `ratio` contrast against `background` (as the web's
// accessibility guidelines measure it), the same hue and saturation made lighter on a dark
// background or darker on a light one, just far enough to reach it.
QColor readableOn(const QColor& color, const QColor& background, qreal ratio);

// A colour given by name or by role, as the views tint texts, symbols and pills.
using Tint = std::variant<NamedColor, ColorRole>;
// The tint as a text or symbol colour: a named colour as `namedText` gives it, a role as is.
QColor textColor(const Tint& tint, const QPalette& palette);
// The tint as a fill before its opacity: a named colour as `named` gives it, a role with the
// role's own opacity (the quaternary fill is faint by itself).
QColor fillColor(const Tint& tint, const QPalette& palette);

} // namespace Theme
