/*
 * Draws the first-launch welcome: a full-size screen whose paintEvent fills a themed backdrop of
 * washes and radial glows, under a fixed-width centred column holding a shadowed app icon, a title
 * and subtitle, three feature rows, two capsule action buttons, and a link that toggles a popover
 * on syncing. The custom pieces paint themselves with QPainter, and the icon and buttons share
 * paintSoftShadow, which builds a soft edge from stacked translucent strokes. The two buttons only
 * re-emit their clicks as syncExistingSkillsRequested and startFromScratchRequested; setMigrating
 * is the one input, relabelling and disabling both buttons while syncing runs. Light and dark
 * palettes take different colours throughout, and in the dark the backdrop is a flat fill.
 */
#include "ui/shell/FirstLaunchWelcomeScreen.h"

#include "ui/kit/DataLabel.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/Popover.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextTone.h"
#include "ui/kit/Theme.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

using Theme::withAlpha;

// Used only through withAlpha, for tints that switch with the palette's darkness.
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);

// A blurred shadow of `shape` approximated by strokes of shrinking width: the alpha falls off
// linearly over `radius` outside the shape. Much cheaper than a blur effect.
void paintSoftShadow(QPainter& painter, const QPainterPath& shape, const QColor& color,
                     qreal radius, QPointF offset) {
    // With radius 10, the eight strokes run from width 20 down to 2.5, each in the step colour; a
    // stroke is centred on the outline, so half its width falls outside. A point just outside the
    // edge lies under all eight strokes, one 10 out under only the widest, which gives the linear
    // falloff.
    constexpr int kSteps = 8;
    painter.save();
    // Only around the shape: a translucent fill must not show its shadow through itself.
    QPainterPath outside;
    // The clip rectangle reaches 2 × radius beyond the shape, plus the offset on the right and
    // bottom, enough for the widest stroke once translated.
    outside.addRect(shape.boundingRect().adjusted(-2 * radius, -2 * radius, 2 * radius + offset.x(),
                                                  2 * radius + offset.y()));
    painter.setClipPath(outside.subtracted(shape));
    painter.translate(offset);
    const QColor step = withAlpha(color, 1.0 / kSteps);
    for (int i = kSteps; i >= 1; --i) {
        painter.setPen(
            QPen(step, 2 * radius * i / kSteps, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }
    // The clip was set before the translation, so it stays where the shape is while this fill
    // lands at the offset; only the band the offset uncovers, six pixels below the icon tile for
    // example, gets this denser shade.
    painter.fillPath(shape, withAlpha(color, 0.5));
    painter.restore();
}

// The application icon on a rounded tile, stroked and shadowed.
class FirstLaunchModalIcon : public QWidget {
public:
    static constexpr int kMargin = 20; // room for the shadow

    explicit FirstLaunchModalIcon(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("welcomeIcon"));
        // A 96-pixel tile with the margin on both sides: 136 by 136.
        setFixedSize(96 + 2 * kMargin, 96 + 2 * kMargin);
    }

protected:
    // Paints the shadow, 10 deep and dropped 6, then the window icon clipped to the rounded tile,
    // then a hairline outline on top. With no window icon the tile is filled with the primary
    // colour instead.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const bool dark = Theme::isDark(palette());
        const QRectF tile(kMargin, kMargin, 96, 96);
        QPainterPath shape;
        shape.addRoundedRect(tile, 26, 26);
        paintSoftShadow(painter, shape, withAlpha(kBlack, dark ? 0.34 : 0.08), 10, {0, 6});
        const QIcon icon = QApplication::windowIcon();
        painter.save();
        painter.setClipPath(shape);
        if (icon.isNull())
            painter.fillPath(shape,
                             withAlpha(Theme::color(Theme::ColorRole::primary, palette()), 0.9));
        else
            painter.drawPixmap(tile.toRect(), icon.pixmap(QSize(96, 96), devicePixelRatioF()));
        painter.restore();
        painter.setPen(QPen(withAlpha(dark ? kWhite : kBlack, dark ? 0.08 : 0.05), 1));
        painter.drawPath(shape);
    }
};

