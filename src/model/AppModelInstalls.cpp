#include "model/AppModel.h"

#include "editing/SkillFeatureEdits.h"
#include "installs/FirstLaunchSkillMigrationService.h"
#include "installs/ManagedInstallDirectories.h"
#include "installs/RepositoryInstallPlan.h"
#include "installs/RepositoryInstallStore.h"
#include "installs/SkillDirectories.h"
#include "library/DesktopServices.h"
#include "library/SkillScanner.h"
#include "library/VeskError.h"
#include "model/ModelOperation.h"
#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"
#include "model/SkillExtras.h"

#include <QPointer>
#include <QScopeGuard>

namespace {

// The refreshed bindings taken over into `current`, the list as it stands now: a binding the
// user changed or removed meanwhile (a rename or a delete) keeps its new state.
QList<RepositoryInstallBinding>
bindingsAfterRefresh(const QList<RepositoryInstallBinding>& before,
                     const QList<RepositoryInstallBinding>& refreshed,
                     const QList<RepositoryInstallBinding>& current) {
    QList<RepositoryInstallBinding> merged;
    merged.reserve(current.size());
    for (const RepositoryInstallBinding& now : current) {
        const qsizetype index = before.indexOf(now);
        merged.append(index < 0 ? now : refreshed[index]);
    }
    return merged;
}

} // namespace

void AppModel::setRepositoryBindings(const QList<RepositoryInstallBinding>& bindings) {
    updatePersistedState(&PersistedAppState::repositoryBindings, bindings, *this,
                         &AppModel::repositoryBindingsChanged);
}

void AppModel::setInstallingRepositorySkillID(const std::optional<QString>& id) {
    publish(*this, m_installingRepositorySkillID, id,
            &AppModel::installingRepositorySkillIDChanged);
}

void AppModel::setRunningFirstLaunchMigration(bool running) {
    publish(*this, m_isRunningFirstLaunchMigration, running,
            &AppModel::isRunningFirstLaunchMigrationChanged);
}

std::optional<RepositoryInstallBinding> AppModel::selectedRepositoryBinding() const {
    const std::optional<CatalogEntry> entry = m_catalog->catalogEntry(m_catalog->selectedEntryID());
    return entry ? entry->repositoryBinding.toOptional() : std::nullopt;
}

// The managed install directories.

std::optional<SkillRoot> AppModel::preferredInstallDirectory(ToolKind tool) const {
    return ::preferredInstallDirectory(roots(), tool, *m_services.rootDiscovery, m_collator);
}

QList<SkillRoot> AppModel::installDestinations(const std::optional<CatalogEntry>& entry) const {
    return ::installDestinations(roots(), entry, *m_services.rootDiscovery, m_collator);
}

std::optional<QString> AppModel::installDestinationPath(const std::optional<CatalogEntry>& entry,
                                                        const SkillRoot& root) const {
    return ::installDestinationPath(entry, root);
}

// Installing a repository skill.

void AppModel::requestInstallSelectedRepositorySkill() {
    const std::optional<CatalogEntry> entry = m_catalog->catalogEntry(m_catalog->selectedEntryID());
    if (!entry || !entry->repositorySkill)
        return;
    setPendingConfirmation(installRepositorySkillConfirmation(
        repositoryInstallMessage(*entry->repositorySkill, roots(), *m_services.rootDiscovery,
                                 m_collator),
        repositoryInstallTools(), *entry));
}

