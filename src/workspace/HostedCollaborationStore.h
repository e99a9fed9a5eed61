#pragma once

#include "library/Clock.h"
#include "library/HostedCollaborationModels.h"
#include "library/LocaleCollation.h"
#include "library/WorkspaceModels.h"
#include "workspace/WorkspaceStore.h"

#include <QCollator>
#include <QString>

#include <memory>
#include <optional>

// Keeps the directory of a hosted hub: a local folder whose "workspaces" folder holds one
// workspace folder per hosted workspace, listed with a summary row each in the hub manifest at
// the hub's root. It reads and writes local files only.
//
// The hub may lie in storage that others write to, so no link in it is read or followed, and
// the manifest is replaced atomically. A manifest that cannot be read is never replaced.
// Dates are kept in whole seconds, as the manifest stores them, so an unchanged hub compares
// equal to its stored manifest and is not written again.
//
// Not safe to call from two threads at once; one call at a time on any thread is fine.
class HostedCollaborationStore {
public:
    // Without a default hub, a runtime state that names no hub uses the application's
    // "HostedCollaboration" folder.
    explicit HostedCollaborationStore(
        std::shared_ptr<WorkspaceStore> workspaceStore,
        std::optional<QString> defaultHubRootURL = std::nullopt,
        std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>(),
        QCollator collator = localeCollator());

    // The runtime state's hub path when it is not blank, else the default hub. Throws
    // FileSystemError when the application's folder for it cannot be made.
    QString hubRootURL(const HostedCollaborationRuntimeState& runtime) const;

    // Makes the hub and its "workspaces" folder when missing, and returns the stored manifest,
    // or a new empty one that it writes first. Throws FileSystemError or JsonDecodeError.
    HostedWorkspaceDirectoryManifest
    loadOrCreateManifest(const HostedCollaborationRuntimeState& runtime,
                         const HostedCollaborationPlan& plan);

    // The hub row of the workspace at the config's path; `previous` supplies only the summary.
    // Never fails: what cannot be read counts as absent.
    HostedWorkspaceDirectoryEntry
    directoryEntry(const WorkspaceConfig& workspace,
                   const std::optional<HostedWorkspaceDirectoryEntry>& previous);

    // Rebuilds every row from the hub's workspace folders and writes the manifest when it
    // changed. Throws FileSystemError or JsonDecodeError.
    HostedWorkspaceDirectoryManifest
    refreshHubDirectory(const HostedCollaborationRuntimeState& runtime,
                        const HostedCollaborationPlan& plan);

    // The hub's stored manifest, read without making or writing anything in the hub; none when
    // the hub cannot be found or its manifest is missing or unreadable. Finding the default hub
    // still makes its empty folder.
    std::optional<HostedWorkspaceDirectoryManifest>
    readExistingManifest(const HostedCollaborationRuntimeState& runtime) const;

private:
    HostedWorkspaceDirectoryManifest loadOrCreateManifestIn(const QString& hub,
                                                            const HostedCollaborationPlan& plan);
    QList<HostedWorkspaceDirectoryEntry>
    buildRows(const QString& hub, const QList<HostedWorkspaceDirectoryEntry>& currentRows);

    std::shared_ptr<WorkspaceStore> m_workspaceStore;
    std::optional<QString> m_defaultHubRootURL;
    std::shared_ptr<const Clock> m_clock;
    QCollator m_collator;
};