// One feature line: a 46-pixel disc holding a symbol, then the title 18 pixels to its right.
// sizeHint adds those to the title's width, so the row asks for exactly its content.
class FirstLaunchFeatureRow : public QWidget {
public:
    FirstLaunchFeatureRow(const QString& title, const QString& symbol, QWidget* parent)
        : QWidget(parent)
        , m_title(title)
        , m_symbol(symbol) {
        setFont(Theme::fontOfSize(19, QFont::Medium));
        setMinimumHeight(46);
    }

    QSize sizeHint() const override {
        return QSize(46 + 18 + fontMetrics().horizontalAdvance(m_title), 46);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = Theme::isDark(palette());
        const QColor primary = Theme::color(Theme::ColorRole::primary, palette());
        // Centred vertically when the row is taller than its 46-pixel minimum.
        const QRectF disc(0, (height() - 46) / 2.0, 46, 46);
        QLinearGradient fill(disc.topLeft(), disc.bottomRight());
        fill.setColorAt(0, withAlpha(dark ? kWhite : kBlack, dark ? 0.09 : 0.06));
        fill.setColorAt(1, withAlpha(dark ? kWhite : kBlack, dark ? 0.04 : 0.03));
        painter.setBrush(fill);
        painter.setPen(QPen(withAlpha(dark ? kWhite : kBlack, dark ? 0.08 : 0.04), 1));
        painter.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
        // The symbol fills the disc less 14 on each side, an 18-pixel square.
        SymbolIcon::paint(painter, disc.adjusted(14, 14, -14, -14), m_symbol,
                          dark ? withAlpha(kWhite, 0.78) : withAlpha(primary, 0.72), 1.15);
        painter.setPen(dark ? withAlpha(kWhite, 0.94) : withAlpha(primary, 0.92));
        painter.drawText(QRectF(disc.right() + 18, 0, width() - disc.right() - 18, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, m_title);
    }

private:
    QString m_title;
    QString m_symbol;
};

// The popover under "How skills syncing works".
class FirstLaunchSyncDetailsPopover : public QFrame {
public:
    // A popup frame, so a click outside closes it; the translucent background lets the rounded
    // corners drawn in paintEvent show through.
    explicit FirstLaunchSyncDetailsPopover(QWidget* parent)
        : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint) {
        setObjectName(QStringLiteral("syncDetailsPopover"));
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedWidth(380);
        auto* layout = Layout::column(Spacing::m, this, Spacing::around(Spacing::l));
        auto* heading = new QLabel(QStringLiteral("How syncing works"), this);
        heading->setFont(Theme::font(Theme::TextStyle::headline));
        layout->addWidget(heading);
        // Shown exactly as written: the backticks are part of the text.
        for (const QString& text :
             {QStringLiteral("Vesk scans your existing skill folders across Codex, Claude, "
                             "Cursor, and other supported tools."),
              QStringLiteral("It moves those skills into `~/.vesk/skills`, which becomes the main "
                             "copy Vesk manages."),
              QStringLiteral("Then it puts lightweight virtual copies back into the original "
                             "folders so those tools keep working and stay in sync "
                             "automatically.")}) {
            // Each bullet: a dot aligned to the top, so it sits on the first line when the text
            // wraps, and a wrapping label that takes the rest of the width.
            auto* bullet = Layout::row(Spacing::s);
            auto* dot = new QLabel(QStringLiteral("•"), this);
            dot->setFont(Theme::font(Theme::TextStyle::body, QFont::DemiBold));
            setTextTone(dot, TextTone::secondary);
            bullet->addWidget(dot, 0, Qt::AlignTop);
            auto* label = new DataLabel(text, this);
            label->setObjectName(QStringLiteral("syncBullet"));
            label->setFont(Theme::font(Theme::TextStyle::callout));
            label->setWordWrap(true);
            bullet->addWidget(label, 1);
            layout->addLayout(bullet);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half-pixel inset keeps the 1-pixel outline inside the widget and crisp.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::large,
                             Radius::large);
        const bool dark = Theme::isDark(palette());
        painter.fillPath(shape, dark ? QColor::fromRgbF(0.14f, 0.15f, 0.18f) : kWhite);
        painter.setPen(QPen(Theme::color(Theme::ColorRole::separator, palette()), 1));
        painter.drawPath(shape);
    }
};

