#include "ui/kit/ButtonRole.h"

#include "ui/kit/PaletteFollower.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/Theme.h"

#include <QAbstractButton>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

constexpr const char* kRoleProperty = "role";
constexpr const char* kSymbolProperty = "symbol";

// The lightest a style paints a button's face around its text: Fusion lightens the palette's
// button colour into a gradient, about 1.3 times its value there, 1.4 under the pointer.
QColor buttonFace(const QPalette& palette) {
    return palette.color(QPalette::Button).lighter(140);
}

// How far in from a button's edge its face shows, past the frame the style draws.
constexpr int kFaceInset = 3;

// The least contrast `text` has against the face the button's style paints from `button`:
// at rest, under the pointer and pressed, as the default button and not, over the whole face.
qreal faceContrast(const QAbstractButton* button, const QPalette& inherited, const QColor& face,
                   const QColor& text) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.palette = inherited;
    option.palette.setColor(QPalette::Button, face);
    option.palette.setColor(QPalette::ButtonText, text);
    option.rect = QRect(0, 0, 96, 32);
    QImage picture(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
    qreal least = 21;
    for (const auto features : {QStyleOptionButton::None, QStyleOptionButton::DefaultButton}) {
        for (const QStyle::State state :
             {QStyle::State_Raised, QStyle::State_MouseOver, QStyle::State_Sunken}) {
            option.features = features;
            option.state = QStyle::State_Enabled | QStyle::State_Active | state;
            picture.fill(inherited.color(QPalette::Window));
            {
                QPainter painter(&picture);
                button->style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, button);
            }
            const QRect inside =
                option.rect.adjusted(kFaceInset, kFaceInset, -kFaceInset, -kFaceInset);
            for (int y = inside.top(); y <= inside.bottom(); ++y) {
                for (int x = inside.left(); x <= inside.right(); ++x)
                    least = std::min(least, Theme::contrast(picture.pixelColor(x, y), text));
            }
        }
    }
    return least;
}

// The accent a prominent button paints its face from, so that its highlighted text reads on
// every part of the face the style paints. Styles lighten a button's colour into a gradient:
// starting darker than the accent ends near it; where the text still does not read there, the
// accent is darkened (or lightened, under dark text) just far enough.
QColor prominentFace(const QAbstractButton* button, const QPalette& inherited) {
    const QColor text = inherited.color(QPalette::HighlightedText);
    const QColor accent = inherited.color(QPalette::Highlight).darker(135);
    static QHash<QString, QColor> found;
    const QString key = button->style()->name() + u' ' + accent.name(QColor::HexArgb) + u' ' +
                        text.name(QColor::HexArgb);
    if (const auto known = found.constFind(key); known != found.constEnd())
        return *known;
    // Away from the text, towards whichever of white and black stands further from it.
    const QColor face = Theme::nearestLightness(
        accent, Theme::contrast(Qt::white, text) >= Theme::contrast(Qt::black, text),
        [&](const QColor& candidate) {
            return faceContrast(button, inherited, candidate, text) >= Theme::readableContrast;
        });
    found.insert(key, face);
    return face;
}

// The colours a role sets on its button, from the active colours of the palette it inherits.
// They are set for the active and inactive states only, so a disabled button keeps the
// palette's disabled colours and looks disabled.
QPalette roleColors(const QAbstractButton* button, ButtonRole role, const QPalette& inherited) {
    QPalette own;
    const auto set = [&own](QPalette::ColorRole colorRole, const QColor& color) {
        own.setColor(QPalette::Active, colorRole, color);
        own.setColor(QPalette::Inactive, colorRole, color);
    };
    switch (role) {
    case ButtonRole::standard:
        break;
    case ButtonRole::prominent:
        set(QPalette::Button, prominentFace(button, inherited));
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
        const QPalette own = roleColors(button, role, inherited);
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
