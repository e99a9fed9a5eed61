#include "ui/kit/ButtonRole.h"

#include "ui/kit/PaletteFollower.h"
#include "ui/kit/Theme.h"

#include <QAbstractButton>
#include <QPushButton>

namespace {

constexpr const char* kRoleProperty = "role";

// The colours a role sets on its button, from the palette the button inherits.
QPalette roleColors(ButtonRole role, const QPalette& inherited) {
    QPalette own;
    switch (role) {
    case ButtonRole::standard:
        break;
    case ButtonRole::prominent:
        own.setColor(QPalette::Button, inherited.color(QPalette::Highlight));
        own.setColor(QPalette::ButtonText, inherited.color(QPalette::HighlightedText));
        break;
    case ButtonRole::destructive:
        own.setColor(QPalette::ButtonText, Theme::namedText(Theme::NamedColor::red, inherited));
        break;
    case ButtonRole::link:
        own.setColor(QPalette::ButtonText, Theme::color(Theme::ColorRole::link, inherited));
        break;
    }
    return own;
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
    // Only the colours the role changes are the button's own; the rest follow the palette.
    followPalette(button,
                  [role](const QPalette& inherited) { return roleColors(role, inherited); });
    if (auto* push = qobject_cast<QPushButton*>(button))
        push->setFlat(role == ButtonRole::link);
    button->setCursor(role == ButtonRole::link ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

ButtonRole buttonRole(const QAbstractButton* button) {
    const QString name = button->property(kRoleProperty).toString();
    for (ButtonRole role : {ButtonRole::prominent, ButtonRole::destructive, ButtonRole::link}) {
        if (name == toString(role))
            return role;
    }
    return ButtonRole::standard;
}