// "How skills syncing works": underlined secondary text without a bezel.
class WelcomeLinkButton : public QPushButton {
public:
    // paintEvent draws only the text, plus a 1-pixel accent frame while focused so keyboard focus
    // can be seen.
    WelcomeLinkButton(const QString& text, QWidget* parent)
        : QPushButton(text, parent) {
        QFont linkFont = Theme::font(Theme::TextStyle::footnote, QFont::Medium);
        linkFont.setUnderline(true);
        setFont(linkFont);
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override {
        // The text's size plus 8 by 6 of padding.
        return fontMetrics().size(Qt::TextSingleLine, text()) + QSize(8, 6);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(Theme::color(Theme::ColorRole::secondary, palette()));
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus()) {
            painter.setPen(QPen(Theme::color(Theme::ColorRole::accent, palette()), 1));
            painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
};

} // namespace

// Pressing plays m_press forward to 1 and releasing plays it back to 0; each value repaints, and
// paintEvent shrinks the capsule and pulls its shadow in by it. Changing the direction while it
// still runs turns it around from where it is.
WelcomeActionButton::WelcomeActionButton(Variant variant, const QString& text, QWidget* parent)
    : QPushButton(text, parent)
    , m_variant(variant) {
    setFont(Theme::font(Theme::TextStyle::title3,
                        variant == Variant::primary ? QFont::DemiBold : QFont::Medium));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    m_press.setDuration(160);
    m_press.setEasingCurve(QEasingCurve::OutQuad);
    m_press.setStartValue(0.0);
    m_press.setEndValue(1.0);
    connect(&m_press, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QPushButton::pressed, this, [this] {
        m_press.setDirection(QAbstractAnimation::Forward);
        m_press.start();
    });
    connect(this, &QPushButton::released, this, [this] {
        m_press.setDirection(QAbstractAnimation::Backward);
        m_press.start();
    });
}

namespace {
constexpr int kShadowRoom = 18; // around the capsule, for its shadow

// The opacities of the primary capsule's gradient, from its top left to its bottom right.
std::pair<qreal, qreal> primaryFillAlphas(bool dark) {
    return dark ? std::pair{0.96, 0.82} : std::pair{0.92, 0.80};
}

// The colour the primary capsule is filled from: the accent, darkened just far enough that its
// white text reads on the whole gradient, laid over the lightest the backdrop gets behind it
// (in the light, the glows come close to white).
QColor primaryFace(const QPalette& palette) {
    // nearestLightness searches from the accent for a colour that passes the check. The check
    // composites the face at both gradient opacities over the ground and keeps the weaker contrast
    // with white, so the lighter end decides. The dark ground is the window colour.
    const bool dark = Theme::isDark(palette);
    const QColor ground = dark ? palette.color(QPalette::Window) : kWhite;
    const auto [start, end] = primaryFillAlphas(dark);
    return Theme::nearestLightness(
        Theme::color(Theme::ColorRole::accent, palette), false, [&](const QColor& face) {
            const qreal least =
                std::min(Theme::contrast(kWhite, Theme::composited(withAlpha(face, start), ground)),
                         Theme::contrast(kWhite, Theme::composited(withAlpha(face, end), ground)));
            return least >= Theme::aimedContrast;
        });
}

// The column keeps this far from the window's sides at least.
constexpr int kSideMargin = 80;
// The column is 560 wide and the subtitle 520, leaving 20 of inset on each side of the texts.
constexpr int kColumnWidth = 560;
constexpr int kSubtitleWidth = 520;
} // namespace

// Text width plus 48 and font height plus 32 make the capsule, and kShadowRoom is added on every
// side: for a font 20 pixels high, 20 + 32 + 36 = 88 tall.
QSize WelcomeActionButton::sizeHint() const {
    return QSize(fontMetrics().horizontalAdvance(text()) + 48 + 2 * kShadowRoom,
                 fontMetrics().height() + 32 + 2 * kShadowRoom);
}

// The capsule is the rect less kShadowRoom, inset 12 at the top and 24 at the bottom, so it sits 6
// high and leaves room for the shadow dropped 10 below. Pressing shrinks it by up to 0.8% about
// its centre and pulls the shadow from radius 18 to 8 and offset 10 to 4, so it appears to sink. A
// disabled button draws everything at 62% opacity.
void WelcomeActionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::isDark(palette());
    const bool primary = m_variant == Variant::primary;
    const QColor accent = Theme::color(Theme::ColorRole::accent, palette());
    const qreal pressed = m_press.currentValue().toReal();
    if (!isEnabled())
        painter.setOpacity(0.62);

