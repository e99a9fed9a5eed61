/*
 * Carries out the action a user confirmed, choosing the work by which alternative the action
 * variant holds. Actions on the selected skill first check through isStillSelected that the
 * confirmed target is still what the selected catalog entry shows, and silently do nothing
 * otherwise. Publishing and renaming also go through readyToActOnSaved, which saves pending draft
 * edits before the action runs. The pending confirmation is cleared before anything is awaited.
 * The actual work is handed to the catalog, installs, editor and workspace session members.
 */
#include "model/AppModel.h"

#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"
#include "model/SkillInstalls.h"
#include "model/WorkspaceSession.h"

#include <QPointer>

// The entry is looked up again from the current selected ID on every call, so a selection change
// between confirming and acting is seen here.
bool AppModel::isStillSelected(const ConfirmationTarget& target) const {
    return target.isShownBy(m_catalog->catalogEntry(m_catalog->selectedEntryID()));
}

// Gives false when the row is no longer selected, and true at once when there is nothing unsaved;
// otherwise the result depends on the editor's save.
QCoro::Task<bool> AppModel::readyToActOnSaved(ConfirmationTarget target) {
    if (!isStillSelected(target))
        co_return false;
    if (!m_editor->hasUnsavedChanges())
        co_return true;
    // The save takes the selected skill and its draft as they are now, before it waits.
    QPointer<AppModel> self(this);
    const bool saved = co_await m_editor->saveEditorDraft();
    co_return saved && !self.isNull();
}

// Each action on a row works on the row the user confirmed, wherever the selection goes while
// it waits for its turn.
QCoro::Task<> AppModel::confirmPendingConfirmation(PendingConfirmation confirmation) {
    // Cleared first, before any await, so the prompt is gone while the action runs; everything
    // needed was taken into the confirmation by value.
    setPendingConfirmation(std::nullopt);
    using Confirmation = PendingConfirmation;
    const Confirmation::Action& action = confirmation.action;

    if (const auto* discard = std::get_if<Confirmation::DiscardDraftAndSelect>(&action)) {
        // The entry is looked up by the confirmed ID and selected; nothing is saved on this path.
        m_catalog->selectEntry(m_catalog->catalogEntry(discard->entryID));
    } else if (const auto* repository =
                   std::get_if<Confirmation::InstallSelectedRepositorySkill>(&action)) {
        if (isStillSelected(repository->target))
            co_await m_installs->installSelectedRepositorySkill(repository->tools);
    } else if (const auto* workspace =
                   std::get_if<Confirmation::InstallSelectedWorkspaceSkill>(&action)) {
        // Workspace installs need a workspace session; without one the confirmed action is
        // dropped.
        if (m_workspaceSession && isStillSelected(workspace->target))
            co_await m_workspaceSession->installWorkspaceSkill(workspace->destination,
                                                               workspace->target);
    } else if (const auto* removal = std::get_if<Confirmation::RemoveRoot>(&action)) {
        // Removing a root is not tied to the selection, so there is no isStillSelected check.
        co_await m_installs->removeRoot(removal->root.id);
    } else if (std::holds_alternative<Confirmation::ClearWorkspace>(action)) {
        if (m_workspaceSession)
            m_workspaceSession->clearWorkspace();
    } else if (const auto* deletion = std::get_if<Confirmation::DeleteSelectedSkill>(&action)) {
        if (isStillSelected(deletion->target))
            co_await m_editor->deleteSkill(deletion->target);
    } else if (const auto* publishing = std::get_if<Confirmation::PublishSelectedSkill>(&action);
               publishing && m_workspaceSession) {
        // The session is checked in the branch condition and again after the save, because it can
        // go away while the save is awaited.
        const bool ready = co_await readyToActOnSaved(publishing->target);
        if (ready && m_workspaceSession)
            co_await m_workspaceSession->publishSkill(publishing->target);
    } else if (const auto* renaming = std::get_if<Confirmation::RenameSelectedSkill>(&action)) {
        // The draft is saved first, so the rename acts on content that is already on disk.
        const bool ready = co_await readyToActOnSaved(renaming->target);
        if (ready)
            co_await m_editor->renameSkill(renaming->target, renaming->newName);
    }
}
