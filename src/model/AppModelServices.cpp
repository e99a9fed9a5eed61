/*
 * This code builds the long-lived services for one run. Each service is made once as a shared
 * pointer from the home folder, the storage folders, the clock and the collator, and the whole set
 * is returned by value for the model to keep. The state store and the feature store each get a
 * path in the current folder and a path with the same file name in the legacy folder. The scanner
 * reads on a dedicated pool that Q_GLOBAL_STATIC creates on first use.
 */
#include "model/AppModelServices.h"

#include "editing/SkillFeatureStore.h"
#include "installs/FirstLaunchSkillMigrationService.h"
#include "installs/GitCommandRunner.h"
#include "installs/GitRepositoryStore.h"
#include "installs/RepositoryInstallStore.h"
#include "library/AppStateStore.h"
#include "library/FileHelpers.h"
#include "library/RootDiscoveryService.h"
#include "library/SkillFileService.h"
#include "library/SkillScanner.h"
#include "library/WorkspaceFiles.h"
#include "workspace/WorkspaceStore.h"

#include <QThreadPool>

namespace {

// The scan fans its reads out over a pool of its own. Qt paints some things, a progress bar
// among them, on the global pool and waits for them there, so reads queued on that pool held up
// the window's painting until they were done.
Q_GLOBAL_STATIC(QThreadPool, skillReaderThreads)

} // namespace

AppModelServices makeAppModelServices(const QString& home, const StorageDirectories& folders,
                                      std::shared_ptr<const Clock> clock, const QCollator& collator,
                                      std::shared_ptr<DesktopServices> desktopServices) {
    // Each file name is joined to both the current folder and the legacy folder, so both locations
    // use the same name.
    const QString state = QStringLiteral("state.json");
    const QString features = QStringLiteral("skill-features.json");
    AppModelServices services;
    // The clock is shared by this store, the feature store, the install store, the git store and
    // the workspace store.
    services.stateStore = std::make_shared<AppStateStore>(childPath(folders.current, state),
                                                          childPath(folders.legacy, state), clock);
    services.rootDiscovery = std::make_shared<RootDiscoveryService>(home, collator);
    services.scanner = std::make_shared<SkillScanner>(home, collator, skillReaderThreads());
    services.skillFileService = std::make_shared<SkillFileService>();
    services.skillFeatureStore = std::make_shared<SkillFeatureStore>(
        childPath(folders.current, features), childPath(folders.legacy, features), clock);
    services.firstLaunchSkillMigrationService =
        std::make_shared<FirstLaunchSkillMigrationService>(home);
    services.repositoryInstallStore =
        std::make_shared<RepositoryInstallStore>(home, clock, collator);
    // The git store gets its own command runner. Its checkouts live in a GitRepositories folder
    // under folders.current.
    services.gitRepositoryStore = std::make_shared<GitRepositoryStore>(
        std::make_shared<GitCommandRunner>(), home,
        childPath(folders.current, QStringLiteral("GitRepositories")), clock, collator);
    // The workspace store keeps the local member profile in folders.current and is given the
    // current user's info.
    services.workspaceStore =
        std::make_shared<WorkspaceStore>(childPath(folders.current, kLocalMemberProfileFileName),
                                         clock, UserInfo::current(), collator);
    // The parameter was taken by value, so moving it here leaves the caller's pointer untouched.
    services.desktopServices = std::move(desktopServices);
    // The folders are stored as given, so later checks can compare skill directories against them.
    services.storageFolders = folders;
    return services;
}
