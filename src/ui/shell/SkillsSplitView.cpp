#include "ui/shell/SkillsSplitView.h"

#include "ui/kit/Theme.h"

#include <QPainter>
#include <QSettings>

#include <cmath>

namespace {

constexpr double kDefaultWidth = 320;

// Low bound first, then the high bound: the high bound wins when they cross.
int clampWidth(double value) {
    double clamped = value;
    if (clamped <= SkillsSplitView::minimumCatalogWidth)
        clamped = SkillsSplitView::minimumCatalogWidth;
    if (SkillsSplitView::maximumCatalogWidth < clamped)
        clamped = SkillsSplitView::maximumCatalogWidth;
    return int(std::lround(clamped));
}

// The divider, painted in the separator colour.
class TintedSplitterHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::color(Theme::ColorRole::separator, palette()));
    }
};

} // namespace

SkillsSplitView::SkillsSplitView(QWidget* catalog, QWidget* detail, QSettings& sceneStorage,
                                 QWidget* parent)
    : QSplitter(Qt::Horizontal, parent)
    , m_sceneStorage(sceneStorage)
    , m_targetWidth(clampWidth(storedWidth(sceneStorage))) {
    setObjectName(QStringLiteral("skillsSplitView"));
    setHandleWidth(1);
    setChildrenCollapsible(false);
    catalog->setMinimumWidth(minimumCatalogWidth);
    catalog->setMaximumWidth(maximumCatalogWidth);
    addWidget(catalog);
    addWidget(detail);
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    // Only the user's drags move the divider through this signal; sizes set here do not.
    connect(this, &QSplitter::splitterMoved, this, &SkillsSplitView::recordDraggedWidth);
}

double SkillsSplitView::storedWidth(const QSettings& sceneStorage) {
    bool ok = false;
    const double value = sceneStorage.value(QLatin1String(settingsKey)).toDouble(&ok);
    return ok && std::isfinite(value) ? value : kDefaultWidth;
}

QSplitterHandle* SkillsSplitView::createHandle() {
    return new TintedSplitterHandle(orientation(), this);
}

void SkillsSplitView::showEvent(QShowEvent* event) {
    QSplitter::showEvent(event);
    if (!m_hasAppliedWidth && width() > 0)
        applyTargetWidth();
}

void SkillsSplitView::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    // The stored width is placed at the first real width; later the stretch factors keep it.
    if (!m_hasAppliedWidth && width() > 0)
        applyTargetWidth();
}

void SkillsSplitView::applyTargetWidth() {
    m_hasAppliedWidth = true;
    const int upper =
        std::min(std::max(minimumCatalogWidth, width() - handleWidth() - 1), maximumCatalogWidth);
    const int position = std::min(upper, std::max(m_targetWidth, minimumCatalogWidth));
    setSizes({position, std::max(0, width() - handleWidth() - position)});
}

void SkillsSplitView::recordDraggedWidth() {
    const int dragged = clampWidth(sizes().constFirst());
    // Widths are whole pixels, so a report is its own nearest half point; a move of one pixel
    // or less is not stored.
    if (std::abs(storedWidth(m_sceneStorage) - dragged) > 1) {
        m_sceneStorage.setValue(QLatin1String(settingsKey), double(dragged));
        m_targetWidth = dragged;
    }
}
