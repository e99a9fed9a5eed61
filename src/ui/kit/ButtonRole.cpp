#include "ui/kit/ButtonRole.h"

#include "ui/kit/PaletteFollower.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/Theme.h"

#include <QAbstractButton>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace {

constexpr const char* kRoleProperty = "role";
constexpr const char* kSymbolProperty = "symbol";

// How far in from a button's edge its face shows, past the frame the style draws.
constexpr int kFaceInset = 3;

// The colours of the face the style paints for `button` from `face`, as its pixels show them:
// at rest, under the pointer and pressed, as the default button and not, over the whole face.
QList<QColor> paintedFace(const QAbstractButton* button, const QPalette& inherited,
                          const QColor& face) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.palette = inherited;
    option.palette.setColor(QPalette::Button, face);
    option.rect = QRect(0, 0, 96, 32);
    QImage picture(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
    QSet<QRgb> colors;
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
                    colors.insert(picture.pixel(x, y));
            }
        }
    }
    QList<QColor> shown;
    for (const QRgb color : std::as_const(colors))
        shown.append(QColor::fromRgb(color));
    return shown;
}

// Whether `text`, painted on each colour of the face, reaches the contrast texts aim for.
bool readsOnFace(const QList<QColor>& face, const QColor& text) {
    return std::all_of(face.cbegin(), face.cend(), [&text](const QColor& ground) {
        return Theme::contrast(Theme::composited(text, ground), ground) >= Theme::aimedContrast;
    });
}

// The key of what a button's face and text are worked out from.
QString faceKey(const QAbstractButton* button, const QColor& face, const QColor& text) {
    return button->style()->name() + u' ' + face.name(QColor::HexArgb) + u' ' +
           text.name(QColor::HexArgb);
}

// The text a button shows on the face its style paints from `face`: `preferred` where it reads
// on every part of it, else the same hue made lighter or darker just far enough, else whichever
// of white and black reads better there.
QColor readableOnFace(const QAbstractButton* button, const QPalette& inherited, const QColor& face,
                      const QColor& preferred) {
    static QHash<QString, QColor> found;
    const QString key = faceKey(button, face, preferred) + u' ' +
                        inherited.color(QPalette::Window).name(QColor::HexArgb);
    if (const auto known = found.constFind(key); known != found.constEnd())
        return *known;
    const QList<QColor> painted = paintedFace(button, inherited, face);
    const auto reads = [&painted](const QColor& text) { return readsOnFace(painted, text); };
    // The face's colours lie close together; the end that stands further from the darkest of
    // them and from the lightest is the one to move towards.
    const auto least = [&painted](const QColor& text) {
        qreal least = 21;
        for (const QColor& ground : painted)
            least = std::min(least, Theme::contrast(text, ground));
        return least;
    };
    const bool lighter = least(Qt::white) >= least(Qt::black);
    QColor text = preferred;
    if (!reads(text)) {
        text = Theme::nearestLightness(preferred, lighter, reads);
        // In whole 8-bit steps, as it is painted.
        text = QColor::fromRgb(text.rgb());
        if (!reads(text))
            text = lighter ? QColor(Qt::white) : QColor(Qt::black);
    }
    found.insert(key, text);
    return text;
}

// The accent a prominent button paints its face from, so that its highlighted text reads on
// every part of the face the style paints. Styles lighten a button's colour into a gradient:
// starting darker than the accent ends near it; where the text still does not read there, the
// accent is darkened (or lightened, under dark text) just far enough.
QColor prominentFace(const QAbstractButton* button, const QPalette& inherited) {
    const QColor text = inherited.color(QPalette::HighlightedText);
    const QColor accent = inherited.color(QPalette::Highlight).darker(135);
    static QHash<QString, QColor> found;
    const QString key = faceKey(button, accent, text);
    if (const auto known = found.constFind(key); known != found.constEnd())
        return *known;
    // Away from the text, towards whichever of white and black stands further from it.
    const QColor face = Theme::nearestLightness(
        accent, Theme::contrast(Qt::white, text) >= Theme::contrast(Qt::black, text),
        [&](const QColor& candidate) {
            return readsOnFace(paintedFace(button, inherited, candidate), text);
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
    case ButtonRole::prominent: {
        // A highlighted text no face of the accent's hue reads under (a mid-tone one) gives way.
        const QColor face = prominentFace(button, inherited);
        set(QPalette::Button, face);
        set(QPalette::ButtonText,
            readableOnFace(button, inherited, face, inherited.color(QPalette::HighlightedText)));
        break;
    }
    case ButtonRole::destructive:
        set(QPalette::ButtonText,
            readableOnFace(button, inherited, inherited.color(QPalette::Button),
                           Theme::namedText(Theme::NamedColor::red, inherited)));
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
