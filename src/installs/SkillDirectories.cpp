/*
 * Helpers that work on the list of skill roots: the label a path is shown under, the roots that
 * managed skills are linked into, a new root for a folder the user picked, the reason a folder is
 * refused, and the lists left once a root is removed. Each function takes its inputs by value or
 * const reference and returns a new value, so callers store the result themselves. Paths are
 * matched as standardized paths when roots are compared with each other, and as resolved paths
 * when refusing.
 */
#include "installs/SkillDirectories.h"

#include "library/FileHelpers.h"
#include "library/StorageLocations.h"

#include <QFileInfo>

#include <algorithm>

// Both Claude kinds share one label. The generic kind breaks out of the switch, so it falls
// through to "Generic Directory".
QString locationLabel(SkillRootKind kind) {
    switch (kind) {
    case SkillRootKind::veskManaged:
        return QStringLiteral("Vesk Managed");
    case SkillRootKind::codexSkills:
        return QStringLiteral("Codex");
    case SkillRootKind::claudeSkills:
    case SkillRootKind::claudeCommands:
        return QStringLiteral("Claude");
    case SkillRootKind::cursorSkills:
        return QStringLiteral("Cursor");
    case SkillRootKind::generic:
        break;
    }
    return QStringLiteral("Generic Directory");
}

// The first match in list order wins, so for nested roots /a and /a/b the path /a/b/x takes /a's
// label when /a comes first. Appending '/' keeps /a from matching /ab.
QString locationDescription(const QString& path, const QList<SkillRoot>& roots) {
    for (const SkillRoot& root : roots) {
        const QString folder = standardizedPath(root.path);
        if (path == folder || path.startsWith(folder + u'/'))
            return locationLabel(root.kind) + QStringLiteral(": ") + path;
    }
    return path;
}

QList<SkillRoot> managedSkillLinkRoots(const QList<SkillRoot>& roots,
                                       const RootDiscoveryService& discovery) {
    QList<SkillRoot> result;
    for (const SkillRoot& root : roots) {
        // Generic directories have no default place, and the legacy command folder is not
        // the default place of Claude's skills.
        const std::optional<QString> defaultPath = discovery.defaultRootPath(toolOf(root.kind));
        // A user-added root is always kept. An auto-detected one is kept only at its tool's
        // default path, so one whose tool gives no default is dropped.
        if (!root.isAutoDetected ||
            (defaultPath && standardizedPath(root.path) == standardizedPath(*defaultPath)))
            result.append(root);
    }
    return result;
}

// The id is new on every call, so adding the same folder twice gives two roots with different ids.
// The note is set only when the inferred kind is generic.
SkillRoot manuallyAddedRoot(const QString& path) {
    SkillRoot root;
    root.id = QUuid::createUuid();
    root.name = lastPathComponent(path);
    root.path = path;
    root.kind = RootDiscoveryService::inferredKind(path);
    root.isAutoDetected = false;
    root.isWritable = QFileInfo(path).isWritable();
    root.enabled = true;
    if (root.kind == SkillRootKind::generic)
        root.note = QStringLiteral("Manually added");
    return root;
}

std::optional<QString> skillDirectoryRefusal(const QString& folder, const QString& home,
                                             const QStringList& dataFolders) {
    // Builds, for example, "That folder holds your home folder, so it cannot be added as a skill
    // directory."
    const auto refusal = [](const QString& relation, const QString& reserved) {
        return QStringLiteral("That folder ") + relation + u' ' + reserved +
               QStringLiteral(", so it cannot be added as a skill directory.");
    };
    const QString chosen = resolvedPath(folder);
    const QString homeFolder = resolvedPath(home);
    // Equality is checked before containment, so the home folder itself reads "is" rather than
    // "holds".
    if (chosen == homeFolder)
        return refusal(QStringLiteral("is"), QStringLiteral("your home folder"));
    if (isSameOrInside(homeFolder, chosen))
        return refusal(QStringLiteral("holds"), QStringLiteral("your home folder"));

    const QList<std::pair<QString, QStringList>> ownFolders{
        {QStringLiteral("Vesk's data folder"), dataFolders},
        {QStringLiteral("Vesk's managed skill library"),
         {currentManagedLibraryDirectory(home), legacyManagedLibraryDirectory(home)}},
    };
    // Data folders are checked before the two library paths, and for each path the order is equal,
    // inside, holds; the first check that matches decides the message.
    for (const auto& [name, paths] : ownFolders) {
        for (const QString& path : paths) {
            const QString reserved = resolvedPath(path);
            if (chosen == reserved)
                return refusal(QStringLiteral("is"), name);
            if (isSameOrInside(chosen, reserved))
                return refusal(QStringLiteral("is inside"), name);
            if (isSameOrInside(reserved, chosen))
                return refusal(QStringLiteral("holds"), name);
        }
    }
    return std::nullopt;
}

// An unknown id returns every root unchanged. The matching auto-detected root keeps its place in
// the list and only has enabled cleared.
QList<SkillRoot> rootsAfterRemoving(const QList<SkillRoot>& roots, const QUuid& rootID) {
    QList<SkillRoot> result;
    for (SkillRoot root : roots) {
        if (root.id != rootID) {
            result.append(root);
        } else if (root.isAutoDetected) {
            root.enabled = false;
            result.append(root);
        }
    }
    return result;
}

QStringList removedLinkFoldersAfterRemoving(const QList<SkillRoot>& roots, const QUuid& rootID,
                                            const QStringList& recorded) {
    // Recorded entries are kept exactly as given. Only the removed root's standardized path is
    // appended, and only when no recorded entry standardizes to the same path, so removing the
    // same root twice adds it once.
    QStringList result = recorded;
    for (const SkillRoot& root : roots) {
        // An auto-detected root stays listed, and the library and the legacy command folder
        // take no links.
        if (root.id != rootID || root.isAutoDetected || root.kind == SkillRootKind::veskManaged ||
            root.kind == SkillRootKind::claudeCommands)
            continue;
        const QString folder = standardizedPath(root.path);
        if (std::none_of(result.cbegin(), result.cend(),
                         [&](const QString& path) { return standardizedPath(path) == folder; }))
            result.append(folder);
    }
    return result;
}
