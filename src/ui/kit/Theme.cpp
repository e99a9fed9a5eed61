/*
 * Works out the application's fonts and colours from the application font and a given palette.
 * Fonts scale a design size against a 13-point body, and a monospaced font falls back to an
 * installed family whose advances measure as fixed, searched once per font key and cached for the
 * process. Text colours pass through readableOn, which paints the text over its ground, measures
 * the contrast and, when it is short of aimedContrast, bisects the lightness with nearestLightness
 * until it reads.
 */
#include "ui/kit/Theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Theme {

namespace {

struct StyleSize {
    qreal points;
    QFont::Weight weight;
};

// The platform's text styles in points, against a 13-point body.
StyleSize styleSize(TextStyle style) {
    switch (style) {
    case TextStyle::largeTitle:
        return {26, QFont::Normal};
    case TextStyle::title:
        return {22, QFont::Normal};
    case TextStyle::title2:
        return {17, QFont::Normal};
    case TextStyle::title3:
        return {15, QFont::Normal};
    case TextStyle::headline:
        return {13, QFont::Bold};
    case TextStyle::body:
        return {13, QFont::Normal};
    case TextStyle::callout:
        return {12, QFont::Normal};
    case TextStyle::subheadline:
        return {11, QFont::Normal};
    case TextStyle::footnote:
    case TextStyle::caption:
        return {10, QFont::Normal};
    case TextStyle::caption2:
        return {10, QFont::Normal};
    }
    return {13, QFont::Normal};
}

// Characters a proportional face gives very different advances, against "W".
constexpr char16_t kNarrowAndWide[] = {u'i', u'l', u'.', u'm', u' ', u'0', u'_'};

// Small styles never go below this many points of the application font, so captions stay
// legible at the usual 9- and 10-point desktop fonts.
constexpr qreal kSmallestPoints = 7.5;

struct NamedPair {
    QColor light;
    QColor dark;
};

NamedPair namedPair(NamedColor color) {
    switch (color) {
    case NamedColor::gray:
        return {QColor(142, 142, 147), QColor(152, 152, 157)};
    case NamedColor::green:
        return {QColor(52, 199, 89), QColor(48, 209, 88)};
    case NamedColor::blue:
        return {QColor(0, 122, 255), QColor(10, 132, 255)};
    case NamedColor::orange:
        return {QColor(255, 149, 0), QColor(255, 159, 10)};
    case NamedColor::teal:
        return {QColor(48, 176, 199), QColor(64, 200, 224)};
    case NamedColor::red:
        return {QColor(255, 59, 48), QColor(255, 69, 58)};
    case NamedColor::pink:
        return {QColor(255, 45, 85), QColor(255, 55, 95)};
    case NamedColor::brown:
        return {QColor(162, 132, 94), QColor(172, 142, 104)};
    case NamedColor::indigo:
        return {QColor(88, 86, 214), QColor(94, 92, 230)};
    }
    return {Qt::gray, Qt::gray};
}

} // namespace

QFont fontOfSize(qreal designPoints, QFont::Weight weight) {
    QFont font = QApplication::font();
    // A font set in pixels reports a point size of -1, so 10 points is taken as the body then.
    const qreal body = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    // Example: caption's 10 design points at a 9-point body give 10 × 9 / 13 ≈ 6.9, raised to 7.5;
    // at a 13-point body they stay 10.
    font.setPointSizeF(std::max(kSmallestPoints, designPoints * body / 13.0));
    font.setWeight(weight);
    return font;
}

QFont font(TextStyle style, std::optional<QFont::Weight> weight) {
    const StyleSize size = styleSize(style);
    return fontOfSize(size.points, weight.value_or(size.weight));
}

