/*
 * Builds the main window's left column: a header button painted with the application icon and
 * name, a search field bound to the catalog's search text, and one checkable destination button
 * per `SidebarDestination` in an exclusive button group. Clicks and edits only write to `AppModel`
 * or `SkillCatalog`. The view listens for `searchTextChanged` and
 * `selectedSidebarDestinationChanged` and redraws its state in `refreshFromModel`, so what it
 * shows always follows the model. Each destination button fades a hover tint in and out through a
 * `QVariantAnimation` that repaints on every value.
 */
#include "ui/shell/SidebarView.h"

#include "model/SkillCatalog.h"
#include "ui/kit/CardFrame.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/Theme.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The header: the application icon and the product name; a click goes to Skills.
class SidebarAppHeader : public QAbstractButton {
public:
    explicit SidebarAppHeader(QWidget* parent)
        : QAbstractButton(parent) {
        setObjectName(QStringLiteral("sidebarHeader"));
        setText(QStringLiteral("Vesk"));
        setFont(Theme::font(Theme::TextStyle::title2, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
    }

    // 36 px high to fit the 36 px icon tile that `paintEvent` draws.
    QSize sizeHint() const override { return QSize(248, 36); }

protected:
    // With a window icon, a 36 px square is clipped to a rounded rect and vertically centred
    // (height 40 puts its top at 2), and the text starts at 46, a 10 px gap past the tile; without
    // one the text starts at 0.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        int textLeft = 0;
        const QIcon icon = QApplication::windowIcon();
        if (!icon.isNull()) {
            const QRectF tile(0, (height() - 36) / 2.0, 36, 36);
            QPainterPath clip;
            clip.addRoundedRect(tile, 9, 9);
            painter.setClipPath(clip);
            painter.drawPixmap(tile.toRect(), icon.pixmap(QSize(36, 36), devicePixelRatioF()));
            // Clipping is turned off before the text is drawn; left on, the name would be clipped
            // away outside the icon tile.
            painter.setClipping(false);
            textLeft = 46;
        }
        painter.setPen(Theme::color(Theme::ColorRole::primary, palette()));
        painter.drawText(rect().adjusted(textLeft, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         text());
    }
};

} // namespace

SidebarDestinationButton::SidebarDestinationButton(SidebarDestination destination, QWidget* parent)
    : QAbstractButton(parent)
    , m_destination(destination) {
    setObjectName(QStringLiteral("destination.") + toString(destination));
    setText(title(destination));
    // Checkable, so the exclusive `QButtonGroup` can keep exactly one destination checked.
    setCheckable(true);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    // The animated value runs from 0 to 1 and `paintEvent` multiplies the hover tint by it; every
    // step calls `update()` so the fade is visible.
    m_hover.setDuration(120);
    m_hover.setEasingCurve(QEasingCurve::OutQuad);
    m_hover.setStartValue(0.0);
    m_hover.setEndValue(1.0);
    connect(&m_hover, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

QString SidebarDestinationButton::title(SidebarDestination destination) {
    switch (destination) {
    case SidebarDestination::skills:
        return QStringLiteral("Skills");
    case SidebarDestination::experiments:
        return QStringLiteral("Experiments");
    case SidebarDestination::directories:
        return QStringLiteral("Directories");
    case SidebarDestination::githubSources:
        return QStringLiteral("Sources");
    case SidebarDestination::settings:
        return QStringLiteral("Settings");
    }
    // Reached only for a value outside the enum, which gets an empty title; `symbol` does the
    // same.
    return {};
}

QString SidebarDestinationButton::symbol(SidebarDestination destination) {
    switch (destination) {
    case SidebarDestination::skills:
        return QStringLiteral("square.stack.3d.up");
    case SidebarDestination::experiments:
        return QStringLiteral("testtube.2");
    case SidebarDestination::directories:
        return QStringLiteral("folder");
    case SidebarDestination::githubSources:
        return QStringLiteral("link");
    case SidebarDestination::settings:
        return QStringLiteral("gearshape");
    }
    return {};
}

QSize SidebarDestinationButton::sizeHint() const {
    // The 34 px icon tile plus 18 px of padding, so the row is 52 px high.
    return QSize(256, 34 + 18);
}

void SidebarDestinationButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // Flipping the direction turns a fade that is still running back from where it stands instead
    // of jumping to an end.
    m_hover.setDirection(QAbstractAnimation::Forward);
    m_hover.start();
}

void SidebarDestinationButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hover.setDirection(QAbstractAnimation::Backward);
    m_hover.start();
}

void SidebarDestinationButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    const QColor accent = Theme::color(Theme::ColorRole::accent, colors);
    const bool selected = isChecked();

    QPainterPath row;
    row.addRoundedRect(QRectF(rect()), Radius::large, Radius::large);
    // A selected row takes the accent tint and ignores hover; otherwise the hover tint scales with
    // the animation, so halfway through the fade it is half of `TintOpacity::hover`.
    if (selected) {
        painter.fillPath(row, Theme::withAlpha(accent, TintOpacity::selected));
    } else if (const qreal hover = m_hover.currentValue().toReal(); hover > 0) {
        painter.fillPath(row, Theme::withAlpha(Theme::color(Theme::ColorRole::primary, colors),
                                               TintOpacity::hover * hover));
    }
    // The focus ring is stroked over the fill, so keyboard focus shows on selected rows too.
    if (hasFocus()) {
        painter.setPen(QPen(Theme::withAlpha(accent, 0.6), 1.5));
        painter.drawPath(row);
    }

