/*
 * Builds the questions the model asks before an action, and checks whether a confirmed row is
 * still the one the user saw. Each builder returns a PendingConfirmation with a fresh random id,
 * its title, message and button text, a destructive flag, and the action to run. Actions on the
 * selected row capture a ConfirmationTarget here, so that at confirmation isShownBy can test it
 * against the selection of that moment and confirmedSkillGoneMessage can explain a refusal.
 */
#include "model/PendingConfirmation.h"

ConfirmationTarget ConfirmationTarget::of(const CatalogEntry& entry) {
    // Captures the id and the path the row shows at this moment; a later move changes the path and
    // so stales the target.
    return {entry.id, entry.path()};
}

bool ConfirmationTarget::isShownBy(const std::optional<CatalogEntry>& selected) const {
    // Both the id and the path must match: a row that keeps its id but moves from /a/skill to
    // /b/skill no longer counts as shown, so the action is refused.
    return selected && selected->id == entryID && selected->path() == path;
}

QString confirmedSkillGoneMessage(const QString& done) {
    // With done as "deleted" this reads "...before it could be deleted. Nothing was changed."
    return QStringLiteral("The skill you confirmed was moved or removed before it could be ") +
           done + QStringLiteral(". Nothing was changed.");
}

PendingConfirmation discardDraftConfirmation(const QString& skillName,
                                             const std::optional<QString>& targetEntryID) {
    // The braces fill the fields in declaration order (id, title, message, confirmTitle,
    // isDestructive, action), so reordering the struct's fields would break every builder here.
    return {
        QUuid::createUuid(),
        QStringLiteral("Discard unsaved changes?"),
        QStringLiteral("Switching selections will discard the unsaved edits for ") + skillName +
            u'.',
        QStringLiteral("Discard Changes"),
        true,
        PendingConfirmation::DiscardDraftAndSelect{targetEntryID},
    };
}

PendingConfirmation renameConfirmation(const QString& skillName, const QString& newName,
                                       const QString& targetPath, const CatalogEntry& entry) {
    // Not destructive, since the draft is written first; newName travels with the action so the
    // rename uses the name behind the shown path.
    return {
        QUuid::createUuid(),
        QStringLiteral("Rename Skill Path"),
        QStringLiteral("Rename ") + skillName + QStringLiteral(" on disk to:\n") + targetPath +
            QStringLiteral("\n\nAny unsaved editor changes will be written first."),
        QStringLiteral("Rename Path"),
        false,
        PendingConfirmation::RenameSelectedSkill{ConfirmationTarget::of(entry), newName},
    };
}

PendingConfirmation deleteConfirmation(const QString& message, const CatalogEntry& entry) {
    return {
        QUuid::createUuid(),
        QStringLiteral("Delete Skill"),
        message,
        QStringLiteral("Delete Skill"),
        true,
        PendingConfirmation::DeleteSelectedSkill{ConfirmationTarget::of(entry)},
    };
}

PendingConfirmation removeRootConfirmation(const SkillRoot& root, bool discardsEdits) {
    QString message = QStringLiteral("Remove directory ") + root.name +
                      QStringLiteral(" from Vesk? Files on disk will stay untouched.");
    // Added only when the caller reports unsaved edits of a skill inside this root.
    if (discardsEdits)
        message += QStringLiteral(" Unsaved edits in the current selection will be discarded.");
    return {
        QUuid::createUuid(),
        QStringLiteral("Remove Directory"),
        message,
        QStringLiteral("Remove Directory"),
        true,
        PendingConfirmation::RemoveRoot{root},
    };
}

PendingConfirmation installRepositorySkillConfirmation(const QString& message,
                                                       const QList<ToolKind>& tools,
                                                       const CatalogEntry& entry) {
    return {
        QUuid::createUuid(),
        QStringLiteral("Install Skill Locally"),
        message,
        QStringLiteral("Install"),
        false,
        PendingConfirmation::InstallSelectedRepositorySkill{tools, ConfirmationTarget::of(entry)},
    };
}

PendingConfirmation publishSkillConfirmation(const QString& title, const QString& message,
                                             const QString& confirmTitle,
                                             const CatalogEntry& entry) {
    return {
        QUuid::createUuid(),
        title,
        message,
        confirmTitle,
        false,
        PendingConfirmation::PublishSelectedSkill{ConfirmationTarget::of(entry)},
    };
}

PendingConfirmation installWorkspaceSkillConfirmation(const QString& message,
                                                      const SkillRoot& destination,
                                                      const CatalogEntry& entry) {
    // The destination root is copied into the action, so later changes to the tracked roots do not
    // redirect the install.
    return {
        QUuid::createUuid(),
        QStringLiteral("Install Shared Skill"),
        message,
        QStringLiteral("Install"),
        false,
        PendingConfirmation::InstallSelectedWorkspaceSkill{destination,
                                                           ConfirmationTarget::of(entry)},
    };
}