QCoro::Task<> AppModel::installSelectedRepositorySkill(QList<ToolKind> tools) {
    const std::optional<CatalogEntry> entry = m_catalog->catalogEntry(m_catalog->selectedEntryID());
    if (!entry || !entry->repositorySkill || m_installingRepositorySkillID)
        co_return;
    const QString skillID = entry->repositorySkill->id;
    // The key the row's extras are filed under until the install gives it a local copy.
    const QString repositoryKey = entry->featureKey();
    setInstallingRepositorySkillID(skillID);
    QPointer<AppModel> self(this);
    const auto endInstalling = qScopeGuard([self, skillID] {
        if (self && self->m_installingRepositorySkillID == skillID)
            self->setInstallingRepositorySkillID(std::nullopt);
    });
    QCoro::Task<ModelOperation> beginning = beginOperation();
    ModelOperation operation = co_await beginning;
    if (!operation)
        co_return;
    // A refresh may have moved the checkout on while this waited: install what it holds now.
    const auto current =
        std::find_if(m_gitRepositorySkills.cbegin(), m_gitRepositorySkills.cend(),
                     [&](const GitRepositorySkill& each) { return each.id == skillID; });
    if (current == m_gitRepositorySkills.cend())
        co_return;
    const GitRepositorySkill skill = *current;

    PreparedInstallDirectories prepared;
    try {
        prepared =
            ensureManagedInstallDirectories(roots(), tools, *m_services.rootDiscovery, m_collator);
    } catch (const VeskError& error) {
        operation.fail(error.message());
        co_return;
    }
    const QList<SkillRoot> installRoots = prepared.installRoots;
    std::optional<RepositoryInstallBinding> existing;
    for (const RepositoryInstallBinding& binding : std::as_const(repositoryBindings())) {
        if (binding.repositorySkillID == skillID) {
            existing = binding;
            break;
        }
    }
    // A failed install also removes the directories made for it.
    QCoro::Task<StepResult<RepositoryInstallBinding>> installing =
        operation.onWorker([store = m_services.repositoryInstallStore, skill, installRoots,
                            existing, undo = std::move(prepared.undo)]() mutable {
            return store->installRepositorySkill(skill, installRoots, existing, std::move(undo));
        });
    const StepResult<RepositoryInstallBinding> installed = co_await installing;
    if (!installed)
        co_return;
    // The directories made for the install are tracked once it succeeded.
    setRoots(roots() + prepared.addedRoots);
    upsertRepositoryBinding(*installed);
    QCoro::Task<bool> finishing =
        operation.finish(repositoryInstalledMessage(skill, installRoots, *installed), false);
    if (!co_await finishing)
        co_return;

    // The notes, snapshots, marks and memberships the user gave the repository row follow it to
    // the row of the installed copy, whose key is known once the copy has been scanned.
    for (const CatalogEntry& row : std::as_const(m_catalog->catalogEntries())) {
        if (!row.localSkill || !row.repositoryBinding ||
            row.repositoryBinding->repositorySkillID != skillID)
            continue;
        const QString installedKey = row.featureKey();
        if (installedKey != repositoryKey &&
            hasSkillFeatures(m_extras->skillFeatureState(), repositoryKey))
            m_extras->updateSkillFeatureState(std::nullopt, [&](SkillFeatureState& state) {
                moveSkillFeatures(state, repositoryKey, installedKey);
            });
        break;
    }
}

void AppModel::upsertRepositoryBinding(const RepositoryInstallBinding& binding) {
    QList<RepositoryInstallBinding> bindings = repositoryBindings();
    const auto recorded =
        std::find_if(bindings.begin(), bindings.end(), [&](const RepositoryInstallBinding& each) {
            return each.repositorySkillID == binding.repositorySkillID ||
                   each.localPath == binding.localPath;
        });
    if (recorded == bindings.end())
        bindings.append(binding);
    else
        *recorded = binding;
    setRepositoryBindings(bindings);
}

// The installs step of the refresh.

