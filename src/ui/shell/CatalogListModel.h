#pragma once

#include "library/CatalogEntry.h"
#include "ui/shell/CatalogRowPresentation.h"

#include <QAbstractListModel>

#include <vector>

class AppModel;
class SkillExtras;

// The rows of the catalog list: the model's filtered entries in their order. A new list
// reaches the view as the rows removed, inserted and changed, so a keystroke in the search
// keeps the scroll position, the selection and the rows' cached layout.
class CatalogListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { EntryIDRole = Qt::UserRole + 1 };

    CatalogListModel(const AppModel& model, const SkillExtras& extras, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void setEntries(const QList<CatalogEntry>& entries);
    const CatalogEntry& entry(int row) const { return m_rows[size_t(row)].entry; }
    // The row of the entry with this id, or -1.
    int rowOf(const QString& id) const;

    // What the row shows, worked out on first use and kept until the entry or the extras
    // change.
    const CatalogRowPresentation& presentation(int row) const;
    // The summary's width on one line in the delegate's font, kept like the presentation.
    qreal summaryAdvance(int row, const QFont& font) const;
    // Extras and flags changed: every row works its presentation out again.
    void invalidatePresentations();

private:
    // The selected row shows the editor's draft (its quality, its template variables), so it
    // is worked out again on each draft change; the row the draft left shows its saved skill
    // again. Every other row keeps its cache.
    void refreshDraftRows();
    void refreshPresentation(const QString& id);

    struct Row {
        CatalogEntry entry;
        mutable std::optional<CatalogRowPresentation> presentation;
        mutable qreal summaryAdvance = -1;
    };

    void replaceAll(const QList<CatalogEntry>& entries);

    const AppModel& m_model;
    const SkillExtras& m_extras;
    std::vector<Row> m_rows;
    // The row whose presentation was last worked out with the draft.
    std::optional<QString> m_draftRowID;
};
