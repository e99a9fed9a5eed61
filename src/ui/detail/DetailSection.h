#pragma once

#include "ui/detail/SelectedSkill.h"

#include <QFlags>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QVBoxLayout;

// The changes of the model a section can follow. A change of the selection or of the catalog
// reaches every section.
enum class ModelChange {
    draft = 1 << 0,       // the editor's draft: typing
    extras = 1 << 1,      // notes, items, collections, snapshots, review marks
    installs = 1 << 2,    // skill directories, installs and their bindings
    sources = 1 << 3,     // GitHub sources
    workspace = 1 << 4,   // the workspace, its skills and bindings
    experiments = 1 << 5, // the experiment switches
};
Q_DECLARE_FLAGS(ModelChanges, ModelChange)
Q_DECLARE_OPERATORS_FOR_FLAGS(ModelChanges)

// One section of the detail column, in one of the column's two forms: a detail card (its rows
// 18 points inside a rounded rectangle of the control background) or a plain section (its rows
// straight on the column's background). The rows stand in a leading column.
class DetailSection : public QWidget {
    Q_OBJECT

public:
    enum class Form { card, plain };

    // Shows the selected skill as the model has it now. The column calls it before it shows the
    // section and after every change the section follows while it is shown; it updates the
    // section's widgets in place.
    void sync(const SelectedSkill& selected);
    // How many times the section was synced: what a change costs the column.
    int syncCount() const { return m_syncCount; }
    // The changes besides the selection and the catalog that alter what the section shows; the
    // column syncs a shown section only after those.
    virtual ModelChanges followedChanges() const = 0;

protected:
    DetailSection(Form form, int rowSpacing, QWidget* parent);

    virtual void syncWidgets(const SelectedSkill& selected) = 0;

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
    int m_syncCount = 0;
};
