#pragma once

#include <QStyledItemDelegate>

class CatalogListModel;
class QListView;

// Paints one catalog row: the title line with the tool symbol, name and status pill, up to two
// lines of summary, the source badge, sharing notes, collection badges and the extras lines.
// Rows are as tall as what they show; the height needs no text layout, so a list of ten thousand
// rows lays out quickly.
class CatalogRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    CatalogRowDelegate(const CatalogListModel& rows, QListView& view, QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    struct Fonts;
    const Fonts& fonts() const;
    int contentWidth() const;
    int summaryLines(int row) const;

    const CatalogListModel& m_rows;
    QListView& m_view;
};
