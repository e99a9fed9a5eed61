#include "model/SkillCatalog.h"

#include "library/BackgroundWork.h"
#include "library/LocaleCollation.h"
#include "library/SkillScanner.h"
#include "model/AppModel.h"
#include "model/CatalogBuilder.h"
#include "model/CatalogFiltering.h"
#include "model/GitHubSources.h"
#include "model/Publish.h"
#include "model/SkillEditor.h"
#include "model/SkillExtras.h"
#include "model/SkillInstalls.h"
#include "model/WorkspaceSession.h"

#include <QFuture>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace {

// A list rebuilt on a worker thread, and whether it differs from the list it would replace.
template <typename T> struct Rebuilt {
    QList<T> list;
    bool changed = false;
};

// Compares on the worker, so an unchanged list is also freed there.
template <typename T> Rebuilt<T> compared(QList<T> list, const QList<T>& previous) {
    if (list == previous)
        return {};
    return {std::move(list), true};
}

// Rows equal to a row of the previous catalog take that row's records, so the lists that are
// worked out from the new catalog compare unchanged rows by pointer, and the records of rows that
// stay are not freed and made again. The local skill stays the new row's own, a part of the
// current scan's list: the previous row's would keep the previous scan's list alive.
QList<CatalogEntry> sharingUnchangedRows(QList<CatalogEntry> built,
                                         const QList<CatalogEntry>& previous) {
    // Most rows stay where they were; only rows that moved are looked up by id.
    QHash<QString, qsizetype> previousRows;
    const auto previousRow = [&](qsizetype row, const QString& id) -> const CatalogEntry* {
        if (row < previous.size() && previous[row].id == id)
            return &previous[row];
        if (previousRows.isEmpty()) {
            previousRows.reserve(previous.size());
            for (qsizetype i = 0; i < previous.size(); ++i)
                previousRows.insert(previous[i].id, i);
        }
        const auto found = previousRows.constFind(id);
        return found == previousRows.cend() ? nullptr : &previous[*found];
    };
    for (qsizetype row = 0; row < built.size(); ++row) {
        CatalogEntry& entry = built[row];
        const CatalogEntry* kept = previousRow(row, entry.id);
        if (!kept || !(*kept == entry))
            continue;
        SharedOptional<LocalSkill> localSkill = std::move(entry.localSkill);
        entry = *kept;
        entry.localSkill = std::move(localSkill);
    }
    return built;
}

struct ScanOutcome {
    Rebuilt<LocalSkill> skills;
    QHash<QUuid, QString> errors;
};

// The big lists a refresh replaces are freed on a worker thread instead of the GUI thread.
template <typename T> void releaseOffThread(T value) {
    releaseInBackground(AppModel::workerThreads(), std::move(value));
}

// Takes a rebuilt list when it changed; true when it did.
template <typename T> bool adopt(QList<T>& field, Rebuilt<T> rebuilt) {
    if (!rebuilt.changed)
        return false;
    releaseOffThread(std::exchange(field, std::move(rebuilt.list)));
    return true;
}

} // namespace

struct SkillCatalog::ShownRows {
    CatalogQuery query;
    CatalogRows rows;
};

namespace {

// A new catalog with the rows the list will show of it, worked out on the worker for the query
// of the moment.
struct CatalogRebuild {
    Rebuilt<CatalogEntry> catalog;
    std::shared_ptr<const LocalSkillRows> localSkillRows;
    std::shared_ptr<const CatalogSearchIndex> searchIndex;
    std::vector<qsizetype> orderedPositions;
    std::vector<qsizetype> searchedPositions;
};

CatalogQuery withoutSearch(CatalogQuery query) {
    query.searchText.clear();
    return query;
}

// Whether the rows that match `query` are among those that matched `previous`: the same rows
// and order, and a search that only adds to the previous one. A search ending in half of a
// surrogate pair may match differently once the other half follows.
bool narrows(const CatalogQuery& previous, const CatalogQuery& query) {
    return !previous.searchText.isEmpty() && !previous.searchText.back().isHighSurrogate() &&
           query.searchText.startsWith(previous.searchText) &&
           withoutSearch(previous) == withoutSearch(query);
}

} // namespace

SkillCatalog::SkillCatalog(AppModel& model)
    : m_model(model) {}