QFont monospacedFont(TextStyle style, std::optional<QFont::Weight> weight) {
    const QFont styled = font(style, weight);
    // Only the family comes from the system's fixed font; size and weight are copied from the
    // styled font, and fixedPitchFace swaps the family if it measures proportional.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(styled.pointSizeF());
    fixed.setWeight(styled.weight());
    return fixedPitchFace(fixed);
}

bool hasFixedAdvances(const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal wide = metrics.horizontalAdvance(u'W');
    // A face with no advance for "W" cannot be measured and counts as not fixed.
    if (wide <= 0)
        return false;
    // Each listed character must match the advance of "W" within 1%; with "W" 8 pixels wide, that
    // is within 0.08.
    return std::all_of(std::begin(kNarrowAndWide), std::end(kNarrowAndWide), [&](char16_t c) {
        return std::abs(metrics.horizontalAdvance(QChar(c)) - wide) <= wide / 100;
    });
}

QFont fixedPitchFace(const QFont& font) {
    if (hasFixedAdvances(font))
        return font;
    // The search measures fonts one by one; its answer holds for the process's fonts.
    static QHash<QString, QString> found;
    const QString key = font.key();
    auto known = found.constFind(key);
    if (known == found.constEnd()) {
        const QStringList families = QFontDatabase::families();
        // Families that say they are fixed-pitch first, then those named so.
        QStringList candidates;
        for (const QString& family : families) {
            if (QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family))
                candidates.append(family);
        }
        for (const QString& family : families) {
            if (!candidates.contains(family) && !QFontDatabase::isPrivateFamily(family) &&
                (family.contains(u"mono", Qt::CaseInsensitive) ||
                 family.contains(u"courier", Qt::CaseInsensitive)))
                candidates.append(family);
        }
        QString chosen;
        for (const QString& family : std::as_const(candidates)) {
            QFont candidate = font;
            candidate.setFamilies({family});
            if (hasFixedAdvances(candidate)) {
                chosen = family;
                break;
            }
        }
        // An empty result is stored as well, so a font for which no family measures fixed is not
        // searched again; the first family that measures fixed wins.
        known = found.insert(key, chosen);
    }
    if (known->isEmpty())
        return font;
    QFont fixed = font;
    fixed.setFamilies({*known});
    return fixed;
}

bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor withAlpha(QColor color, qreal alpha) {
    // The alpha multiplies the colour's own: a colour already at 0.5 given 0.6 ends at 0.3.
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0) * color.alphaF()));
    return color;
}

QColor composited(const QColor& top, const QColor& bottom) {
    // Painted, not worked out: the painter blends in whole 8-bit steps of its own, and the
    // texts are judged against the colour it leaves.
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(bottom);
    {
        // The painter's default source-over mode lays `top` on the fill; the scope ends the
        // painter before the pixel is read.
        QPainter painter(&pixel);
        painter.fillRect(pixel.rect(), top);
    }
    return pixel.pixelColor(0, 0);
}

qreal contrast(const QColor& first, const QColor& second) {
    const auto luminance = [](const QColor& color) {
        const auto linear = [](qreal channel) {
            // The sRGB transfer curve is undone per channel before the channels are weighted by
            // how bright the eye finds red, green and blue.
            return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
               0.0722 * linear(color.blueF());
    };
    const qreal a = luminance(first);
    const qreal b = luminance(second);
    // The 0.05 added to each side keeps black from dividing by zero: white against black gives
    // 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor nearestLightness(const QColor& color, bool lighter,
                        const std::function<bool(const QColor&)>& holds) {
    if (holds(color))
        return color;
    const QColor hsl = color.toHsl();
    const auto withLightness = [&hsl](qreal lightness) {
        return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), float(lightness)).toRgb();
    };
    // Halving between the colour and the end finds the nearest lightness where it holds.
    qreal failing = hsl.lightnessF();
    // The end itself is never tested; it is taken as holding, as the header's rule that `holds`
    // stays true up to the end allows.
    qreal holding = lighter ? 1 : 0;
    // Sixteen halvings shrink the gap to 1/65536 of its start; from lightness 0.3 towards white
    // the first middle is 0.65, then 0.475 or 0.825.
    for (int step = 0; step < 16; ++step) {
        const qreal middle = (failing + holding) / 2;
        (holds(withLightness(middle)) ? holding : failing) = middle;
    }
    return withLightness(holding);
}