    QRectF capsule =
        QRectF(rect()).adjusted(kShadowRoom, kShadowRoom - 6, -kShadowRoom, -kShadowRoom - 6);
    const qreal scale = 1.0 - 0.008 * pressed;
    const QPointF centre = capsule.center();
    capsule =
        QRectF(centre.x() - capsule.width() * scale / 2, centre.y() - capsule.height() * scale / 2,
               capsule.width() * scale, capsule.height() * scale);
    QPainterPath shape;
    // A corner radius of half the height gives fully round ends.
    shape.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);

    const QColor shadow =
        primary ? withAlpha(accent, dark ? 0.28 : 0.18) : withAlpha(kBlack, dark ? 0.22 : 0.10);
    paintSoftShadow(painter, shape, shadow, 18 - 10 * pressed, {0, 10 - 6 * pressed});

    QLinearGradient fill(capsule.topLeft(), capsule.bottomRight());
    QColor stroke;
    if (primary) {
        const QColor face = primaryFace(palette());
        fill.setColorAt(0, withAlpha(face, primaryFillAlphas(dark).first));
        fill.setColorAt(1, withAlpha(face, primaryFillAlphas(dark).second));
        stroke = withAlpha(kWhite, dark ? 0.12 : 0.18);
    } else {
        fill.setColorAt(0, withAlpha(dark ? kWhite : kBlack, dark ? 0.08 : 0.06));
        fill.setColorAt(1, withAlpha(dark ? kWhite : kBlack, dark ? 0.04 : 0.03));
        stroke = withAlpha(dark ? kWhite : kBlack, dark ? 0.10 : 0.06);
    }
    painter.fillPath(shape, fill);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(shape);
    // The focus ring is drawn over the stroke, 2 wide in the accent at 0.7.
    if (hasFocus()) {
        painter.setPen(QPen(withAlpha(accent, 0.7), 2));
        painter.drawPath(shape);
    }

    const QColor primaryText = Theme::color(Theme::ColorRole::primary, palette());
    // Primary text is always white; primaryFace picks its face so white meets the aimed contrast.
    painter.setPen(primary ? kWhite
                           : (dark ? withAlpha(kWhite, 0.94) : withAlpha(primaryText, 0.86)));
    painter.setFont(font());
    painter.drawText(capsule, Qt::AlignCenter, text());
}

