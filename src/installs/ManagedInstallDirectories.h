#pragma once

#include "library/CatalogEntry.h"
#include "library/Rollback.h"
#include "library/RootDiscoveryService.h"
#include "library/SkillModels.h"

#include <QCollator>
#include <QList>
#include <QString>

#include <optional>

// Which skill directories serve a tool as install directories, in which order, and how a
// missing one is made: the roots an install of a skill into the tools' directories uses.

// "Codex", "Claude", "Cursor", "Generic".
QString toolDisplayName(ToolKind tool);
// "Vesk Managed", "Codex Skills", "Claude Skills", "Claude Commands", "Cursor Skills",
// "Generic Directory".
QString rootKindDisplayName(SkillRootKind kind);

// The directory rule: the root's kind belongs to the tool (never the managed library or the
// legacy command folder), it is writable (enabled or not), and the user added it or it lies at
// the tool's default folder.
bool servesTool(const SkillRoot& root, ToolKind tool, const RootDiscoveryService& discovery);

// 0 for a writable root the user added, 1 for a writable auto-detected one, 2 for a read-only
// one.
int installRank(const SkillRoot& root);

// By install rank, then by path (or by name), ignoring case; stable.
void sortRootsByPath(QList<SkillRoot>& roots, const QCollator& collator);
void sortRootsByName(QList<SkillRoot>& roots, const QCollator& collator);

// The root that serves the tool first; none when no root serves it.
std::optional<SkillRoot> preferredInstallDirectory(const QList<SkillRoot>& roots, ToolKind tool,
                                                   const RootDiscoveryService& discovery,
                                                   const QCollator& collator);

// Every root that serves the entry's tool and is turned on, by name; empty without an entry.
QList<SkillRoot> installDestinations(const QList<SkillRoot>& roots,
                                     const std::optional<CatalogEntry>& entry,
                                     const RootDiscoveryService& discovery,
                                     const QCollator& collator);

// The folder the entry would be installed to in the root: the root's path and the entry's slug.
std::optional<QString> installDestinationPath(const std::optional<CatalogEntry>& entry,
                                              const SkillRoot& root);

// "Managed Directory" for a writable root the user added, "Detected Writable" for a writable
// auto-detected one, "Discover Only" for a read-only one.
QString directoryModeCaption(const SkillRoot& root);

// A new root the user owns for a tool's folder, its writability tested now.
SkillRoot managedInstallDirectory(const QString& folder, ToolKind tool);

// The install roots an install into the tools' directories uses, and what making them changed.
struct PreparedInstallDirectories {
    // Sorted by path.
    QList<SkillRoot> installRoots;
    // The new managed install directories, to be added to the roots once the install succeeds.
    QList<SkillRoot> addedRoots;
    // Removes the folders made for them while they are empty, should the install fail.
    Rollback undo;
};

// The install root of each tool: its preferred directory, or else its default folder (created
// when missing) as the root already registered there or as a new managed install directory.
// Generic without a directory gets none. All or nothing: on failure (a folder that cannot be
// made, or destinationAlreadyExists when the root at a default folder is read-only) the folders
// made are removed again and RepositoryInstallStoreError::undone is thrown.
PreparedInstallDirectories ensureManagedInstallDirectories(const QList<SkillRoot>& roots,
                                                           const QList<ToolKind>& tools,
                                                           const RootDiscoveryService& discovery,
                                                           const QCollator& collator);
