/*
 * Lays its widgets out in one QBoxLayout and switches its direction between left-to-right and
 * top-to-bottom. fitTo compares the width the row has with the sum of the shown widgets' preferred
 * widths and spacing, and it runs on every resize and every layout request. The size hint always
 * asks for the row's width, so a parent that can widen again unfolds the row, while the height
 * follows the current direction. Hidden widgets count for nothing in any measure.
 */
#include "ui/kit/FitRow.h"

#include <QBoxLayout>
#include <QEvent>

#include <algorithm>

FitRow::FitRow(int spacing, QWidget* parent)
    : QWidget(parent)
    , m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
    , m_spacing(spacing) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(spacing);
    // The layout puts no minimum size on the widget, so the minimumSizeHint below decides how
    // narrow the row may get.
    m_layout->setSizeConstraint(QLayout::SetNoConstraint);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FitRow::addWidget(QWidget* widget) {
    // A widget added while folded takes the same leading-edge alignment that fitTo gave the
    // others.
    m_layout->addWidget(widget, 0, m_folded ? Qt::AlignLeft : Qt::Alignment());
    updateGeometry();
}

QList<QWidget*> FitRow::shownWidgets() const {
    QList<QWidget*> widgets;
    for (int i = 0; i < m_layout->count(); ++i) {
        QWidget* widget = m_layout->itemAt(i)->widget();
        if (widget && !widget->isHidden())
            widgets.append(widget);
    }
    return widgets;
}

int FitRow::rowWidth() const {
    const QList<QWidget*> widgets = shownWidgets();
    int width = 0;
    for (QWidget* widget : widgets)
        width += widget->sizeHint().width();
    // Example: widths 50, 60 and 70 with spacing 8 give 180 + 2 * 8 = 196. With no shown widgets
    // the max turns -1 into 0, so the width is 0.
    return width + m_spacing * std::max<int>(0, int(widgets.size()) - 1);
}

int FitRow::rowHeight() const {
    int height = 0;
    for (QWidget* widget : shownWidgets())
        height = std::max(height, widget->sizeHint().height());
    return height;
}

int FitRow::columnHeight() const {
    const QList<QWidget*> widgets = shownWidgets();
    int height = 0;
    for (QWidget* widget : widgets)
        height += widget->sizeHint().height();
    return height + m_spacing * std::max<int>(0, int(widgets.size()) - 1);
}

// The narrowest the row can be is its widest single widget, as in a column.
QSize FitRow::minimumSizeHint() const {
    int width = 0;
    for (QWidget* widget : shownWidgets())
        width = std::max(width, widget->minimumSizeHint().width());
    return QSize(width, m_folded ? columnHeight() : rowHeight());
}

QSize FitRow::sizeHint() const {
    return QSize(rowWidth(), m_folded ? columnHeight() : rowHeight());
}

void FitRow::fitTo(int width) {
    // Only a strictly smaller width folds: with rowWidth 196, a width of 195 folds and a width of
    // 196 stays a row. An unchanged state returns before updateGeometry, so a resize does not
    // cause another relayout.
    const bool fold = width < rowWidth();
    if (fold == m_folded)
        return;
    m_folded = fold;
    m_layout->setDirection(fold ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // In a column the widgets keep their own widths, lined up at the leading edge.
    for (int i = 0; i < m_layout->count(); ++i)
        m_layout->setAlignment(m_layout->itemAt(i)->widget(),
                               fold ? Qt::AlignLeft : Qt::Alignment());
    updateGeometry();
}

void FitRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitTo(width());
}

bool FitRow::event(QEvent* event) {
    // A widget shown, hidden or retitled changes the width the row needs.
    if (event->type() == QEvent::LayoutRequest)
        fitTo(width());
    return QWidget::event(event);
}