// The buttons and link start without a parent and are adopted when added to the layouts below; the
// popover is parented to this screen but, as a popup, appears as its own window.
FirstLaunchWelcomeScreen::FirstLaunchWelcomeScreen(QWidget* parent)
    : QWidget(parent)
    , m_syncButton(new WelcomeActionButton(WelcomeActionButton::Variant::primary,
                                           QStringLiteral("Sync Existing Skills")))
    , m_startButton(new WelcomeActionButton(WelcomeActionButton::Variant::secondary,
                                            QStringLiteral("View local skills to start")))
    , m_detailsLink(new WelcomeLinkButton(QStringLiteral("How skills syncing works"), nullptr))
    , m_popover(new FirstLaunchSyncDetailsPopover(this)) {
    setObjectName(QStringLiteral("firstLaunchWelcome"));
    setAutoFillBackground(false);

    auto* outer = new QVBoxLayout(this);
    // At least kSideMargin stays at the sides, and two equal stretches centre the column
    // vertically.
    outer->setContentsMargins(Spacing::around(kSideMargin, Spacing::xl));
    outer->addStretch(1);
    auto* column = new QWidget(this);
    column->setFixedWidth(kColumnWidth);
    auto* layout = Layout::column(Spacing::xxl, column);
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    // The icon carries room for its shadow; take that room out of the spacing.
    auto* icon = new FirstLaunchModalIcon(column);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(-FirstLaunchModalIcon::kMargin);

    // The subtitle wraps within its own width, narrower than the column.
    const int subtitleInset = (kColumnWidth - kSubtitleWidth) / 2;
    // (560 − 520) / 2 = 20 of inset on each side.
    auto* texts =
        Layout::column(Spacing::s, nullptr, Spacing::around(subtitleInset, Spacing::none));
    auto* title = new QLabel(QStringLiteral("Welcome to Vesk"), column);
    title->setObjectName(QStringLiteral("welcomeTitle"));
    title->setFont(Theme::fontOfSize(28, QFont::Bold));
    title->setAlignment(Qt::AlignCenter);
    texts->addWidget(title);
    auto* subtitle = new QLabel(
        QStringLiteral("One place to organize the skills you use across your AI tools."), column);
    subtitle->setObjectName(QStringLiteral("welcomeSubtitle"));
    subtitle->setFont(Theme::font(Theme::TextStyle::title3));
    setTextTone(subtitle, TextTone::secondary);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    layout->addLayout(texts);

    auto* features = new QWidget(column);
    // Features and buttons share a 420 limit: the button box adds 2 × kShadowRoom, 456 in all, so
    // the visible capsules are at most 420 wide like the features.
    features->setMaximumWidth(420);
    auto* featureLayout = Layout::column(Spacing::l, features);
    featureLayout->addWidget(
        new FirstLaunchFeatureRow(QStringLiteral("See every skill in one place"),
                                  QStringLiteral("square.stack.3d.up.fill"), features));
    featureLayout->addWidget(new FirstLaunchFeatureRow(
        QStringLiteral("Keep one copy ready for every agent"),
        QStringLiteral("arrow.triangle.2.circlepath.circle.fill"), features));
    featureLayout->addWidget(
        new FirstLaunchFeatureRow(QStringLiteral("Some third feature yet to be built"),
                                  QStringLiteral("sparkles"), features));
    layout->addWidget(features, 0, Qt::AlignHCenter);

    // The buttons carry room for their shadows; take it out of the spacing around them.
    auto* buttons = new QWidget(column);
    buttons->setMaximumWidth(420 + 2 * kShadowRoom);
    // The gap between buttons is Spacing::m less 36, as each button's shadow room faces the other.
    auto* buttonLayout = Layout::column(Spacing::m - 2 * kShadowRoom, buttons);
    m_syncButton->setObjectName(QStringLiteral("syncExistingSkillsButton"));
    m_startButton->setObjectName(QStringLiteral("startFromScratchButton"));
    buttonLayout->addWidget(m_syncButton);
    buttonLayout->addWidget(m_startButton);
    layout->addSpacing(-kShadowRoom);
    layout->addWidget(buttons);
    layout->addSpacing(-kShadowRoom);

    m_detailsLink->setObjectName(QStringLiteral("syncDetailsLink"));
    layout->addWidget(m_detailsLink, 0, Qt::AlignHCenter);

    // The buttons only re-emit their clicks; what syncing or starting does is left to the
    // listeners.
    connect(m_syncButton, &QPushButton::clicked, this,
            &FirstLaunchWelcomeScreen::syncExistingSkillsRequested);
    connect(m_startButton, &QPushButton::clicked, this,
            &FirstLaunchWelcomeScreen::startFromScratchRequested);
    connect(m_detailsLink, &QPushButton::clicked, this,
            &FirstLaunchWelcomeScreen::toggleSyncDetails);
}