void SkillCatalog::setLocalSkills(const QList<LocalSkill>& skills) {
    if (m_localSkills == skills)
        return;
    m_localSkills = skills;
    releaseOffThread(std::exchange(m_localSkillRows, nullptr));
    Q_EMIT localSkillsChanged();
}

void SkillCatalog::setCatalogEntries(const QList<CatalogEntry>& entries) {
    if (m_catalogEntries == entries)
        return;
    m_catalogEntries = entries;
    catalogReplaced();
    Q_EMIT catalogEntriesChanged();
}

void SkillCatalog::catalogReplaced() {
    releaseOffThread(std::exchange(m_searchIndex, nullptr));
    releaseOffThread(std::exchange(m_orderedRows, nullptr));
    releaseOffThread(std::exchange(m_searchedRows, nullptr));
    releaseOffThread(std::exchange(m_localSkillRows, nullptr));
}

const LocalSkillRows& SkillCatalog::localSkillRows() const {
    if (!m_localSkillRows)
        m_localSkillRows = std::make_shared<const LocalSkillRows>(m_catalogEntries, m_localSkills);
    return *m_localSkillRows;
}

const std::optional<QString>& SkillCatalog::selectedEntryID() const {
    return m_model.persistedState().lastSelectedEntryID;
}

void SkillCatalog::setSelectedEntryID(const std::optional<QString>& id) {
    m_model.updatePersistedState(&PersistedAppState::lastSelectedEntryID, id, *this,
                                 &SkillCatalog::selectedEntryIDChanged);
}

void SkillCatalog::setSearchText(const QString& text) {
    publish(*this, m_searchText, text, &SkillCatalog::searchTextChanged);
}

void SkillCatalog::setFilter(CatalogFilter filter) {
    publish(*this, m_filter, filter, &SkillCatalog::filterChanged);
}

void SkillCatalog::setSortOrder(CatalogSortOrder order) {
    publish(*this, m_sortOrder, order, &SkillCatalog::sortOrderChanged);
}

void SkillCatalog::setSelectedCollectionID(const std::optional<QUuid>& id) {
    publish(*this, m_selectedCollectionID, id, &SkillCatalog::selectedCollectionIDChanged);
}

// The refresh steps. Nothing else changes the model while they run, since refreshes take
// turns; the window stays responsive meanwhile.

QCoro::Task<QHash<QUuid, QString>> SkillCatalog::scanRoots() {
    QPointer<SkillCatalog> self(this);
    // The scan reads and hashes every skill file, and shares the current skills' text where a
    // file is unchanged; the worker also compares the result with the current list. The
    // future is a named local and its result read afterwards: g++ 12 mishandles temporaries
    // inside a co_await expression.
    QFuture<ScanOutcome> scanning = QtConcurrent::run(
        AppModel::workerThreads(), [scanner = m_model.services().scanner,
                                    roots = m_model.installs().roots(), previous = m_localSkills] {
            SkillScanResult result = scanner->scan(roots, previous);
            return ScanOutcome{compared(std::move(result.skills), previous),
                               std::move(result.errors)};
        });
    co_await scanning;
    if (!self)
        co_return {};
    ScanOutcome scanned = scanning.takeResult();
    if (adopt(m_localSkills, std::move(scanned.skills))) {
        releaseOffThread(std::exchange(m_localSkillRows, nullptr));
        Q_EMIT localSkillsChanged();
    }
    co_return std::move(scanned.errors);
}

