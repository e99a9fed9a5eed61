#pragma once

#include "library/CatalogEntry.h"
#include "library/SkillModels.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

// The selected catalog row an action was asked about, as the user saw it: its id and the path
// it showed. Confirming runs the action only while that row is still selected and shows the
// same path; the action then works on that row, wherever the selection goes while it waits.
struct ConfirmationTarget {
    QString entryID;
    QString path;

    bool operator==(const ConfirmationTarget&) const = default;

    static ConfirmationTarget of(const CatalogEntry& entry);
    // False when no row is selected, or the selected row is another or shows another path.
    bool isShownBy(const std::optional<CatalogEntry>& selected) const;
};

// Why a confirmed action did nothing: by the time it ran, its row was gone or showed another
// path. `done` is what the action would have done to the skill ("deleted").
QString confirmedSkillGoneMessage(const QString& done);

// An action that waits for the user's confirmation. The actions on the selected row carry
// the row they were asked about; the carried roots and tool list are copies taken when the
// confirmation was made.
struct PendingConfirmation {
    struct DiscardDraftAndSelect {
        std::optional<QString> entryID;
        bool operator==(const DiscardDraftAndSelect&) const = default;
    };
    struct InstallSelectedRepositorySkill {
        QList<ToolKind> tools;
        ConfirmationTarget target;
        bool operator==(const InstallSelectedRepositorySkill&) const = default;
    };
    struct InstallSelectedWorkspaceSkill {
        SkillRoot destination;
        ConfirmationTarget target;
        bool operator==(const InstallSelectedWorkspaceSkill&) const = default;
    };
    struct RemoveRoot {
        SkillRoot root;
        bool operator==(const RemoveRoot&) const = default;
    };
    struct ClearWorkspace {
        bool operator==(const ClearWorkspace&) const = default;
    };
    struct DeleteSelectedSkill {
        ConfirmationTarget target;
        bool operator==(const DeleteSelectedSkill&) const = default;
    };
    struct PublishSelectedSkill {
        ConfirmationTarget target;
        bool operator==(const PublishSelectedSkill&) const = default;
    };
    struct RenameSelectedSkill {
        ConfirmationTarget target;
        // The name the draft held when the user asked, which gave the path the question showed.
        QString newName;
        bool operator==(const RenameSelectedSkill&) const = default;
    };
    using Action = std::variant<DiscardDraftAndSelect, InstallSelectedRepositorySkill,
                                InstallSelectedWorkspaceSkill, RemoveRoot, ClearWorkspace,
                                DeleteSelectedSkill, PublishSelectedSkill, RenameSelectedSkill>;

    QUuid id;
    QString title;
    QString message;
    QString confirmTitle;
    bool isDestructive = false;
    Action action;

    bool operator==(const PendingConfirmation&) const = default;
};

// The question asked before a selection change throws away unsaved edits of `skillName`;
// confirming selects `targetEntryID` (none clears the selection).
PendingConfirmation discardDraftConfirmation(const QString& skillName,
                                             const std::optional<QString>& targetEntryID);

// Moving the selected skill, named `skillName`, to `targetPath`, the place `newName` gives it.
PendingConfirmation renameConfirmation(const QString& skillName, const QString& newName,
                                       const QString& targetPath, const CatalogEntry& entry);

// Deleting the selected entry's local skill; `message` tells what goes with it.
PendingConfirmation deleteConfirmation(const QString& message, const CatalogEntry& entry);

// Removing the root from the tracked directories; `discardsEdits` when the editor holds unsaved
// edits of a skill in it.
PendingConfirmation removeRootConfirmation(const SkillRoot& root, bool discardsEdits);

// Installing the selected entry's repository skill for the tools; `message` tells what is made
// and where.
PendingConfirmation installRepositorySkillConfirmation(const QString& message,
                                                       const QList<ToolKind>& tools,
                                                       const CatalogEntry& entry);

// Publishing the selected entry's local skill into the workspace.
PendingConfirmation publishSkillConfirmation(const QString& title, const QString& message,
                                             const QString& confirmTitle,
                                             const CatalogEntry& entry);

// Installing the selected entry's shared skill into `destination`.
PendingConfirmation installWorkspaceSkillConfirmation(const QString& message,
                                                      const SkillRoot& destination,
                                                      const CatalogEntry& entry);