    // The tile sits 10 px from the left and is vertically centred: at the 52 px hint its top is at
    // 9.
    const QRectF tile(10, (height() - 34) / 2.0, 34, 34);
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, Radius::small, Radius::small);
    painter.fillPath(tilePath, selected
                                   ? Theme::withAlpha(accent, TintOpacity::badge)
                                   : Theme::color(Theme::ColorRole::controlBackground, colors));
    // Insetting by 9 on each side leaves a 16 px glyph inside the 34 px tile.
    SymbolIcon::paint(painter, tile.adjusted(9, 9, -9, -9), symbol(m_destination),
                      selected ? accent : Theme::color(Theme::ColorRole::secondary, colors), 1.1);

    painter.setFont(Theme::font(Theme::TextStyle::headline));
    painter.setPen(selected ? Theme::color(Theme::ColorRole::primary, colors)
                            : Theme::color(Theme::ColorRole::secondary, colors));
    // The text starts 12 px past the tile, at x 56; its width of `width() - 66` ends it 10 px
    // before the right edge.
    painter.drawText(QRectF(tile.right() + 12, 0, width() - tile.right() - 22, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

SidebarView::SidebarView(AppModel& model, SkillCatalog& catalog, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_catalog(catalog)
    , m_search(new QLineEdit(this))
    , m_destinations(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("sidebar"));
    setFixedWidth(fixedWidth);
    auto* layout = Layout::column(Spacing::none, this);

    auto* header = new SidebarAppHeader(this);
    auto* headerBox = new QVBoxLayout;
    headerBox->setContentsMargins(Spacing::l, Spacing::l, Spacing::l, Spacing::m);
    headerBox->addWidget(header);
    layout->addLayout(headerBox);
    // The header only asks the model for Skills; the checked button changes when the model's
    // change comes back through `refreshFromModel`.
    connect(header, &QAbstractButton::clicked, this,
            [this] { m_model.setSelectedSidebarDestination(SidebarDestination::skills); });

    auto* searchBox = new CardFrame(this);
    searchBox->setFill(Theme::ColorRole::quaternary, TintOpacity::faint);
    searchBox->setRadius(Radius::small);
    auto* searchLayout = new QHBoxLayout(searchBox);
    searchLayout->setContentsMargins(Spacing::around(Spacing::m, Spacing::xs));
    m_search->setObjectName(QStringLiteral("sidebarSearchField"));
    m_search->setPlaceholderText(QStringLiteral("Search skills"));
    // With no frame and a transparent background, the `CardFrame` behind the field supplies its
    // look.
    m_search->setFrame(false);
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // The action is kept so that `changeEvent` can recolour the magnifying glass later.
    m_searchIcon =
        m_search->addAction(SymbolIcon::icon(QStringLiteral("magnifyingglass"),
                                             Theme::color(Theme::ColorRole::secondary, palette())),
                            QLineEdit::LeadingPosition);
    searchLayout->addWidget(m_search);
    auto* searchMargins = new QVBoxLayout;
    searchMargins->setContentsMargins(Spacing::m, Spacing::none, Spacing::m, Spacing::m);
    searchMargins->addWidget(searchBox);
    layout->addLayout(searchMargins);
    // Every edit goes to the model as typed, blanks included.
    connect(m_search, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_catalog.setSearchText(text); });

    auto* destinations = Layout::column(
        Spacing::s, nullptr, QMargins(Spacing::m, Spacing::s, Spacing::m, Spacing::none));
    m_destinations->setExclusive(true);
    // One button per destination value, in `enumValues` order, each wired to send its own
    // destination to the model.
    for (SidebarDestination destination : enumValues<SidebarDestination>()) {
        auto* button = new SidebarDestinationButton(destination, this);
        m_destinations->addButton(button);
        destinations->addWidget(button);
        connect(button, &QAbstractButton::clicked, this,
                [this, destination] { m_model.setSelectedSidebarDestination(destination); });
    }
    layout->addLayout(destinations);
    layout->addStretch(1);

    // Both model signals lead to one refresh, and the direct call fills the view with the model's
    // values from the start.
    connect(&m_catalog, &SkillCatalog::searchTextChanged, this, &SidebarView::refreshFromModel);
    connect(&m_model, &AppModel::selectedSidebarDestinationChanged, this,
            &SidebarView::refreshFromModel);
    refreshFromModel();
}

void SidebarView::refreshFromModel() {
    // Setting the same text again would move the caret.
    if (m_search->text() != m_catalog.searchText()) {
        // The field's signals are blocked while the model's text is put in; `setText` does not
        // emit `textEdited` either, so nothing is written back to the catalog.
        const QSignalBlocker blocker(m_search);
        m_search->setText(m_catalog.searchText());
    }
    // Only the matching button is checked, and the exclusive group unchecks the rest; if no button
    // matches, the current check stays.
    for (QAbstractButton* button : m_destinations->buttons()) {
        // The cast holds because the constructor only adds `SidebarDestinationButton`s to this
        // group.
        auto* destination = static_cast<SidebarDestinationButton*>(button);
        if (destination->destination() == m_model.selectedSidebarDestination())
            destination->setChecked(true);
    }
}

void SidebarView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The search symbol is a picture: draw it again in the new palette's colour.
    if (event->type() == QEvent::PaletteChange)
        m_searchIcon->setIcon(
            SymbolIcon::icon(QStringLiteral("magnifyingglass"),
                             Theme::color(Theme::ColorRole::secondary, palette())));
}

void SidebarView::paintEvent(QPaintEvent*) {
    // The whole column is filled with the window background colour of the current palette.
    QPainter(this).fillRect(rect(), Theme::color(Theme::ColorRole::windowBackground, palette()));
}
