#pragma once

#include <QBoxLayout>
#include <QList>
#include <QWidget>

// Gives a list of row widgets `count` rows and keeps the rows it already has, so a list that
// changes while the user works in it keeps their focus and state. Missing rows are made by
// `make` and added at the end of `layout`; surplus rows leave at once and are deleted once the
// current event is handled, since one of them may be sending the click that shortened the list.
template <typename Row, typename Make>
void resizeRows(QList<Row*>& rows, qsizetype count, QBoxLayout* layout, Make make) {
    while (rows.size() > count) {
        Row* row = rows.takeLast();
        layout->removeWidget(row);
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
    while (rows.size() < count) {
        Row* row = make();
        layout->addWidget(row);
        // Shown now, not when the layout would get round to it, so the list is whole at once.
        row->show();
        rows.append(row);
    }
}
