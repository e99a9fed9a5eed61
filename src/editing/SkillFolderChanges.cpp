/*
 * Builds the checks and texts used before a skill's folder is deleted or renamed. skillsInside and
 * liesInsideAnotherSkill find nesting with the private holds test, and deleteSkillMessage turns
 * the nested names into the confirmation question. folderChangeRefusal rejects a target that is a
 * skill directory or the home folder, or that holds either, phrasing each refusal for deletion or
 * renaming through Wording. movedBackAfterFailedRelink undoes a rename whose links could not
 * follow it.
 */
#include "editing/SkillFolderChanges.h"

#include "library/FileHelpers.h"
#include "library/Rollback.h"
#include "library/VeskError.h"

#include <QDir>

#include <algorithm>

QString deleteSkillMessage(const CatalogEntry& entry, bool hasUnsavedChanges,
                           const std::optional<WorkspaceConfig>& workspace,
                           const QStringList& skillsInsideNames) {
    // Dereferenced without a check, so the entry must have a local skill.
    const LocalSkill& skill = *entry.localSkill;
    QString message = QStringLiteral("Delete ") + skill.name + QStringLiteral(" from disk?");
    // One nested name reads as "the skill" and several as "the skills" joined by commas. An empty
    // list adds nothing.
    if (skillsInsideNames.size() == 1)
        message += QStringLiteral(" It also deletes the skill inside it: ") +
                   skillsInsideNames.first() + u'.';
    else if (skillsInsideNames.size() > 1)
        message += QStringLiteral(" It also deletes the skills inside it: ") +
                   skillsInsideNames.join(QStringLiteral(", ")) + u'.';
    if (hasUnsavedChanges)
        message += QStringLiteral(" Unsaved editor changes will be discarded.");
    // A repository binding takes precedence over the managed-root note, so at most one symlink
    // sentence is added.
    if (entry.repositoryBinding) {
        message += QStringLiteral("\n\nThis removes the editable managed copy and every linked "
                                  "app-directory symlink. The GitHub source stays available to "
                                  "reinstall later.");
    } else if (skill.rootKind == SkillRootKind::veskManaged) {
        message += QStringLiteral("\n\nAny linked app-directory symlinks Vesk created for this "
                                  "skill will also be removed.");
    }
    if (entry.binding) {
        // Only a configured workspace with the hosted hub transport says "hosted workspace". No
        // workspace, or any other transport, says "workspace".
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

namespace {

// True when the skill `inner` lies below the folder of the skill `outer`.
bool holds(const LocalSkill& outer, const LocalSkill& inner) {
    // The added slash stops /a/b from holding /a/bc, and it means no folder holds itself, so a
    // skill never appears in its own skillsInside list. An outer skill that is not directory-based
    // holds nothing.
    return outer.isDirectoryBased && QDir::cleanPath(inner.containerPath)
                                         .startsWith(QDir::cleanPath(outer.containerPath) + u'/');
}

} // namespace

QList<LocalSkill> skillsInside(const LocalSkill& skill, const QList<LocalSkill>& skills) {
    QList<LocalSkill> inside;
    for (const LocalSkill& other : skills) {
        if (holds(skill, other))
            inside.append(other);
    }
    return inside;
}

bool liesInsideAnotherSkill(const LocalSkill& skill, const QList<LocalSkill>& skills) {
    return std::any_of(skills.cbegin(), skills.cend(),
                       [&](const LocalSkill& other) { return holds(other, skill); });
}

namespace {

struct Wording {
    QString starting; // "Deleting", at the start of a sentence
    QString within;   // "deleting", inside one
    QString effect;   // " would remove "
    QString outcome;  // " Nothing was deleted."
};

Wording wordingOf(FolderChange change) {
    if (change == FolderChange::deletion)
        return {QStringLiteral("Deleting "), QStringLiteral("deleting "),
                QStringLiteral(" would remove "), QStringLiteral(" Nothing was deleted.")};
    return {QStringLiteral("Renaming "), QStringLiteral("renaming "),
            QStringLiteral(" would move "), QStringLiteral(" Nothing was renamed.")};
}

} // namespace

std::optional<QString> folderChangeRefusal(FolderChange change, const LocalSkill& skill,
                                           const QList<SkillRoot>& roots, const QString& home) {
    const Wording words = wordingOf(change);
    // A command-file skill is judged by its document path and a folder skill by its folder. Both
    // sides of every comparison go through resolvedPath.
    const QString item =
        resolvedPath(skill.isDirectoryBased ? skill.containerPath : skill.documentPath);

    // The first match decides, in this order: the item is a root, is the home folder, holds the
    // home folder, holds a root. The equal cases return first, so the later containment checks
    // catch only strictly larger folders.
    for (const SkillRoot& root : roots) {
        if (resolvedPath(root.path) == item)
            return skill.name + QStringLiteral(" lies directly in the skill directory ") + item +
                   QStringLiteral(", so ") + words.within + QStringLiteral("it") + words.effect +
                   QStringLiteral("the whole directory.") + words.outcome;
    }
    const QString homeFolder = resolvedPath(home);
    if (homeFolder == item)
        return words.starting + skill.name + words.effect + QStringLiteral("your home folder ") +
               item + u'.' + words.outcome;
    if (isSameOrInside(homeFolder, item))
        return words.starting + skill.name + words.effect + item +
               QStringLiteral(", which holds your home folder.") + words.outcome;
    // Example: deleting a skill at ~/skills when ~/skills/agents is a root reads "Deleting X would
    // remove ~/skills, which holds the skill directory ~/skills/agents. Nothing was deleted." The
    // root is quoted as configured, not resolved.
    for (const SkillRoot& root : roots) {
        if (isSameOrInside(resolvedPath(root.path), item))
            return words.starting + skill.name + words.effect + item +
                   QStringLiteral(", which holds the skill directory ") + root.path + u'.' +
                   words.outcome;
    }
    return std::nullopt;
}

QString movedBackAfterFailedRelink(const QString& moved, const QString& original,
                                   const QString& relinkFailure) {
    // Equal paths mean the rename moved nothing, so only the relink failure is reported.
    if (moved == original)
        return relinkFailure;
    // The lambda captures by reference, which holds because undo runs the step before this
    // function returns. Its message is what undo adds when the move back fails.
    Rollback rollback;
    rollback.add(QStringLiteral("The skill could not be moved back to ") + original +
                     QStringLiteral(" and stays at ") + moved,
                 [&] { moveItem(moved, original); });
    return rollback.undo(relinkFailure);
}