// Relabels the sync button and disables both buttons, so neither choice can start while syncing
// runs; passing false restores both.
void FirstLaunchWelcomeScreen::setMigrating(bool migrating) {
    m_syncButton->setText(migrating ? QStringLiteral("Syncing Existing Skills...")
                                    : QStringLiteral("Sync Existing Skills"));
    m_syncButton->setEnabled(!migrating);
    m_startButton->setEnabled(!migrating);
}

// A click while the popover shows hides it. Before showing, adjustSize fits it to its wrapped text
// so placePopover positions it by its real size, 6 from the link.
void FirstLaunchWelcomeScreen::toggleSyncDetails() {
    if (m_popover->isVisible()) {
        m_popover->hide();
        return;
    }
    m_popover->adjustSize();
    placePopover(*m_popover, *m_detailsLink, 6);
    m_popover->show();
}

// In the light, a diagonal wash goes from the window colour to the control background, then an
// accent halo of radius 500 about the centre, then three glows. Each glow keeps its colour out to
// diameter / 2 − blur / 2 and fades to clear at diameter / 2 + blur. The first, 760 across with
// blur 80, has radius 460 and holds its colour to 340, a stop at 340 / 460 ≈ 0.74.
void FirstLaunchWelcomeScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF area(rect());
    const QColor window = Theme::color(Theme::ColorRole::windowBackground, palette());
    painter.fillRect(area, window);
    // In the dark the backdrop is the plain window colour.
    if (Theme::isDark(palette()))
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wash(area.topLeft(), area.bottomRight());
    wash.setColorAt(0, window);
    wash.setColorAt(1, Theme::color(Theme::ColorRole::controlBackground, palette()));
    painter.fillRect(area, wash);

    const QColor accent = Theme::color(Theme::ColorRole::accent, palette());
    const QPointF centre = area.center();
    QRadialGradient halo(centre, 500);
    // The halo keeps its strongest tint within 24 pixels of the centre, falls to a third of it at
    // 250 pixels, and clears at 500.
    halo.setColorAt(24.0 / 500, withAlpha(accent, 0.12));
    halo.setColorAt(0.5, withAlpha(accent, 0.04));
    halo.setColorAt(1, Qt::transparent);
    painter.fillRect(area, halo);

    // The three glows: radial gradients stand in for blurred circles.
    struct Glow {
        QColor color;
        qreal diameter;
        qreal blur;
        QPointF offset;
    };
    // Offsets are from the centre of the screen: one glow just below the middle, one up to the
    // left, one down to the right.
    const Glow glows[] = {{withAlpha(kWhite, 0.55), 760, 80, {0, 48}},
                          {withAlpha(accent, 0.08), 340, 120, {-280, -180}},
                          {withAlpha(kWhite, 0.26), 420, 140, {260, 220}}};
    for (const Glow& glow : glows) {
        const QPointF at = centre + glow.offset;
        const qreal radius = glow.diameter / 2 + glow.blur;
        QRadialGradient gradient(at, radius);
        gradient.setColorAt(0, glow.color);
        gradient.setColorAt((glow.diameter / 2 - glow.blur / 2) / radius, glow.color);
        gradient.setColorAt(1, Qt::transparent);
        painter.fillRect(area, gradient);
    }
}
