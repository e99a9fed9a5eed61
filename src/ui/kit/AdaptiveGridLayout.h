#pragma once

#include "ui/kit/Metrics.h"

#include <QLayout>
#include <QList>

#include <optional>

// How a grid of cards divides its width into columns.
struct GridColumns {
    // A fixed number of columns; none fits as many columns of at least the minimum width as
    // the width holds.
    std::optional<int> count;
    int minimumWidth = 0;
    // None lets the columns share all of the width.
    std::optional<int> maximumWidth;
    // Between columns and between rows.
    int spacing = Spacing::m;

    bool operator==(const GridColumns&) const = default;
};

// Lays its widgets out in rows of equal columns, filling row by row from the leading edge. Each
// widget is as wide as its column and as tall as it needs at that width, at the top of its row.
class AdaptiveGridLayout : public QLayout {
    Q_OBJECT

public:
    explicit AdaptiveGridLayout(GridColumns columns, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    // The number of columns and their width for a width of the grid.
    int columnCount(int width) const;
    int columnWidth(int width) const;
    // Puts a widget at `index` in the order; an index past the end appends it.
    void insertWidget(int index, QWidget* widget);
    // Lays out exactly these widgets, in this order.
    void setWidgets(const QList<QWidget*>& widgets);

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` when `apply`; returns the height they take.
    int arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> shownItems() const;

    GridColumns m_columns;
    QList<QLayoutItem*> m_items;
};

// The cards of a grid for a new list of values, in its order: the card already showing a value
// that `matches` is kept, so it keeps its place in the user's eye and its focus; a new value gets
// a card from `make`; cards whose value went are deleted. The caller shows each value in the
// card at the same index.
template <typename Card, typename Value, typename Matches, typename Make>
QList<Card*> reuseCards(AdaptiveGridLayout& grid, const QList<Card*>& shown,
                        const QList<Value>& values, Matches matches, Make make) {
    QList<Card*> cards;
    for (const Value& value : values) {
        Card* card = nullptr;
        for (Card* candidate : shown) {
            if (!cards.contains(candidate) && matches(candidate, value)) {
                card = candidate;
                break;
            }
        }
        cards.append(card ? card : make());
    }
    for (Card* card : shown) {
        if (!cards.contains(card))
            delete card;
    }
    grid.setWidgets(QList<QWidget*>(cards.cbegin(), cards.cend()));
    return cards;
}
