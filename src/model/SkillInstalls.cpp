#include "model/SkillInstalls.h"

#include "editing/SkillFeatureEdits.h"
#include "installs/FirstLaunchSkillMigrationService.h"
#include "installs/GitCheckoutScanner.h"
#include "installs/ManagedInstallDirectories.h"
#include "installs/RepositoryInstallPlan.h"
#include "installs/RepositoryInstallStore.h"
#include "installs/SkillDirectories.h"
#include "library/DesktopServices.h"
#include "library/FileHelpers.h"
#include "library/RootDiscoveryService.h"
#include "library/SkillScanner.h"
#include "library/VeskError.h"
#include "model/AppModel.h"
#include "model/GitHubSources.h"
#include "model/ModelOperation.h"
#include "model/Publish.h"
#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"
#include "model/SkillExtras.h"
#include "workspace/SyncSettings.h"

#include <QPointer>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>

namespace {

// Why the folder cannot become one of the model's skill directories; none when it can.
std::optional<QString> directoryRefusal(const AppModel& model, const QString& folder) {
    const AppModelServices& services = model.services();
    return skillDirectoryRefusal(folder, services.rootDiscovery->homeDirectoryURL(),
                                 {services.storageFolders.current, services.storageFolders.legacy});
}

} // namespace

SkillInstalls::SkillInstalls(AppModel& model)
    : m_model(model) {
    // Whenever the catalog changes, extras left under a tool's path that now leads into the
    // library follow their skill to its row there. A sync that stopped or failed part way, one
    // ended by viewing the local skills instead, and a stop before the extras were written all
    // leave them behind; the next catalog that shows the moved skills takes them along.
    connect(&m_model.catalog(), &SkillCatalog::catalogEntriesChanged, this,
            &SkillInstalls::followMigratedSkills);
}

void SkillInstalls::followMigratedSkills() {
    m_model.extras().followMovedSkills(
        [service = m_model.services().firstLaunchSkillMigrationService](const QString& path) {
            return service->migratedLocation(path);
        });
}

const QList<SkillRoot>& SkillInstalls::roots() const {
    return m_model.persistedState().roots;
}

void SkillInstalls::setRoots(const QList<SkillRoot>& roots) {
    m_model.updatePersistedState(&PersistedAppState::roots, roots, *this,
                                 &SkillInstalls::rootsChanged);
}

const QList<RepositoryInstallBinding>& SkillInstalls::repositoryBindings() const {
    return m_model.persistedState().repositoryBindings;
}

void SkillInstalls::setRepositoryBindings(const QList<RepositoryInstallBinding>& bindings) {
    m_model.updatePersistedState(&PersistedAppState::repositoryBindings, bindings, *this,
                                 &SkillInstalls::repositoryBindingsChanged);
}

void SkillInstalls::setInstallingRepositorySkillID(const std::optional<QString>& id) {
    publish(*this, m_installingRepositorySkillID, id,
            &SkillInstalls::installingRepositorySkillIDChanged);
}

void SkillInstalls::setRunningFirstLaunchMigration(bool running) {
    publish(*this, m_isRunningFirstLaunchMigration, running,
            &SkillInstalls::isRunningFirstLaunchMigrationChanged);
}

std::optional<RepositoryInstallBinding> SkillInstalls::selectedRepositoryBinding() const {
    const SkillCatalog& catalog = m_model.catalog();
    const std::optional<CatalogEntry> entry = catalog.catalogEntry(catalog.selectedEntryID());
    return entry ? entry->repositoryBinding.toOptional() : std::nullopt;
}

// The managed install directories.

std::optional<SkillRoot> SkillInstalls::preferredInstallDirectory(ToolKind tool) const {
    return ::preferredInstallDirectory(roots(), tool, *m_model.services().rootDiscovery,
                                       m_model.collator());
}

QList<SkillRoot>
SkillInstalls::installDestinations(const std::optional<CatalogEntry>& entry) const {
    return ::installDestinations(roots(), entry, *m_model.services().rootDiscovery,
                                 m_model.collator());
}

// Installing a repository skill.

