/*
 * Builds the confirmation and completion texts for installing a skill from a GitHub source into
 * the Codex, Claude and Cursor directories. Each tool follows the rule of
 * ensureManagedInstallDirectories: its preferred root, else its default folder marked as created
 * if needed, else no line. The confirmation names the tools that lack a preferred root. The
 * completion names a tool only when its root's link path is among the binding's linked paths.
 */
#include "installs/RepositoryInstallPlan.h"

#include "installs/ManagedInstallDirectories.h"
#include "library/FileHelpers.h"
#include "library/StorageLocations.h"

namespace {

const QString kCreateIfNeeded = QStringLiteral(" (create directory if needed)");

// With Claude and Cursor missing, the sentence reads "the standard directories for Claude,
// Cursor"; a single tool takes "directory".
QString planSentence(const QList<ToolKind>& missingTools) {
    if (missingTools.isEmpty())
        return QStringLiteral("Vesk will create one editable local copy in its managed "
                              "directory, then link each app directory to it.");
    QStringList names;
    for (ToolKind tool : missingTools)
        names.append(toolDisplayName(tool));
    return QStringLiteral("Vesk will create the standard ") +
           (missingTools.size() == 1 ? QStringLiteral("directory")
                                     : QStringLiteral("directories")) +
           QStringLiteral(" for ") + names.join(QStringLiteral(", ")) +
           QStringLiteral(" if needed, then create one editable local copy in its managed "
                          "directory and link each app directory to it.");
}

} // namespace

QList<ToolKind> repositoryInstallTools() {
    // This order sets the order of the planned link lines and of the missing tool names.
    return {ToolKind::codex, ToolKind::claude, ToolKind::cursor};
}

std::optional<QString> plannedLinkLine(ToolKind tool, const GitRepositorySkill& skill,
                                       const QList<SkillRoot>& roots,
                                       const RootDiscoveryService& discovery,
                                       const QCollator& collator) {
    const QString prefix = QStringLiteral("- ") + toolDisplayName(tool) + QStringLiteral(" link: ");
    if (const std::optional<SkillRoot> preferred =
            preferredInstallDirectory(roots, tool, discovery, collator))
        return prefix + childPath(preferred->path, skill.slug);
    // Without a serving root, the default folder is shown with the create note; a tool with
    // neither is left out.
    if (const std::optional<QString> folder = discovery.defaultRootPath(tool))
        return prefix + childPath(*folder, skill.slug) + kCreateIfNeeded;
    return std::nullopt;
}

QStringList plannedInstallLines(const GitRepositorySkill& skill, const QList<ToolKind>& tools,
                                const QList<SkillRoot>& roots,
                                const RootDiscoveryService& discovery, const QCollator& collator) {
    // The editable copy always comes first and always carries the create note, whether or not the
    // library folder exists yet.
    QStringList lines{QStringLiteral("- Editable copy: ") +
                      childPath(managedLibraryDirectory(discovery.homeDirectoryURL()), skill.slug) +
                      kCreateIfNeeded};
    for (ToolKind tool : tools) {
        if (const std::optional<QString> line =
                plannedLinkLine(tool, skill, roots, discovery, collator))
            lines.append(*line);
    }
    return lines;
}

QString repositoryInstallMessage(const GitRepositorySkill& skill, const QList<SkillRoot>& roots,
                                 const RootDiscoveryService& discovery, const QCollator& collator) {
    const QList<ToolKind> tools = repositoryInstallTools();
    QList<ToolKind> missing;
    for (ToolKind tool : tools) {
        // A tool counts as missing when no root serves it, even if its default folder is already
        // on disk; that is why the sentence says "if needed".
        if (!preferredInstallDirectory(roots, tool, discovery, collator))
            missing.append(tool);
    }
    return QStringLiteral("Install ") + skill.name +
           QStringLiteral(" for your local Codex, Claude, and Cursor skill directories?\n\n") +
           planSentence(missing) + QStringLiteral("\n\nPlanned destinations:\n") +
           plannedInstallLines(skill, tools, roots, discovery, collator).join(u'\n');
}

QString repositoryInstalledMessage(const GitRepositorySkill& skill,
                                   const QList<SkillRoot>& installRoots,
                                   const RepositoryInstallBinding& installed) {
    // A disabled or read-only install root takes no link, so it is not named.
    const QString linkName = lastPathComponent(installed.localPath);
    QStringList names;
    for (const SkillRoot& root : installRoots) {
        // The link name is the copy's folder name, and each candidate path is standardized before
        // the lookup, so a tool is named only when linkedPaths holds the standardized form.
        if (installed.linkedPaths.contains(standardizedPath(childPath(root.path, linkName))))
            names.append(toolDisplayName(toolOf(root.kind)));
    }
    // With no matching root the list is empty, and the text ends right after "across ".
    return QStringLiteral("Installed ") + skill.name + QStringLiteral(" across ") +
           names.join(QStringLiteral(", "));
}
