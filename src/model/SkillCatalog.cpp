#include "model/SkillCatalog.h"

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

struct ScanOutcome {
    Rebuilt<LocalSkill> skills;
    QHash<QUuid, QString> errors;
};

// Freeing memory that another thread allocated contends with that thread's allocator, so the
// big lists a refresh replaces are freed on a worker thread instead of the GUI thread.
template <typename T> void releaseOffThread(T value) {
    AppModel::workerThreads()->start([discarded = std::move(value)] {});
}

// Takes a rebuilt list when it changed; true when it did.
template <typename T> bool adopt(QList<T>& field, Rebuilt<T> rebuilt) {
    if (!rebuilt.changed)
        return false;
    releaseOffThread(std::exchange(field, std::move(rebuilt.list)));
    return true;
}

} // namespace

SkillCatalog::SkillCatalog(AppModel& model)
    : m_model(model) {}

void SkillCatalog::setLocalSkills(const QList<LocalSkill>& skills) {
    publish(*this, m_localSkills, skills, &SkillCatalog::localSkillsChanged);
}

void SkillCatalog::setCatalogEntries(const QList<CatalogEntry>& entries) {
    publish(*this, m_catalogEntries, entries, &SkillCatalog::catalogEntriesChanged);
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
    // The scan reads and hashes every skill file; the worker also compares the result with the
    // current list. The future is a named local and its result read afterwards: g++ 12
    // mishandles temporaries inside a co_await expression.
    QFuture<ScanOutcome> scanning = QtConcurrent::run(
        AppModel::workerThreads(), [scanner = m_model.services().scanner,
                                    roots = m_model.installs().roots(), previous = m_localSkills] {
            SkillScanResult result = scanner->scan(roots);
            return ScanOutcome{compared(std::move(result.skills), previous),
                               std::move(result.errors)};
        });
    co_await scanning;
    if (!self)
        co_return {};
    ScanOutcome scanned = scanning.takeResult();
    if (adopt(m_localSkills, std::move(scanned.skills)))
        Q_EMIT localSkillsChanged();
    co_return std::move(scanned.errors);
}

QCoro::Task<> SkillCatalog::rebuildCatalogInBackground() {
    QPointer<SkillCatalog> self(this);
    // The worker gets a collator of its own.
    QFuture<Rebuilt<CatalogEntry>> building = QtConcurrent::run(
        AppModel::workerThreads(),
        [inputs = catalogInputs(), collator = independentCollator(m_model.collator()),
         previous = m_catalogEntries] {
            return compared(buildCatalog(inputs, collator), previous);
        });
    co_await building;
    if (!self)
        co_return;
    if (adopt(m_catalogEntries, building.takeResult()))
        Q_EMIT catalogEntriesChanged();
}

void SkillCatalog::keepSelection() {
    if (catalogEntry(selectedEntryID()))
        return;
    const QList<CatalogEntry> visible = filteredEntries();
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

QList<CatalogEntry> SkillCatalog::filteredEntries() const {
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
    return ::filteredEntries(m_catalogEntries, query, m_model.collator());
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
    const QList<CatalogEntry> visible = filteredEntries();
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
        m_model.editor().setEditorDraft(SkillEditorDraft{
            entry->localSkill->name, entry->localSkill->summary, entry->localSkill->body});
    else
        m_model.editor().setEditorDraft(SkillEditorDraft{});
}
