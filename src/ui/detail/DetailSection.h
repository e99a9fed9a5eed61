#pragma once

#include "library/CatalogEntry.h"

#include <QWidget>

class QBoxLayout;
class QLabel;
class QVBoxLayout;

// One section of the detail column, in one of the column's two forms: a detail card (its rows
// 18 points inside a rounded rectangle of the control background) or a plain section (its rows
// straight on the column's background). The rows stand in a leading column.
class DetailSection : public QWidget {
    Q_OBJECT

public:
    enum class Form { card, plain };

    // Shows the entry as the model has it now. The column calls it before it shows the section
    // and after every change of the model while the section is shown; it updates the section's
    // widgets in place.
    virtual void sync(const CatalogEntry& entry) = 0;

protected:
    DetailSection(Form form, int rowSpacing, QWidget* parent);

    QVBoxLayout* rows() const { return m_rows; }
    // The widget that holds the rows: the card, or the section itself.
    QWidget* body() const { return m_body; }
    // A section's title: one line in the headline style.
    QLabel* makeTitle(const QString& text);
    // Adds a column for a list of rows, as far apart as the section's own rows; the caller hides
    // its widget while the list is empty.
    QBoxLayout* addList();

private:
    QWidget* m_body;
    QVBoxLayout* m_rows;
};
