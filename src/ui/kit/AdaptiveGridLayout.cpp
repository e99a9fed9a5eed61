/*
 * A QLayout that owns QLayoutItems in m_items and places them in rows of equal-width columns.
 * GridColumns and the available width decide the column count and width. arrange walks the shown
 * items row by row; heightForWidth uses it only to measure, and setGeometry uses it to place.
 * Items that report isEmpty take no cell, and every change to the item list invalidates the
 * layout.
 */
#include "ui/kit/AdaptiveGridLayout.h"

#include <QWidget>

#include <algorithm>

AdaptiveGridLayout::AdaptiveGridLayout(GridColumns columns, QWidget* parent)
    : QLayout(parent)
    , m_columns(columns) {
    setContentsMargins(0, 0, 0, 0);
}

// Deleting a QWidgetItem leaves its widget alive; the widgets stay children of the parent widget.
AdaptiveGridLayout::~AdaptiveGridLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

// A fixed count wins, raised to at least 1. Otherwise one spacing is added to the width, since n
// columns have only n-1 gaps: width 500, minimum 150, spacing 12 gives 512 / 162 = 3 columns. Step
// is kept at least 1 so a zero minimum and spacing cannot divide by zero.
int AdaptiveGridLayout::columnCount(int width) const {
    if (m_columns.count)
        return std::max(1, *m_columns.count);
    const int step = std::max(1, m_columns.minimumWidth + m_columns.spacing);
    return std::max(1, (width + m_columns.spacing) / step);
}

// The width left after the gaps is split evenly, capped by maximumWidth, and never below
// minimumWidth, so on a narrow grid the columns can overflow. Continuing the example: (500 - 24) /
// 3 = 158.
int AdaptiveGridLayout::columnWidth(int width) const {
    const int columns = columnCount(width);
    int each = (width - m_columns.spacing * (columns - 1)) / columns;
    if (m_columns.maximumWidth)
        each = std::min(each, *m_columns.maximumWidth);
    return std::max(each, m_columns.minimumWidth);
}

void AdaptiveGridLayout::insertWidget(int index, QWidget* widget) {
    addChildWidget(widget);
    // The index is clamped, so a negative index puts the widget first.
    m_items.insert(std::clamp(index, 0, int(m_items.size())), new QWidgetItem(widget));
    invalidate();
}

void AdaptiveGridLayout::setWidgets(const QList<QWidget*>& widgets) {
    while (QLayoutItem* item = takeAt(0))
        delete item;
    for (QWidget* widget : widgets)
        insertWidget(count(), widget);
}

void AdaptiveGridLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
    invalidate();
}

QLayoutItem* AdaptiveGridLayout::takeAt(int index) {
    // An out-of-range index returns null, which ends the emptying loops in the destructor and in
    // setWidgets.
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

QList<QLayoutItem*> AdaptiveGridLayout::shownItems() const {
    QList<QLayoutItem*> items;
    for (QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            items.append(item);
    }
    return items;
}

int AdaptiveGridLayout::arrange(const QRect& rect, bool apply) const {
    const QList<QLayoutItem*> items = shownItems();
    if (items.isEmpty())
        return 0;
    const int columns = columnCount(rect.width());
    const int width = columnWidth(rect.width());
    int y = rect.top();
    // Rows advance by the column count. Each row is as tall as its tallest item, and spacing goes
    // only between rows. Example: five items in three columns, heights 40, 60, 50 and then 30, 30,
    // give 60 + 12 + 30 = 102.
    for (qsizetype first = 0; first < items.size(); first += columns) {
        int rowHeight = 0;
        const qsizetype last = std::min(items.size(), first + columns);
        for (qsizetype i = first; i < last; ++i) {
            QLayoutItem* item = items[i];
            const int height =
                item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
            if (apply) {
                const int x = rect.left() + int(i - first) * (width + m_columns.spacing);
                item->setGeometry(QRect(x, y, width, height));
            }
            rowHeight = std::max(rowHeight, height);
        }
        y += rowHeight + (last < items.size() ? m_columns.spacing : 0);
    }
    return y - rect.top();
}

int AdaptiveGridLayout::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    // Margins come off the width before arranging and go back onto the height.
    return arrange(QRect(0, 0, inner, 0), false) + margins.top() + margins.bottom();
}

QSize AdaptiveGridLayout::minimumSize() const {
    // With no fixed count, one column at minimum width is assumed. The height is 0 because
    // heightForWidth supplies it.
    const int columns = m_columns.count.value_or(1);
    const int width = columns * m_columns.minimumWidth + (columns - 1) * m_columns.spacing;
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), 0);
}

QSize AdaptiveGridLayout::sizeHint() const {
    const int columns = m_columns.count.value_or(1);
    // The hint prefers each column at its maximum width, falling back to the minimum.
    const int each = m_columns.maximumWidth.value_or(m_columns.minimumWidth);
    const int width = columns * each + (columns - 1) * m_columns.spacing;
    const QMargins margins = contentsMargins();
    const int outer = width + margins.left() + margins.right();
    return QSize(outer, heightForWidth(outer));
}

void AdaptiveGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect.marginsRemoved(contentsMargins()), true);
}
