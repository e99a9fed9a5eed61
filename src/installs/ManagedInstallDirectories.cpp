/*
 * Picks, for each tool, the skill directory an install links into, and creates the tool's default
 * folder when no directory serves it. servesTool filters the roots, installRank and a collator
 * order them, and preferredInstallDirectory takes the first. installDestinations does the same for
 * one catalog entry but drops disabled roots and orders by name. ensureManagedInstallDirectories
 * records the folders it makes in a Rollback, so a VeskError along the way undoes them and is
 * rethrown as a single undone error.
 */
#include "installs/ManagedInstallDirectories.h"

#include "installs/RepositoryInstallStore.h"
#include "installs/SkillDirectories.h"
#include "library/FileHelpers.h"

#include <algorithm>

namespace {

// Stable: roots equal in rank and text keep their order.
void sortRoots(QList<SkillRoot>& roots, const QCollator& collator, QString SkillRoot::*text) {
    // Rank decides first, whatever the text: a root the user added comes before a detected one,
    // and writable before read-only. Ties fall to the collator on the chosen member.
    std::stable_sort(roots.begin(), roots.end(), [&](const SkillRoot& a, const SkillRoot& b) {
        const int rankA = installRank(a);
        const int rankB = installRank(b);
        if (rankA != rankB)
            return rankA < rankB;
        return collator.compare(a.*text, b.*text) < 0;
    });
}

// Keeps the list order; callers sort the result afterwards.
QList<SkillRoot> rootsServing(const QList<SkillRoot>& roots, ToolKind tool,
                              const RootDiscoveryService& discovery) {
    QList<SkillRoot> serving;
    std::copy_if(roots.cbegin(), roots.cend(), std::back_inserter(serving),
                 [&](const SkillRoot& root) { return servesTool(root, tool, discovery); });
    return serving;
}

} // namespace

QString toolDisplayName(ToolKind tool) {
    switch (tool) {
    case ToolKind::codex:
        return QStringLiteral("Codex");
    case ToolKind::claude:
        return QStringLiteral("Claude");
    case ToolKind::cursor:
        return QStringLiteral("Cursor");
    case ToolKind::generic:
        break;
    }
    // Generic, and any value outside the listed cases, falls through to this name.
    return QStringLiteral("Generic");
}

QString rootKindDisplayName(SkillRootKind kind) {
    switch (kind) {
    case SkillRootKind::veskManaged:
        return QStringLiteral("Vesk Managed");
    case SkillRootKind::codexSkills:
        return QStringLiteral("Codex Skills");
    case SkillRootKind::claudeSkills:
        return QStringLiteral("Claude Skills");
    case SkillRootKind::claudeCommands:
        return QStringLiteral("Claude Commands");
    case SkillRootKind::cursorSkills:
        return QStringLiteral("Cursor Skills");
    case SkillRootKind::generic:
        break;
    }
    return QStringLiteral("Generic Directory");
}

bool servesTool(const SkillRoot& root, ToolKind tool, const RootDiscoveryService& discovery) {
    // The managed library and command roots never serve, nor does a root of another tool or a
    // read-only one. Whether the root is enabled is not checked here.
    if (root.kind == SkillRootKind::veskManaged || root.kind == SkillRootKind::claudeCommands ||
        toolOf(root.kind) != tool || !root.isWritable)
        return false;
    // A root the user added serves wherever it lies. A detected root serves only at the tool's
    // default folder, compared after both paths are standardized, and not at all when the tool has
    // no default folder.
    if (!root.isAutoDetected)
        return true;
    const std::optional<QString> defaultFolder = discovery.defaultRootPath(tool);
    return defaultFolder && standardizedPath(root.path) == standardizedPath(*defaultFolder);
}

int installRank(const SkillRoot& root) {
    // Read-only outranks everything else, so a read-only root the user added still ranks 2.
    if (!root.isWritable)
        return 2;
    return root.isAutoDetected ? 1 : 0;
}

void sortRootsByPath(QList<SkillRoot>& roots, const QCollator& collator) {
    sortRoots(roots, collator, &SkillRoot::path);
}

void sortRootsByName(QList<SkillRoot>& roots, const QCollator& collator) {
    sortRoots(roots, collator, &SkillRoot::name);
}