void SkillInstalls::requestInstallSelectedRepositorySkill() {
    const SkillCatalog& catalog = m_model.catalog();
    const std::optional<CatalogEntry> entry = catalog.catalogEntry(catalog.selectedEntryID());
    if (!entry || !entry->repositorySkill)
        return;
    m_model.setPendingConfirmation(installRepositorySkillConfirmation(
        repositoryInstallMessage(*entry->repositorySkill, roots(),
                                 *m_model.services().rootDiscovery, m_model.collator()),
        repositoryInstallTools(), *entry));
}

QCoro::Task<> SkillInstalls::installSelectedRepositorySkill(QList<ToolKind> tools) {
    const SkillCatalog& catalog = m_model.catalog();
    const std::optional<CatalogEntry> entry = catalog.catalogEntry(catalog.selectedEntryID());
    if (!entry || !entry->repositorySkill || m_installingRepositorySkillID)
        co_return;
    const QString skillID = entry->repositorySkill->id;
    // The key the row's extras are filed under until the install gives it a local copy.
    const QString repositoryKey = entry->featureKey();
    setInstallingRepositorySkillID(skillID);
    QPointer<SkillInstalls> self(this);
    const auto endInstalling = qScopeGuard([self, skillID] {
        if (self && self->m_installingRepositorySkillID == skillID)
            self->setInstallingRepositorySkillID(std::nullopt);
    });
    QCoro::Task<ModelOperation> beginning = m_model.beginOperation();
    ModelOperation operation = co_await beginning;
    if (!operation)
        co_return;
    // A refresh may have moved the checkout on while this waited: install what it holds now.
    const QList<GitRepositorySkill>& repositorySkills = m_model.gitHub().gitRepositorySkills();
    const auto current =
        std::find_if(repositorySkills.cbegin(), repositorySkills.cend(),
                     [&](const GitRepositorySkill& each) { return each.id == skillID; });
    if (current == repositorySkills.cend())
        co_return;
    const GitRepositorySkill skill = *current;

    const AppModelServices& services = m_model.services();
    PreparedInstallDirectories prepared;
    try {
        prepared = ensureManagedInstallDirectories(roots(), tools, *services.rootDiscovery,
                                                   m_model.collator());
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
        operation.onWorker([store = services.repositoryInstallStore, skill, installRoots, existing,
                            undo = std::move(prepared.undo)]() mutable {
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
    for (const CatalogEntry& row : std::as_const(m_model.catalog().catalogEntries())) {
        if (!row.localSkill || !row.repositoryBinding ||
            row.repositoryBinding->repositorySkillID != skillID)
            continue;
        const QString installedKey = row.featureKey();
        if (installedKey != repositoryKey &&
            hasSkillFeatures(m_model.extras().skillFeatureState(), repositoryKey))
            m_model.extras().updateSkillFeatureState(std::nullopt, [&](SkillFeatureState& state) {
                moveSkillFeatures(state, repositoryKey, installedKey);
            });
        break;
    }
}

void SkillInstalls::upsertRepositoryBinding(const RepositoryInstallBinding& binding) {
    QList<RepositoryInstallBinding> bindings = repositoryBindings();
    // The record the change was made on, even when another one shares its skill or its copy.
    auto recorded =
        std::find_if(bindings.begin(), bindings.end(), [&](const RepositoryInstallBinding& each) {
            return each.id() == binding.id();
        });
    if (recorded == bindings.end())
        recorded = std::find_if(bindings.begin(), bindings.end(),
                                [&](const RepositoryInstallBinding& each) {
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

QCoro::Task<> SkillInstalls::reconcileRepositoryInstalls() {
    // The installs of a source whose checkout is missing stay as they are until a clone is back,
    // and so do those of a checkout that may hold text nobody approved until it is read through
    // or approved: the copy keeps its text, and nothing says it was edited.
    QStringList heldBack;
    for (const GitRepositorySource& source : m_model.gitHub().gitSources()) {
        if (source.isCheckoutMissing || source.isCheckoutUnverified)
            heldBack.append(GitCheckoutScanner::repositorySkillIDPrefix(source.id));
    }
    QList<RepositoryInstallBinding> bindings = repositoryBindings();
    bindings.removeIf([&](const RepositoryInstallBinding& binding) {
        return std::any_of(heldBack.cbegin(), heldBack.cend(), [&](const QString& prefix) {
            return binding.repositorySkillID.startsWith(prefix);
        });
    });
    if (bindings.isEmpty())
        co_return;
    // A step of the refresh, which holds the turn already.
    ModelOperation step(&m_model, TurnQueue::Turn());
    // An update never replaces a copy under an editor holding unsaved edits of it: the user's
    // save would then either be refused or write over the update unseen.
    QSet<QString> edited;
    if (const std::optional<LocalSkill> skill = m_model.editor().selectedLocalSkill();
        skill && m_model.editor().hasUnsavedChanges())
        edited.insert(resolvedPath(skill->containerPath));
    // Copies and link repairs touch the disk: a worker thread does them.
    QCoro::Task<StepResult<LinkedInstallRefresh>> refreshing =
        step.onWorker([store = m_model.services().repositoryInstallStore, bindings, edited,
                       localSkills = m_model.catalog().localSkills(),
                       repositorySkills = m_model.gitHub().gitRepositorySkills()] {
            return store->refreshLinkedInstalls(bindings, localSkills, repositorySkills, edited);
        });
    const StepResult<LinkedInstallRefresh> refreshed = co_await refreshing;
    if (!refreshed)
        co_return;
    // A sync switch turned while the copies were brought up to date is kept.
    setRepositoryBindings(
        repositoryBindingsAfterRefresh(bindings, refreshed->bindings, repositoryBindings()));
    for (const QString& message : std::as_const(refreshed->activityMessages))
        m_model.recordActivity(message);
    if (!refreshed->changed)
        co_return;
    // The catalog built next must see the updated copies and links; this scan's per-root
    // errors are dropped, the roots keep those of the refresh's first scan.
    QCoro::Task<StepResult<QList<LocalSkill>>> rescanning =
        step.onWorker([scanner = m_model.services().scanner, roots = roots()] {
            return scanner->scan(roots).skills;
        });
    const StepResult<QList<LocalSkill>> rescanned = co_await rescanning;
    if (rescanned)
        m_model.catalog().setLocalSkills(*rescanned);
}

// The skill directories.

void SkillInstalls::reconcileRoots() {
    const QList<SkillRoot> discovered = m_model.services().rootDiscovery->discoverRoots();

    QHash<QString, SkillRoot> storedAutoDetected;
    QSet<QString> manualPaths;
    QList<SkillRoot> reconciled;
    for (const SkillRoot& root : std::as_const(roots())) {
        const QString path = standardizedPath(root.path);
        if (root.isAutoDetected) {
            // A hand-edited list may repeat a path; the first root of that path speaks for it.
            if (!storedAutoDetected.contains(path))
                storedAutoDetected.insert(path, root);
        } else {
            reconciled.append(root);
            manualPaths.insert(path);
        }
    }

    for (SkillRoot root : discovered) {
        const QString path = standardizedPath(root.path);
        if (manualPaths.contains(path))
            continue;
        const auto stored = storedAutoDetected.constFind(path);
        if (stored != storedAutoDetected.cend()) {
            root.id = stored->id;
            root.enabled = stored->enabled;
            root.lastScannedAt = stored->lastScannedAt;
            root.scanError = stored->scanError;
        }
        reconciled.append(root);
    }
    setRoots(reconciled);
}

void SkillInstalls::stampRoots(const QHash<QUuid, QString>& scanErrors) {
    const QDateTime now = m_model.clock().now();
    QList<SkillRoot> stamped = roots();
    for (SkillRoot& root : stamped) {
        root.lastScannedAt = now;
        const auto error = scanErrors.constFind(root.id);
        root.scanError = error == scanErrors.cend() ? std::nullopt : std::optional<QString>(*error);
    }
    setRoots(stamped);
}

QString SkillInstalls::locationDescription(const QString& path) const {
    return ::locationDescription(path, roots());
}

QCoro::Task<> SkillInstalls::addRoot() {
    // The chooser runs its own event loop, in which the model may go.
    QPointer<SkillInstalls> self(this);
    const std::optional<QString> chosen = m_model.services().desktopServices->chooseDirectory(
        QStringLiteral("Choose a skill directory"), QStringLiteral("Upload"));
    if (!chosen || !self)
        co_return;
    QCoro::Task<ModelOperation> beginning = m_model.beginOperation();
    ModelOperation operation = co_await beginning;
    if (!operation)
        co_return;
    if (const std::optional<QString> refusal = directoryRefusal(m_model, *chosen)) {
        operation.fail(*refusal);
        co_return;
    }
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

QCoro::Task<> SkillInstalls::addManagedInstallDirectory(QString folder, ToolKind tool) {
    QCoro::Task<ModelOperation> beginning = m_model.beginOperation();
    ModelOperation operation = co_await beginning;
    if (!operation)
        co_return;
    if (const std::optional<QString> refusal = directoryRefusal(m_model, folder)) {
        operation.fail(*refusal);
        co_return;
    }
    const SkillRoot added = managedInstallDirectory(folder, tool);
    QList<SkillRoot> roots = this->roots();
    roots.append(added);
    setRoots(roots);
    QCoro::Task<bool> finishing =
        operation.finish(QStringLiteral("Added managed directory ") + added.name, true);
    co_await finishing;
}

void SkillInstalls::requestRemoveRoot(const SkillRoot& root) {
    const std::optional<LocalSkill> skill = m_model.editor().selectedLocalSkill();
    const bool discardsEdits =
        skill && skill->rootID == root.id && m_model.editor().hasUnsavedChanges();
    m_model.setPendingConfirmation(removeRootConfirmation(root, discardsEdits));
}

QCoro::Task<> SkillInstalls::removeRoot(QUuid rootID) {
    QCoro::Task<ModelOperation> beginning = m_model.beginOperation();
    ModelOperation operation = co_await beginning;
    if (!operation)
        co_return;
    // Recorded first: the links Vesk made in a folder it no longer lists still follow their
    // skills.
    m_model.updatePersistedState(&PersistedAppState::removedLinkFolders,
                                 removedLinkFoldersAfterRemoving(
                                     roots(), rootID, m_model.persistedState().removedLinkFolders));
    setRoots(rootsAfterRemoving(roots(), rootID));
    QCoro::Task<bool> finishing = operation.finish(std::nullopt, true);
    co_await finishing;
}

QCoro::Task<> SkillInstalls::turnOnRoot(QUuid rootID, std::optional<QString> activityMessage) {
    QCoro::Task<ModelOperation> beginning = m_model.beginOperation();
    ModelOperation operation = co_await beginning;
    if (!operation)
        co_return;
    QList<SkillRoot> turnedOn = roots();
    for (SkillRoot& root : turnedOn) {
        if (root.id == rootID)
            root.enabled = true;
    }
    setRoots(turnedOn);
    QCoro::Task<bool> finishing = operation.finish(std::move(activityMessage), true);
    co_await finishing;
}

QCoro::Task<> SkillInstalls::runFirstLaunchMigration() {
    if (m_isRunningFirstLaunchMigration)
        co_return;
    setRunningFirstLaunchMigration(true);
    QPointer<SkillInstalls> self(this);
    const auto endRunning = qScopeGuard([self] {
        if (self)
            self->setRunningFirstLaunchMigration(false);
    });
    // No refresh scans the folders while they move.
    QCoro::Task<ModelOperation> beginning = m_model.beginOperation();
    ModelOperation operation = co_await beginning;
    if (!operation)
        co_return;

    // Moving a folder to another file system copies it: a worker thread does the moves.
    // An install's copy path, missing or not, is never given to a tool's folder.
    QStringList recordedCopies;
    for (const RepositoryInstallBinding& binding : repositoryBindings())
        recordedCopies.append(binding.localPath);
    QCoro::Task<StepResult<SkillMigrationResult>> migrating = operation.onWorker(
        [service = m_model.services().firstLaunchSkillMigrationService, recordedCopies] {
            return service->migrateExistingSkills(recordedCopies);
        });
    const StepResult<SkillMigrationResult> result = co_await migrating;
    if (!result)
        co_return;

    reconcileRoots();
    // The extras follow the moved skills as this refresh shows them (see followMigratedSkills).
    QCoro::Task<bool> finishing = operation.finish(QStringLiteral("First-launch migration"), true);
    if (!co_await finishing)
        co_return;
    m_model.recordActivity(QStringLiteral("Migrated %1 skills into Vesk managed storage and "
                                          "linked %2 tool directories.")
                               .arg(result->migrated)
                               .arg(result->linked));
    m_model.setShowingFirstLaunchModal(false);
    m_model.setCompletedFirstLaunchOnboarding(true);
    m_model.updatePersistedState(&PersistedAppState::completedSkillDirectoryMigration, true);
}
