#pragma once

#include "library/SkillModels.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

// An action that waits for the user's confirmation. The kinds without a carried value act on
// whatever is selected when the user confirms; the carried roots and tool list are copies
// taken when the confirmation was made.
struct PendingConfirmation {
    struct DiscardDraftAndSelect {
        std::optional<QString> entryID;
        bool operator==(const DiscardDraftAndSelect&) const = default;
    };
    struct InstallSelectedRepositorySkill {
        QList<ToolKind> tools;
        bool operator==(const InstallSelectedRepositorySkill&) const = default;
    };
    struct InstallSelectedWorkspaceSkill {
        SkillRoot destination;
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
        bool operator==(const DeleteSelectedSkill&) const = default;
    };
    struct PublishSelectedSkill {
        bool operator==(const PublishSelectedSkill&) const = default;
    };
    struct RenameSelectedSkill {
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