QCoro::Task<> SkillCatalog::rebuildCatalogInBackground() {
    QPointer<SkillCatalog> self(this);
    const CatalogQuery query = currentQuery();
    const CatalogInputs inputs = catalogInputs();
    // The worker gets a collator of its own. It also orders and searches the new rows, which
    // the list would otherwise do on the GUI thread as soon as they arrive, and finds the row of
    // each local skill, for new rows or for local skills the rows do not know yet.
    QFuture<CatalogRebuild> building = QtConcurrent::run(
        AppModel::workerThreads(),
        [inputs, collator = independentCollator(m_model.collator()), previous = m_catalogEntries,
         query, knowsLocalSkills = bool(m_localSkillRows)] {
            CatalogRebuild rebuild;
            rebuild.catalog =
                compared(sharingUnchangedRows(buildCatalog(inputs, collator), previous), previous);
            if (rebuild.catalog.changed || !knowsLocalSkills)
                rebuild.localSkillRows = std::make_shared<const LocalSkillRows>(
                    rebuild.catalog.changed ? rebuild.catalog.list : previous, inputs.localSkills);
            if (rebuild.catalog.changed) {
                const QList<CatalogEntry>& rows = rebuild.catalog.list;
                rebuild.searchIndex = std::make_shared<const CatalogSearchIndex>(rows);
                rebuild.orderedPositions = orderedRowPositions(rows, query, collator);
                rebuild.searchedPositions = positionsMatchingSearch(
                    rows, rebuild.orderedPositions, query.searchText, rebuild.searchIndex.get());
            }
            return rebuild;
        });
    co_await building;
    if (!self)
        co_return;
    // A switch flipped while the worker built changed what the rows are made of: those rows
    // would show its old value, so they are built again.
    if (!(catalogInputs() == inputs)) {
        QCoro::Task<> rebuilding = rebuildCatalogInBackground();
        co_await rebuilding;
        co_return;
    }
    CatalogRebuild rebuild = building.takeResult();
    if (!adopt(m_catalogEntries, std::move(rebuild.catalog))) {
        if (!m_localSkillRows)
            m_localSkillRows = std::move(rebuild.localSkillRows);
        co_return;
    }
    catalogReplaced();
    m_localSkillRows = std::move(rebuild.localSkillRows);
    m_searchIndex = std::move(rebuild.searchIndex);
    // The query may have changed while the worker ran.
    if (query == currentQuery()) {
        m_orderedRows = shownRows(withoutSearch(query), std::move(rebuild.orderedPositions));
        if (!query.searchText.isEmpty())
            m_searchedRows = shownRows(query, std::move(rebuild.searchedPositions));
    }
    Q_EMIT catalogEntriesChanged();
}

void SkillCatalog::keepSelection() {
    if (catalogEntry(selectedEntryID()))
        return;
    const CatalogRows visible = filteredEntries();
    setSelectedEntryID(visible.isEmpty() ? std::nullopt
                                         : std::optional<QString>(visible.first().id));
}

// The rows and what the list shows of them.

void SkillCatalog::rebuildCatalog() {
    setCatalogEntries(buildCatalog(catalogInputs(), m_model.collator()));
}

CatalogInputs SkillCatalog::catalogInputs() const {
    CatalogInputs inputs;
    inputs.localSkills = m_localSkills;
    inputs.roots = m_model.installs().roots();
    inputs.repositoryBindings = m_model.installs().repositoryBindings();
    inputs.gitRepositorySkills = m_model.gitHub().gitRepositorySkills();
    inputs.bindings = m_model.persistedState().bindings;
    if (const WorkspaceSession* session = m_model.workspaceSession())
        inputs.workspaceSkills = session->workspaceSkills();
    inputs.surfacePolicy = m_model.surfacePolicy();
    return inputs;
}

CatalogRows SkillCatalog::filteredEntries() const {
    const CatalogQuery query = currentQuery();
    const CatalogQuery unsearched = withoutSearch(query);
    if (!m_orderedRows || m_orderedRows->query != unsearched)
        m_orderedRows = shownRows(
            unsearched, orderedRowPositions(m_catalogEntries, unsearched, m_model.collator()));
    if (query.searchText.isEmpty())
        return m_orderedRows->rows;
    if (m_searchedRows && m_searchedRows->query == query)
        return m_searchedRows->rows;
    const CatalogRows& searched = m_searchedRows && narrows(m_searchedRows->query, query)
                                      ? m_searchedRows->rows
                                      : m_orderedRows->rows;
    if (!m_searchIndex && CatalogSearchIndex::answers(query.searchText))
        m_searchIndex = std::make_shared<const CatalogSearchIndex>(m_catalogEntries);
    std::vector<qsizetype> matching = positionsMatchingSearch(
        m_catalogEntries, searched.positions(), query.searchText, m_searchIndex.get());
    // A search every row passes shows the same rows: they are shared, not copied.
    m_searchedRows = matching.size() == size_t(searched.size())
                         ? std::make_shared<const ShownRows>(ShownRows{query, searched})
                         : shownRows(query, std::move(matching));
    return m_searchedRows->rows;
}

