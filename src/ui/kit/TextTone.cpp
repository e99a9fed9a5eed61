/*
 * Turns a TextTone into a text colour and keeps it on a widget. setTextTone stores the tone's name
 * in the widget's "tone" property and hands followPalette a function that builds the widget's text
 * palette from an inherited one, while textTone reads the name back. The colour itself comes from
 * toneColor, which asks Theme for a role or named text colour, judged against the widget's
 * backdrop colour put in as the window colour.
 */
#include "ui/kit/TextTone.h"

#include "ui/kit/CardFrame.h"
#include "ui/kit/PaletteFollower.h"
#include "ui/kit/Theme.h"

#include <QWidget>

namespace {

constexpr const char* kToneProperty = "tone";

// Every tone, in the order textTone tries their names; a tone left out here could still be set but
// would read back as primary.
constexpr TextTone kTones[] = {TextTone::primary, TextTone::secondary, TextTone::tertiary,
                               TextTone::green,   TextTone::orange,    TextTone::red,
                               TextTone::teal,    TextTone::blue};

// Primary is the inherited window text as is; secondary and the state colours are made readable by
// Theme on the palette's window colour, while tertiary is the text at a fixed opacity.
QColor toneColor(TextTone tone, const QPalette& inherited) {
    switch (tone) {
    case TextTone::primary:
        return inherited.color(QPalette::WindowText);
    case TextTone::secondary:
        return Theme::color(Theme::ColorRole::secondary, inherited);
    case TextTone::tertiary:
        return Theme::color(Theme::ColorRole::tertiary, inherited);
    case TextTone::green:
        return Theme::namedText(Theme::NamedColor::green, inherited);
    case TextTone::orange:
        return Theme::namedText(Theme::NamedColor::orange, inherited);
    case TextTone::red:
        return Theme::namedText(Theme::NamedColor::red, inherited);
    case TextTone::teal:
        return Theme::namedText(Theme::NamedColor::teal, inherited);
    case TextTone::blue:
        return Theme::namedText(Theme::NamedColor::blue, inherited);
    }
    // Reached only by a value outside the enumerators.
    return inherited.color(QPalette::WindowText);
}

} // namespace

QString toString(TextTone tone) {
    switch (tone) {
    case TextTone::primary:
        return QStringLiteral("primary");
    case TextTone::secondary:
        return QStringLiteral("secondary");
    case TextTone::tertiary:
        return QStringLiteral("tertiary");
    case TextTone::green:
        return QStringLiteral("green");
    case TextTone::orange:
        return QStringLiteral("orange");
    case TextTone::red:
        return QStringLiteral("red");
    case TextTone::teal:
        return QStringLiteral("teal");
    case TextTone::blue:
        return QStringLiteral("blue");
    }
    return {};
}

void setTextTone(QWidget* widget, TextTone tone) {
    // Setting the tone a widget already has returns here, before followPalette is called a second
    // time.
    if (widget->property(kToneProperty).toString() == toString(tone))
        return;
    widget->setProperty(kToneProperty, toString(tone));
    followPalette(widget, [widget, tone](const QPalette& inherited) {
        // Readable on what the widget is painted on.
        QPalette ground = inherited;
        // Putting the backdrop in as the window colour is what makes the Theme functions judge
        // readability against it.
        ground.setColor(QPalette::Window, backdropColor(widget));
        const QColor color = toneColor(tone, ground);
        // A label draws with its foreground role (which may be the secondary text's), an
        // editor with the text role.
        QPalette own;
        own.setColor(QPalette::WindowText, color);
        own.setColor(QPalette::Text, color);
        own.setColor(widget->foregroundRole(), color);
        return own;
    });
}

TextTone textTone(const QWidget* widget) {
    const QString name = widget->property(kToneProperty).toString();
    for (TextTone tone : kTones) {
        if (name == toString(tone))
            return tone;
    }
    // A widget never given a tone, or holding a name no tone has, reads as primary.
    return TextTone::primary;
}
