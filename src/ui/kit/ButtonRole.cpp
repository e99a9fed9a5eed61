#include "ui/kit/ButtonRole.h"

#include "ui/kit/PaletteFollower.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/Theme.h"

#include <QAbstractButton>
#include <QPushButton>

namespace {

constexpr const char* kRoleProperty = "role";
constexpr const char* kSymbolProperty = "symbol";

// The lightest a style paints a button's face around its text: Fusion lightens the palette's
// button colour into a gradient, about 1.3 times its value there, 1.4 under the pointer.
QColor buttonFace(const QPalette& palette) {
    return palette.color(QPalette::Button).lighter(140);
}

// The colours a role sets on its button, from the active colours of the palette it inherits.
// They are set for the active and inactive states only, so a disabled button keeps the
// palette's disabled colours and looks disabled.
QPalette roleColors(ButtonRole role, const QPalette& inherited) {
    QPalette own;
    const auto set = [&own](QPalette::ColorRole colorRole, const QColor& color) {
        own.setColor(QPalette::Active, colorRole, color);
        own.setColor(QPalette::Inactive, colorRole, color);
    };
    switch (role) {
    case ButtonRole::standard:
        break;
    case ButtonRole::prominent:
        // The style lightens a button's colour into a gradient: starting darker ends near the
        // accent, with white text that still reads.
        set(QPalette::Button, inherited.color(QPalette::Highlight).darker(135));
        set(QPalette::ButtonText, inherited.color(QPalette::HighlightedText));
        break;
    case ButtonRole::destructive:
        set(QPalette::ButtonText,
            Theme::readableOn(Theme::namedText(Theme::NamedColor::red, inherited),
                              buttonFace(inherited)));
        break;
    case ButtonRole::link:
        set(QPalette::ButtonText, Theme::color(Theme::ColorRole::link, inherited));
        break;
    }
    return own;
}

// Draws the button's symbol, if it has one, in the colour of its text.
void showSymbol(QAbstractButton* button, const QColor& textColor) {
    const QString symbol = button->property(kSymbolProperty).toString();
    if (symbol.isEmpty())
        return;
    const int size = button->fontMetrics().height();
    button->setIconSize(QSize(size, size));
    button->setIcon(SymbolIcon::icon(symbol, textColor, size));
}

} // namespace

QString toString(ButtonRole role) {
    switch (role) {
    case ButtonRole::standard:
        return QStringLiteral("standard");
    case ButtonRole::prominent:
        return QStringLiteral("prominent");
    case ButtonRole::destructive:
        return QStringLiteral("destructive");
    case ButtonRole::link:
        return QStringLiteral("link");
    }
    return {};
}

void setButtonRole(QAbstractButton* button, ButtonRole role) {
    button->setProperty(kRoleProperty, toString(role));
    // Only the colours the role changes are the button's own; the rest follow the palette. The
    // symbol is drawn again with them, so it keeps the text's colour through a palette change.
    followPalette(button, [button, role](const QPalette& inherited) {
        const QPalette own = roleColors(role, inherited);
        showSymbol(button, own.isBrushSet(QPalette::Active, QPalette::ButtonText)
                               ? own.color(QPalette::Active, QPalette::ButtonText)
                               : inherited.color(QPalette::ButtonText));
        return own;
    });
    if (auto* push = qobject_cast<QPushButton*>(button))
        push->setFlat(role == ButtonRole::link);
    button->setCursor(role == ButtonRole::link ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void setButtonSymbol(QAbstractButton* button, const QString& symbol) {
    button->setProperty(kSymbolProperty, symbol);
    setButtonRole(button, buttonRole(button));
}

ButtonRole buttonRole(const QAbstractButton* button) {
    const QString name = button->property(kRoleProperty).toString();
    for (ButtonRole role : {ButtonRole::prominent, ButtonRole::destructive, ButtonRole::link}) {
        if (name == toString(role))
            return role;
    }
    return ButtonRole::standard;
}