QColor readableOn(const QColor& color, const QColor& background) {
    // Laying the background over black makes it opaque, so a translucent background is judged as
    // it would show on black.
    const QColor ground = composited(background, Qt::black);
    const auto reads = [&ground](const QColor& text) {
        // Each candidate is itself composited over the ground, so the text's own alpha counts in
        // the measured contrast.
        return contrast(composited(text, ground), ground) >= aimedContrast;
    };
    if (reads(color))
        return color;
    // Towards whichever of white and black stands further from the background; between the
    // colour and that end, the contrast only grows once it starts to grow. In whole 8-bit
    // steps, as it is painted.
    const bool lighter = contrast(Qt::white, ground) >= contrast(Qt::black, ground);
    const QColor found =
        composited(nearestLightness(composited(color, ground), lighter, reads), ground);
    // Rounding can take the found colour just under the aim, hence this second check before
    // falling back to plain white or black.
    if (reads(found))
        return found;
    return lighter ? QColor(Qt::white) : QColor(Qt::black);
}

QColor color(ColorRole role, const QPalette& palette) {
    const QColor text = palette.color(QPalette::WindowText);
    switch (role) {
    case ColorRole::primary:
        return text;
    case ColorRole::secondary:
        // Only the secondary role goes through readableOn; tertiary, quaternary and separator keep
        // their fixed opacities.
        return readableOn(withAlpha(text, isDark(palette) ? 0.62 : 0.6),
                          palette.color(QPalette::Window));
    case ColorRole::tertiary:
        return withAlpha(text, 0.32);
    case ColorRole::quaternary:
        return withAlpha(text, 0.16);
    case ColorRole::accent:
        return palette.color(QPalette::Highlight);
    case ColorRole::link:
        return isDark(palette) ? palette.color(QPalette::Highlight).lighter(135)
                               : palette.color(QPalette::Link);
    case ColorRole::windowBackground:
        return palette.color(QPalette::Window);
    case ColorRole::controlBackground:
        return palette.color(QPalette::Base);
    case ColorRole::separator:
        return withAlpha(text, isDark(palette) ? 0.22 : 0.14);
    }
    return text;
}

QColor named(NamedColor color, const QPalette& palette) {
    const NamedPair pair = namedPair(color);
    return isDark(palette) ? pair.dark : pair.light;
}

QColor namedText(NamedColor color, const QPalette& palette) {
    const QColor base = named(color, palette);
    if (isDark(palette))
        return readableOn(base, palette.color(QPalette::Window));
    // Keep the hue, bring the lightness down to where text on white reads at about 4.5:1.
    QColor text = base.toHsl();
    // Example: orange (255, 149, 0) has HSL lightness 0.5, lowered here to 0.36; a colour already
    // darker than 0.36 keeps its lightness.
    text.setHslF(text.hslHueF(), text.hslSaturationF(), std::min(text.lightnessF(), 0.36f));
    return readableOn(text.toRgb(), palette.color(QPalette::Window));
}

QColor textColor(const Tint& tint, const QPalette& palette) {
    if (const auto* name = std::get_if<NamedColor>(&tint))
        return namedText(*name, palette);
    // A tint holding no NamedColor holds a ColorRole, the variant's only other alternative.
    return color(std::get<ColorRole>(tint), palette);
}

QColor fillColor(const Tint& tint, const QPalette& palette) {
    if (const auto* name = std::get_if<NamedColor>(&tint))
        return named(*name, palette);
    return color(std::get<ColorRole>(tint), palette);
}

} // namespace Theme