QCoro::Task<> AppModel::reconcileRepositoryInstalls() {
    if (repositoryBindings().isEmpty())
        co_return;
    // A step of the refresh, which holds the turn already.
    ModelOperation step(this, TurnQueue::Turn());
    const QList<RepositoryInstallBinding> bindings = repositoryBindings();
    // An update never replaces a copy under an editor holding unsaved edits of it: the user's
    // save would then either be refused or write over the update unseen.
    QSet<QString> edited;
    if (const std::optional<LocalSkill> skill = m_editor->selectedLocalSkill();
        skill && m_editor->hasUnsavedChanges())
        edited.insert(resolvedPath(skill->containerPath));
    // Copies and link repairs touch the disk: a worker thread does them.
    QCoro::Task<StepResult<LinkedInstallRefresh>> refreshing = step.onWorker(
        [store = m_services.repositoryInstallStore, bindings, edited,
         localSkills = m_catalog->localSkills(), repositorySkills = m_gitRepositorySkills] {
            return store->refreshLinkedInstalls(bindings, localSkills, repositorySkills, edited);
        });
    const StepResult<LinkedInstallRefresh> refreshed = co_await refreshing;
    if (!refreshed)
        co_return;
    setRepositoryBindings(
        bindingsAfterRefresh(bindings, refreshed->bindings, repositoryBindings()));
    for (const QString& message : std::as_const(refreshed->activityMessages))
        recordActivity(message);
    if (!refreshed->changed)
        co_return;
    // The catalog built next must see the updated copies and links; this scan's per-root
    // errors are dropped, the roots keep those of the refresh's first scan.
    QCoro::Task<StepResult<QList<LocalSkill>>> rescanning = step.onWorker(
        [scanner = m_services.scanner, roots = roots()] { return scanner->scan(roots).skills; });
    const StepResult<QList<LocalSkill>> rescanned = co_await rescanning;
    if (rescanned)
        m_catalog->setLocalSkills(*rescanned);
}
// The skill directories.

QString AppModel::locationDescription(const QString& path) const {
    return ::locationDescription(path, roots());
}

QCoro::Task<> AppModel::addRoot() {
    const std::optional<QString> chosen = m_services.desktopServices->chooseDirectory(
        QStringLiteral("Choose a skill directory"), QStringLiteral("Upload"));
    if (!chosen)
        co_return;
    QCoro::Task<ModelOperation> beginning = beginOperation();
    ModelOperation operation = co_await beginning;
    if (!operation)
        co_return;
    for (const SkillRoot& root : std::as_const(roots())) {
        if (root.path == *chosen) {
            operation.fail(QStringLiteral("That directory is already being tracked."));
            co_return;
        }
    }
    QList<SkillRoot> roots = this->roots();
    roots.append(manuallyAddedRoot(*chosen));
    setRoots(roots);
    QCoro::Task<bool> finishing = operation.finish(std::nullopt, true);
    co_await finishing;
}

void AppModel::requestRemoveRoot(const SkillRoot& root) {
    const std::optional<LocalSkill> skill = m_editor->selectedLocalSkill();
    const bool discardsEdits = skill && skill->rootID == root.id && m_editor->hasUnsavedChanges();
    setPendingConfirmation(removeRootConfirmation(root, discardsEdits));
}

QCoro::Task<> AppModel::removeRoot(QUuid rootID) {
    QCoro::Task<ModelOperation> beginning = beginOperation();
    ModelOperation operation = co_await beginning;
    if (!operation)
        co_return;
    setRoots(rootsAfterRemoving(roots(), rootID));
    QCoro::Task<bool> finishing = operation.finish(std::nullopt, true);
    co_await finishing;
}

QCoro::Task<> AppModel::runFirstLaunchMigration() {
    if (m_isRunningFirstLaunchMigration)
        co_return;
    setRunningFirstLaunchMigration(true);
    QPointer<AppModel> self(this);
    const auto endRunning = qScopeGuard([self] {
        if (self)
            self->setRunningFirstLaunchMigration(false);
    });
    // No refresh scans the folders while they move.
    QCoro::Task<ModelOperation> beginning = beginOperation();
    ModelOperation operation = co_await beginning;
    if (!operation)
        co_return;

    // Moving a folder to another file system copies it: a worker thread does the moves.
    QCoro::Task<StepResult<SkillMigrationResult>> migrating =
        operation.onWorker([service = m_services.firstLaunchSkillMigrationService] {
            return service->migrateExistingSkills();
        });
    const StepResult<SkillMigrationResult> result = co_await migrating;
    if (!result)
        co_return;

    reconcileRoots();
    QCoro::Task<bool> finishing = operation.finish(QStringLiteral("First-launch migration"), true);
    if (!co_await finishing)
        co_return;
    recordActivity(QStringLiteral("Migrated %1 skills into Vesk managed storage and linked %2 "
                                  "tool directories.")
                       .arg(result->migrated)
                       .arg(result->linked));
    setShowingFirstLaunchModal(false);
    setCompletedFirstLaunchOnboarding(true);
    updatePersistedState(&PersistedAppState::completedSkillDirectoryMigration, true);
}