std::shared_ptr<const SkillCatalog::ShownRows>
SkillCatalog::shownRows(const CatalogQuery& query, std::vector<qsizetype> positions) const {
    return std::make_shared<const ShownRows>(
        ShownRows{query, CatalogRows(m_catalogEntries, std::move(positions))});
}

CatalogQuery SkillCatalog::currentQuery() const {
    CatalogQuery query;
    query.searchText = m_searchText;
    query.filter = m_filter;
    query.sortOrder = m_sortOrder;
    if (m_selectedCollectionID && m_model.isExperimentEnabled(ExperimentFlag::skillCollections)) {
        QSet<QString> members;
        const auto& memberships = m_model.extras().skillFeatureState().collectionMemberships;
        for (auto it = memberships.cbegin(); it != memberships.cend(); ++it) {
            if (it.value().contains(*m_selectedCollectionID))
                members.insert(it.key());
        }
        query.collectionFeatureKeys = members;
    }
    return query;
}

QList<CatalogEntry> SkillCatalog::quickSearchResults(const QString& query) const {
    return ::quickSearchResults(m_catalogEntries, query);
}

int SkillCatalog::skillCountInRoot(const QUuid& rootID) const {
    return static_cast<int>(
        std::count_if(m_localSkills.cbegin(), m_localSkills.cend(),
                      [&](const LocalSkill& skill) { return skill.rootID == rootID; }));
}

std::optional<CatalogEntry> SkillCatalog::catalogEntry(const std::optional<QString>& id) const {
    if (!id)
        return std::nullopt;
    for (const CatalogEntry& entry : m_catalogEntries) {
        if (entry.id == *id)
            return entry;
    }
    return std::nullopt;
}

std::optional<CatalogEntry> SkillCatalog::rowShowingLocalSkill(const QString& folder) const {
    const std::optional<qsizetype> row = localSkillRows().rowShowing(folder);
    return row ? std::optional(m_catalogEntries[*row]) : std::nullopt;
}

QStringList SkillCatalog::localCopiesFoldedInto(const CatalogEntry& row) const {
    if (!row.localSkill)
        return {};
    const LocalSkillRows& rows = localSkillRows();
    const std::optional<qsizetype> position = rows.rowShowing(row.localSkill->containerPath);
    if (!position || m_catalogEntries[*position].id != row.id)
        return {};
    return rows.foldedInto(*position);
}

// The selection.

void SkillCatalog::requestSelection(const std::optional<CatalogEntry>& entry) {
    const std::optional<QString> id =
        entry ? std::optional<QString>(entry->id) : std::optional<QString>();
    if (id == selectedEntryID())
        return;
    if (!m_model.editor().hasUnsavedChanges()) {
        selectEntry(entry);
        return;
    }
    m_model.setPendingConfirmation(discardDraftConfirmation(
        m_model.editor().selectedLocalSkill().value_or(LocalSkill()).name, id));
}

void SkillCatalog::selectEntry(const std::optional<CatalogEntry>& entry) {
    setSelectedEntryID(entry ? std::optional<QString>(entry->id) : std::nullopt);
    m_model.setSelectedSidebarDestination(SidebarDestination::skills);
    applySelection();
}

void SkillCatalog::clearFilters() {
    setSearchText(QString());
    setFilter(CatalogFilter::all);
    setSelectedCollectionID(std::nullopt);
}

void SkillCatalog::revealEntry(const CatalogEntry& entry) {
    const CatalogRows visible = filteredEntries();
    if (std::none_of(visible.cbegin(), visible.cend(),
                     [&](const CatalogEntry& shown) { return shown.id == entry.id; }))
        clearFilters();
    // Already selected, it still has to come into view.
    if (selectedEntryID() == entry.id)
        m_model.setSelectedSidebarDestination(SidebarDestination::skills);
    requestSelection(entry);
}

void SkillCatalog::applySelection() {
    const std::optional<CatalogEntry> entry = catalogEntry(selectedEntryID());
    if (entry && entry->localSkill)
        m_model.editor().loadDraft(entry->id, SkillEditorDraft{entry->localSkill->name,
                                                               entry->localSkill->summary,
                                                               entry->localSkill->body});
    else
        m_model.editor().loadDraft(selectedEntryID(), SkillEditorDraft{});
}
