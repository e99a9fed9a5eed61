#pragma once

#include "library/CatalogEntry.h"
#include "library/HostedCollaborationModels.h"
#include "library/SkillModels.h"
#include "library/WorkspaceModels.h"
#include "library/WorkspaceSkill.h"
#include "model/PendingConfirmation.h"
#include "workspace/WorkspaceReviewPrompt.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AppModel;
class HostedCollaborationStore;
class ModelTestAccess;
class SyncCoordinator;

// The shared workspace as this member sees it: the chosen workspace and its bindings (kept in
// state.json), the shared skills, members and activities, the review prompt and invite, and the
// hosted plan, runtime and directory, with the operations on them. The model makes it only while
// the collaboration surface shows. Each observable property has a getter and a <name>Changed()
// signal emitted only when it really changes.
class WorkspaceSession : public QObject {
    Q_OBJECT

public:
    // Made by the model, which owns it and outlives it.
    explicit WorkspaceSession(AppModel& model);

    const std::optional<WorkspaceConfig>& workspace() const;
    const QList<WorkspaceSkill>& workspaceSkills() const { return m_workspaceSkills; }
    const QList<WorkspaceMemberProfile>& workspaceMembers() const { return m_workspaceMembers; }
    const QList<WorkspaceActivitySummary>& workspaceActivities() const {
        return m_workspaceActivities;
    }
    const std::optional<QString>& workspaceLocalMemberID() const {
        return m_workspaceLocalMemberID;
    }
    const QList<SkillBinding>& bindings() const;
    const std::optional<WorkspaceReviewPrompt>& pendingWorkspaceReviewPrompt() const {
        return m_pendingWorkspaceReviewPrompt;
    }
    void setPendingWorkspaceReviewPrompt(const std::optional<WorkspaceReviewPrompt>& prompt);
    const std::optional<WorkspaceInvite>& pendingWorkspaceInvite() const {
        return m_pendingWorkspaceInvite;
    }
    void setPendingWorkspaceInvite(const std::optional<WorkspaceInvite>& invite);
    const HostedCollaborationPlan& hostedCollaborationPlan() const;
    void setHostedCollaborationPlan(const HostedCollaborationPlan& plan);
    const HostedCollaborationRuntimeState& hostedCollaborationRuntime() const;
    void setHostedCollaborationRuntime(const HostedCollaborationRuntimeState& runtime);
    const std::optional<HostedWorkspaceDirectoryManifest>& hostedDirectory() const {
        return m_hostedDirectory;
    }
    void setHostedDirectory(const std::optional<HostedWorkspaceDirectoryManifest>& directory);
    const QString& hostedWorkspaceDraftName() const { return m_hostedWorkspaceDraftName; }
    void setHostedWorkspaceDraftName(const QString& name);
    const QString& hostedWorkspaceDraftSummary() const { return m_hostedWorkspaceDraftSummary; }
    void setHostedWorkspaceDraftSummary(const QString& summary);

    // The session's steps of the model's start and refresh.
    // Rebuilds the hosted hub's directory when a hub is in use, else only reads a stored one;
    // on a worker thread. A hub that cannot be read leaves no directory, and tells nothing.
    QCoro::Task<> loadHostedCollaborationState();
    // Reads the chosen workspace's packages, members and activities and the local member's id on
    // a worker thread. A member profile that cannot be read is told once in the activity log.
    QCoro::Task<> loadCollaborationState();
    // Reconciles each binding's local copy with its package on a worker thread, stores the
    // bindings and logs the messages; after a publish or an apply it rescans the roots and
    // reloads the packages.
    QCoro::Task<> syncWorkspace();
    void updateWorkspaceReviewPrompt(const QList<SkillBinding>& previousBindings,
                                     const QList<SkillBinding>& currentBindings);

    // The entries whose shared revision waits for review (unread first, then the newest
    // detection, then by name); empty unless a hosted workspace is chosen.
    QList<CatalogEntry> pendingWorkspaceReviews() const;
    // The entry the workspace review prompt asks about; none without a prompt or such an entry.
    std::optional<CatalogEntry> workspaceReviewPromptEntry() const;
    // Whether the entry's pending review is the one the prompt for the workspace skill asks
    // about.
    bool matchesWorkspaceReviewPrompt(const CatalogEntry& entry,
                                      const QString& workspaceSkillID) const;

    // Asks for a workspace folder, connects it and refreshes; the bindings stay.
    QCoro::Task<> chooseWorkspace();
    // Forgets the chosen workspace; its bindings stay.
    void clearWorkspace();

