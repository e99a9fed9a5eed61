#pragma once

#include "library/CatalogEntry.h"
#include "library/SkillModels.h"
#include "model/CatalogFiltering.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class AppModel;
class LocalSkillRows;
class ModelTestAccess;
struct CatalogInputs;

// The catalog: the local skills the scan found, the rows built from them and from the other
// sources, what the list shows of those rows (search text, status filter, sort order, chosen
// collection) and the selected row, which state.json keeps between runs. Each observable
// property has a getter and a <name>Changed() signal emitted only when it really changes.
class SkillCatalog : public QObject {
    Q_OBJECT

public:
    // Made by the model, which owns it and outlives it.
    explicit SkillCatalog(AppModel& model);

    const QList<LocalSkill>& localSkills() const { return m_localSkills; }
    void setLocalSkills(const QList<LocalSkill>& skills);
    const QList<CatalogEntry>& catalogEntries() const { return m_catalogEntries; }
    const std::optional<QString>& selectedEntryID() const;
    void setSelectedEntryID(const std::optional<QString>& id);
    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    CatalogFilter filter() const { return m_filter; }
    void setFilter(CatalogFilter filter);
    CatalogSortOrder sortOrder() const { return m_sortOrder; }
    void setSortOrder(CatalogSortOrder order);
    const std::optional<QUuid>& selectedCollectionID() const { return m_selectedCollectionID; }

    void rebuildCatalog();
    // The rows the list shows, in its order.
    CatalogRows filteredEntries() const;
    // A picked result goes through requestSelection like a click in the list, so unsaved edits
    // are asked about before they are dropped.
    QList<CatalogEntry> quickSearchResults(const QString& query) const;
    int skillCountInRoot(const QUuid& rootID) const;
    std::optional<CatalogEntry> catalogEntry(const std::optional<QString>& id) const;
    // The row that shows the local skill in the folder: the skill's own, or the row it is folded
    // into as an identical copy. None while no row shows it.
    std::optional<CatalogEntry> rowShowingLocalSkill(const QString& folder) const;
    // The folders of the local skills folded into the row as identical copies of its own.
    QStringList localCopiesFoldedInto(const CatalogEntry& row) const;
    // Selects the entry unless the editor holds unsaved changes; then it stores the discard
    // confirmation instead.
    void requestSelection(const std::optional<CatalogEntry>& entry);
    void selectEntry(const std::optional<CatalogEntry>& entry);
    // Shows the whole catalog: no search text, every status, no chosen collection.
    void clearFilters();
    // Brings the entry into view on the skills screen and asks to select it like a click,
    // clearing the filters when they hide it.
    void revealEntry(const CatalogEntry& entry);
    // Loads the selected row's local skill into the editor, or empties it.
    void applySelection();

    // The catalog's steps of the model's refresh.
    // Scans the roots on a worker thread and takes the skills found; gives the scan error of
    // each root that had one.
    QCoro::Task<QHash<QUuid, QString>> scanRoots();
    // Builds the catalog on a worker thread, which resolves every skill's path on disk.
    QCoro::Task<> rebuildCatalogInBackground();
    // The selection stays while its entry exists; else the first visible entry is selected.
    void keepSelection();

Q_SIGNALS:
    void localSkillsChanged();
    void catalogEntriesChanged();
    void selectedEntryIDChanged();
    void searchTextChanged();
    void filterChanged();
    void sortOrderChanged();
    void selectedCollectionIDChanged();

private:
    // Tests set the rows and the chosen collection directly through it.
    friend class ModelTestAccess;
    void setCatalogEntries(const QList<CatalogEntry>& entries);
    void setSelectedCollectionID(const std::optional<QUuid>& id);

    CatalogInputs catalogInputs() const;
    // The search text, filter, sort order and chosen collection the list shows now.
    CatalogQuery currentQuery() const;
    // The rows changed: every list worked out from the old ones is dropped.
    void catalogReplaced();
    // Where the rows show each local skill; built from the rows and the local skills when the
    // worker that built the rows did not.
    const LocalSkillRows& localSkillRows() const;

    // A list of rows the catalog shows for a query, kept between calls while the rows stay.
    struct ShownRows;
    std::shared_ptr<const ShownRows> shownRows(const CatalogQuery& query,
                                               std::vector<qsizetype> positions) const;

    AppModel& m_model;
    QList<LocalSkill> m_localSkills;
    QList<CatalogEntry> m_catalogEntries;
    QString m_searchText;
    CatalogFilter m_filter = CatalogFilter::all;
    CatalogSortOrder m_sortOrder = CatalogSortOrder::mostRecent;
    std::optional<QUuid> m_selectedCollectionID;
    // The rows that pass the filter and collection in their order, and the last search of
    // them: typing one more letter searches only the rows the previous letters kept. Dropped
    // whenever the rows are replaced.
    mutable std::shared_ptr<const ShownRows> m_orderedRows;
    // The rows' searched text in one block, built by the worker that builds the rows or at the
    // first search.
    mutable std::shared_ptr<const CatalogSearchIndex> m_searchIndex;
    mutable std::shared_ptr<const ShownRows> m_searchedRows;
    // Dropped whenever the rows or the local skills are replaced.
    mutable std::shared_ptr<const LocalSkillRows> m_localSkillRows;
};
