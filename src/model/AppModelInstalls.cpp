#include "model/AppModel.h"

#include "installs/FirstLaunchSkillMigrationService.h"
#include "installs/SkillDirectories.h"
#include "library/DesktopServices.h"
#include "library/VeskError.h"

#include <QPointer>
#include <QScopeGuard>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <variant>

void AppModel::setRepositoryBindings(const QList<RepositoryInstallBinding>& bindings) {
    publish(m_repositoryBindings, bindings, &AppModel::repositoryBindingsChanged);
}

void AppModel::setInstallingRepositorySkillID(const std::optional<QString>& id) {
    publish(m_installingRepositorySkillID, id, &AppModel::installingRepositorySkillIDChanged);
}

void AppModel::setRunningFirstLaunchMigration(bool running) {
    publish(m_isRunningFirstLaunchMigration, running,
            &AppModel::isRunningFirstLaunchMigrationChanged);
}

std::optional<RepositoryInstallBinding> AppModel::selectedRepositoryBinding() const {
    const std::optional<CatalogEntry> entry = catalogEntry(m_selectedEntryID);
    return entry ? entry->repositoryBinding.toOptional() : std::nullopt;
}

void AppModel::reconcileRepositoryInstalls() {}

// Installing from a GitHub source joins with the sources' own store; until then no catalog row
// has a repository skill, and the install stops as it does for such a row.
QCoro::Task<> AppModel::installSelectedRepositorySkill(QList<ToolKind>) {
    co_return;
}

// The skill directories.

QString AppModel::locationDescription(const QString& path) const {
    return ::locationDescription(path, m_roots);
}

QCoro::Task<> AppModel::addRoot() {
    const std::optional<QString> chosen = m_services.desktopServices->chooseDirectory(
        QStringLiteral("Choose a skill directory"), QStringLiteral("Upload"));
    if (!chosen)
        co_return;
    for (const SkillRoot& root : std::as_const(m_roots)) {
        if (root.path == *chosen) {
            setErrorMessage(QStringLiteral("That directory is already being tracked."));
            co_return;
        }
    }
    QList<SkillRoot> roots = m_roots;
    roots.append(manuallyAddedRoot(*chosen));
    setRoots(roots);
    co_await refresh(std::nullopt, true, false);
}

void AppModel::requestRemoveRoot(const SkillRoot& root) {
    const std::optional<LocalSkill> skill = selectedLocalSkill();
    const bool discardsEdits = skill && skill->rootID == root.id && hasUnsavedChanges();
    setPendingConfirmation(removeRootConfirmation(root, discardsEdits));
}

QCoro::Task<> AppModel::removeRoot(QUuid rootID) {
    setRoots(rootsAfterRemoving(m_roots, rootID));
    co_await refresh(std::nullopt, true, false);
}

QCoro::Task<> AppModel::runFirstLaunchMigration() {
    if (m_isRunningFirstLaunchMigration)
        co_return;
    setRunningFirstLaunchMigration(true);
    QPointer<AppModel> self(this);
    const TurnQueue::Turn turn = co_await m_refreshTurns.take();
    if (!turn)
        co_return;
    const auto endRunning = qScopeGuard([self] {
        if (self)
            self->setRunningFirstLaunchMigration(false);
    });

    // Moving a folder to another file system copies it: a worker thread does the moves.
    QFuture<std::variant<SkillMigrationResult, QString>> migrating =
        QtConcurrent::run([service = m_services.firstLaunchSkillMigrationService]()
                              -> std::variant<SkillMigrationResult, QString> {
            try {
                return service->migrateExistingSkills();
            } catch (const VeskError& error) {
                return error.message();
            }
        });
    co_await migrating;
    if (!self)
        co_return;
    const std::variant<SkillMigrationResult, QString> outcome = migrating.takeResult();
    if (const QString* failure = std::get_if<QString>(&outcome)) {
        setErrorMessage(*failure);
        co_return;
    }
    const SkillMigrationResult result = std::get<SkillMigrationResult>(outcome);

    reconcileRoots();
    co_await runRefreshSteps(QStringLiteral("First-launch migration"), true, false);
    if (!self)
        co_return;
    recordActivity(QStringLiteral("Migrated %1 skills into Vesk managed storage and linked %2 "
                                  "tool directories.")
                       .arg(result.migrated)
                       .arg(result.linked));
    setShowingFirstLaunchModal(false);
    persistState(true, true);
}