    // Asks to publish the selected local skill into the workspace, telling the guardrail
    // warnings when that experiment is on.
    void requestPublishSelectedSkill();
    // Publishes the local skill selected at the call.
    QCoro::Task<> publishSelectedSkill();
    // Publishes the local skill of the target's row once the operation holds its turn; when the
    // row is gone or shows another path by then, nothing changes and the error says so.
    QCoro::Task<> publishSkill(ConfirmationTarget target);
    // Asks to install the selected shared skill into the root.
    void requestInstallSelectedWorkspaceSkill(const SkillRoot& destination);
    // Installs the shared skill selected at the call into the root.
    QCoro::Task<> installSelectedWorkspaceSkill(SkillRoot destination);
    // Installs the shared skill of the target's row, checked as for publishSkill.
    QCoro::Task<> installWorkspaceSkill(SkillRoot destination, ConfirmationTarget target);
    // Asks for a folder for the entry's tool, tracks it as a managed install directory when it
    // is new, then asks to install the selected shared skill into it.
    QCoro::Task<> chooseManagedInstallDirectory(CatalogEntry entry);

    // The auto-apply switch of the catalog entry's workspace binding; false for an entry
    // without one or an id the catalog does not hold.
    bool isAutoApplyEnabled(const QString& entryID) const;
    // Each switch stores the binding, rebuilds the catalog, writes state.json and records its
    // activity; an entry without a workspace binding changes nothing.
    void setBindingAutoApply(bool enabled, const CatalogEntry& entry);
    // Hides the conflict guidance of the entry's workspace binding until its conflict changes.
    void acknowledgeConflictGuidance(const CatalogEntry& entry);
    // Replaces the first binding with the same workspace skill or the same local folder, else
    // appends it. Only the stored list changes: the caller rebuilds or refreshes.
    void upsertBinding(const SkillBinding& binding);
    // Upserts the binding, rebuilds the catalog and records the line, if any.
    void storeBindingChange(const SkillBinding& binding,
                            const std::optional<QString>& activityMessage);

    // The review of a pending shared update of the catalog's entry with the entry's id. Marking
    // it viewed or deferring it changes only the stored binding and the review prompt.
    void dismissWorkspaceReviewPrompt(const CatalogEntry& entry);
    void deferWorkspaceReview(const CatalogEntry& entry);
    // Marks the review viewed, drops the prompt and asks for the entry to be selected.
    void reviewWorkspaceUpdateNow(const CatalogEntry& entry);
    bool canApproveWorkspaceUpdate(const CatalogEntry& entry) const;
    // Copies the shared revision over the installed copy, then refreshes.
    QCoro::Task<> approveWorkspaceUpdate(CatalogEntry entry);
    // True when the local member is known and shared the skill, or nobody is recorded as its
    // owner.
    bool isOwnedByLocalMember(const WorkspaceSkill& skill) const;
    // Shows the shared skill to the other members or hides it from them; only its owner may.
    QCoro::Task<> setDiscoverableToMembers(WorkspaceSkill skill, bool isDiscoverable);

Q_SIGNALS:
    void workspaceChanged();
    void workspaceSkillsChanged();
    void workspaceMembersChanged();
    void workspaceActivitiesChanged();
    void workspaceLocalMemberIDChanged();
    void bindingsChanged();
    void pendingWorkspaceReviewPromptChanged();
    void pendingWorkspaceInviteChanged();
    void hostedCollaborationPlanChanged();
    void hostedCollaborationRuntimeChanged();
    void hostedDirectoryChanged();
    void hostedWorkspaceDraftNameChanged();
    void hostedWorkspaceDraftSummaryChanged();

private:
    // Tests set what the workspace store will load through it.
    friend class ModelTestAccess;
    void setWorkspace(const std::optional<WorkspaceConfig>& workspace);
    void setWorkspaceSkills(const QList<WorkspaceSkill>& skills);
    void setWorkspaceMembers(const QList<WorkspaceMemberProfile>& members);
    void setWorkspaceActivities(const QList<WorkspaceActivitySummary>& activities);
    void setWorkspaceLocalMemberID(const std::optional<QString>& id);
    // Drops the workspace review prompt when it asks about the workspace skill.
    void clearWorkspaceReviewPromptFor(const QString& workspaceSkillID);
    bool isHostedWorkspace() const;
    // Made at first use and kept for the run.
    std::shared_ptr<SyncCoordinator> syncCoordinator();
    std::shared_ptr<HostedCollaborationStore> hostedCollaborationStore();

    AppModel& m_model;
    std::shared_ptr<SyncCoordinator> m_syncCoordinator;
    std::shared_ptr<HostedCollaborationStore> m_hostedCollaborationStore;
    QList<WorkspaceSkill> m_workspaceSkills;
    QList<WorkspaceMemberProfile> m_workspaceMembers;
    QList<WorkspaceActivitySummary> m_workspaceActivities;
    std::optional<QString> m_workspaceLocalMemberID;
    std::optional<WorkspaceReviewPrompt> m_pendingWorkspaceReviewPrompt;
    std::optional<WorkspaceInvite> m_pendingWorkspaceInvite;
    std::optional<HostedWorkspaceDirectoryManifest> m_hostedDirectory;
    QString m_hostedWorkspaceDraftName;
    QString m_hostedWorkspaceDraftSummary;
};