std::optional<SkillRoot> preferredInstallDirectory(const QList<SkillRoot>& roots, ToolKind tool,
                                                   const RootDiscoveryService& discovery,
                                                   const QCollator& collator) {
    // Every serving root is writable, so only ranks 0 and 1 occur here. A user-added root beats a
    // detected one, and then the collator order on path decides.
    QList<SkillRoot> serving = rootsServing(roots, tool, discovery);
    sortRootsByPath(serving, collator);
    if (serving.isEmpty())
        return std::nullopt;
    return serving.constFirst();
}

QList<SkillRoot> installDestinations(const QList<SkillRoot>& roots,
                                     const std::optional<CatalogEntry>& entry,
                                     const RootDiscoveryService& discovery,
                                     const QCollator& collator) {
    if (!entry)
        return {};
    // A copy put in a root that is turned off would never be scanned, and be installed again.
    QList<SkillRoot> serving = rootsServing(roots, entry->tool(), discovery);
    serving.removeIf([](const SkillRoot& root) { return !root.enabled; });
    sortRootsByName(serving, collator);
    return serving;
}

std::optional<QString> installDestinationPath(const std::optional<CatalogEntry>& entry,
                                              const SkillRoot& root) {
    if (!entry)
        return std::nullopt;
    return childPath(root.path, entry->slug());
}

QString directoryModeCaption(const SkillRoot& root) {
    if (!root.isWritable)
        return QStringLiteral("Discover Only");
    return root.isAutoDetected ? QStringLiteral("Detected Writable")
                               : QStringLiteral("Managed Directory");
}

SkillRoot managedInstallDirectory(const QString& folder, ToolKind tool) {
    // manuallyAddedRoot supplies the root; only its kind, the tool's standard one, and its note
    // are set here.
    SkillRoot root = manuallyAddedRoot(folder);
    root.kind = standardRootKind(tool);
    root.note = QStringLiteral("Managed install directory for ") + toolDisplayName(tool);
    return root;
}

PreparedInstallDirectories ensureManagedInstallDirectories(const QList<SkillRoot>& roots,
                                                           const QList<ToolKind>& tools,
                                                           const RootDiscoveryService& discovery,
                                                           const QCollator& collator) {
    PreparedInstallDirectories prepared;
    try {
        // Tools are handled in the given order. A tool with no preferred root and no default
        // folder is skipped and gets no install root.
        for (ToolKind tool : tools) {
            if (const std::optional<SkillRoot> preferred =
                    preferredInstallDirectory(roots, tool, discovery, collator)) {
                prepared.installRoots.append(*preferred);
                continue;
            }
            const std::optional<QString> folder = discovery.defaultRootPath(tool);
            if (!folder)
                continue;
            // The folder is ensured before the roots are searched, with the undo passed along, so
            // a later throw for this tool or any other can remove it.
            ensureDirectoryExists(*folder, prepared.undo);
            // Matched by the path text as stored, as a root the user adds is.
            const auto registered =
                std::find_if(roots.cbegin(), roots.cend(),
                             [&](const SkillRoot& root) { return root.path == *folder; });
            // When no root has that exact path, a new managed root is added and used. A registered
            // writable root is reused as it is, enabled or not. A registered read-only one cannot
            // take the install, so the whole preparation fails.
            if (registered == roots.cend()) {
                prepared.addedRoots.append(managedInstallDirectory(*folder, tool));
                prepared.installRoots.append(prepared.addedRoots.constLast());
            } else if (registered->isWritable) {
                prepared.installRoots.append(*registered);
            } else {
                throw RepositoryInstallStoreError::destinationAlreadyExists(registered->path);
            }
        }
    } catch (const VeskError& error) {
        // Any VeskError, including the destinationAlreadyExists above, rolls back the folders made
        // so far and is rethrown as undone with its message. Other exception types pass through
        // without the undo being run.
        throw RepositoryInstallStoreError::undone(undoneInstall(prepared.undo, error.message()));
    }
    // Sorting happens after all tools are handled, so the result is ordered by rank and path, not
    // by tool order.
    sortRootsByPath(prepared.installRoots, collator);
    return prepared;
}
