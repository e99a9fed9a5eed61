#pragma once

#include "library/Clock.h"
#include "library/StorageLocations.h"

#include <QCollator>
#include <QString>

#include <memory>

class DesktopServices;
class FirstLaunchSkillMigrationService;
class GitRepositoryStore;
class RepositoryInstallStore;
class RootDiscoveryService;
class SkillFileService;
class SkillScanner;
class WorkspaceStore;
struct PersistedAppState;
struct SkillFeatureState;
template <typename Record> class StoredStateFile;
using AppStateStore = StoredStateFile<PersistedAppState>;
using SkillFeatureStore = StoredStateFile<SkillFeatureState>;

// The long-lived services the model calls for the whole run. Every one must be present, except
// the install store: the model makes that one over the discovered home folder when none is
// given.
struct AppModelServices {
    std::shared_ptr<AppStateStore> stateStore;
    std::shared_ptr<RootDiscoveryService> rootDiscovery;
    std::shared_ptr<SkillScanner> scanner;
    std::shared_ptr<SkillFileService> skillFileService;
    std::shared_ptr<SkillFeatureStore> skillFeatureStore;
    std::shared_ptr<FirstLaunchSkillMigrationService> firstLaunchSkillMigrationService;
    std::shared_ptr<RepositoryInstallStore> repositoryInstallStore;
    // Clones, fetches and scans the GitHub sources' checkouts.
    std::shared_ptr<GitRepositoryStore> gitRepositoryStore;
    // Reads and writes the chosen workspace; used only while the collaboration surface shows.
    std::shared_ptr<WorkspaceStore> workspaceStore;
    // Reveals folders, opens addresses and asks for folders; the views supply it.
    std::shared_ptr<DesktopServices> desktopServices;
    // The application's storage folders, which no skill directory may touch.
    StorageDirectories storageFolders;
};

// The services of one run over a home folder and the application's storage folders (the state
// files and the GitHub checkouts live in `folders.current`, former state files in
// `folders.legacy`). `collator` orders discovered folders and scanned skills by name.
AppModelServices makeAppModelServices(const QString& home, const StorageDirectories& folders,
                                      std::shared_ptr<const Clock> clock, const QCollator& collator,
                                      std::shared_ptr<DesktopServices> desktopServices);
