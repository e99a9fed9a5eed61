/*
 * Builds the question shown before a local skill is deleted, and decides whether the deletion must
 * be refused. deleteSkillMessage puts together sentences based on the entry's repository binding,
 * its root kind and its workspace binding. deletionRefusal compares the skill's resolved folder or
 * file with the resolved skill roots and the home folder. Both functions only return text; neither
 * removes anything.
 */
#include "editing/SkillDeletion.h"

#include "library/FileHelpers.h"

QString deleteSkillMessage(const CatalogEntry& entry, bool hasUnsavedChanges,
                           const std::optional<WorkspaceConfig>& workspace) {
    // Dereferenced without a check, so the caller must pass an entry whose localSkill is set.
    const LocalSkill& skill = *entry.localSkill;
    QString message = QStringLiteral("Delete ") + skill.name + QStringLiteral(" from disk?");
    if (hasUnsavedChanges)
        message += QStringLiteral(" Unsaved editor changes will be discarded.");
    // A repository binding takes precedence over the managed-root note, so at most one of these
    // two paragraphs is added.
    if (entry.repositoryBinding) {
        message += QStringLiteral("\n\nThis removes the editable managed copy and every linked "
                                  "app-directory symlink. The GitHub source stays available to "
                                  "reinstall later.");
    } else if (skill.rootKind == SkillRootKind::veskManaged) {
        message += QStringLiteral("\n\nAny linked app-directory symlinks Vesk created for this "
                                  "skill will also be removed.");
    }
    if (entry.binding) {
        // Only a hosted hub transport changes the wording; a missing workspace config reads as
        // plain "workspace".
        const QString place = workspace && workspace->transport == WorkspaceTransportKind::hostedHub
                                  ? QStringLiteral("hosted workspace")
                                  : QStringLiteral("workspace");
        if (entry.binding->installedFromWorkspace)
            message +=
                QStringLiteral("\n\nThis only deletes the local installed copy. The shared ") +
                place + QStringLiteral(" version stays available to reinstall.");
        else
            message += QStringLiteral("\n\nThis only deletes the local copy. The published ") +
                       place + QStringLiteral(" version is not removed.");
    }
    return message;
}

std::optional<QString> deletionRefusal(const LocalSkill& skill, const QList<SkillRoot>& roots,
                                       const QString& home) {
    // A directory-based skill is judged by its container folder, any other by its document file.
    // Links are resolved, so a path that is a link is compared by where it leads.
    const QString item =
        resolvedPath(skill.isDirectoryBased ? skill.containerPath : skill.documentPath);
    const QString nothingDeleted = QStringLiteral(" Nothing was deleted.");
    // An exact match with a root is checked first, so it gets its own message before the broader
    // containment checks.
    for (const SkillRoot& root : roots) {
        if (resolvedPath(root.path) == item)
            return skill.name + QStringLiteral(" lies directly in the skill directory ") + item +
                   QStringLiteral(", so deleting it would remove the whole directory.") +
                   nothingDeleted;
    }
    const QString homeFolder = resolvedPath(home);
    if (homeFolder == item)
        return QStringLiteral("Deleting ") + skill.name +
               QStringLiteral(" would remove your home folder ") + item + u'.' + nothingDeleted;
    // The equal case returned above, so this covers an item that holds the home folder. For
    // example, an item of /Users with a home of /Users/a is refused here.
    if (isSameOrInside(homeFolder, item))
        return QStringLiteral("Deleting ") + skill.name + QStringLiteral(" would remove ") + item +
               QStringLiteral(", which holds your home folder.") + nothingDeleted;
    // The comparison uses the resolved root, but the message shows the root's path as it is
    // stored.
    for (const SkillRoot& root : roots) {
        if (isSameOrInside(resolvedPath(root.path), item))
            return QStringLiteral("Deleting ") + skill.name + QStringLiteral(" would remove ") +
                   item + QStringLiteral(", which holds the skill directory ") + root.path + u'.' +
                   nothingDeleted;
    }
    return std::nullopt;
}
