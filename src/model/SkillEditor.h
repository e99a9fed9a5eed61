#pragma once

#include "editing/SkillFolderChanges.h"
#include "library/CatalogEntry.h"
#include "library/SkillEditorDraft.h"
#include "library/SkillModels.h"
#include "model/PendingConfirmation.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class AppModel;

// The editor of the selected local skill: the draft the user types into, what is wrong with it,
// and the actions on the skill it belongs to (create, save, rename, delete, reveal). Typing
// changes the draft alone, so a keystroke publishes editorDraftChanged() and nothing else.
class SkillEditor : public QObject {
    Q_OBJECT

public:
    // Made by the model, which owns it and outlives it.
    explicit SkillEditor(AppModel& model);

    const SkillEditorDraft& editorDraft() const { return m_editorDraft; }
    // Typing, or anything else that changes the draft as the user would.
    void setEditorDraft(const SkillEditorDraft& draft);
    // Shows the row's skill (none: an empty draft); edits count from here.
    void loadDraft(const std::optional<QString>& entryID, const SkillEditorDraft& draft);
    // True when the draft holds edits made since it was loaded.
    bool hasTypedEdits() const { return m_editorDraft != m_loadedDraft; }

    std::optional<LocalSkill> selectedLocalSkill() const;
    bool hasUnsavedChanges() const;
    // What quitting would lose: the unsaved changes, unless they are what a save the user
    // asked for is writing.
    bool hasUnsavedChangesNotBeingSaved() const;
    std::optional<QString> draftValidationMessage() const;
    std::optional<QString> renameValidationMessage() const;
    std::optional<QString> renameTargetPath() const;
    bool canSaveDraft() const;
    bool canRenameSelectedSkill() const;
    bool canPublishSelectedSkill() const;
    bool canDeleteSelectedSkill() const;

    // The actions on local skills. Each clears errorMessage first; a failing step puts its
    // text there and ends the action without a refresh. Every action that changed the disk
    // ends with a refresh that records its activity line.
    // Creates the skill in the managed library, links it into the tools' skill directories and
    // selects it; false when a step failed (nothing of the new skill is left then).
    QCoro::Task<bool> createSkill(SkillEditorDraft draft);
    // Writes the draft into the selected skill's document; false when nothing was written.
    QCoro::Task<bool> saveEditorDraft();
    void requestRenameSelectedSkill();
    // Renames the selected skill to the draft's name, both as they are at the call.
    QCoro::Task<> renameSelectedSkill();
    // Renames the skill of the target's row to `newName` once the operation holds its turn;
    // when the row is gone or shows another path by then, nothing changes and the error says so.
    QCoro::Task<> renameSkill(ConfirmationTarget target, QString newName);
    void requestDeleteSelectedSkill();
    // Deletes the skill selected at the call.
    QCoro::Task<> deleteSelectedSkill();
    // Deletes the skill of the target's row, checked as for renameSkill.
    QCoro::Task<> deleteSkill(ConfirmationTarget target);
    // Shows the selected entry in the file manager; says so in errorMessage when nothing could.
    void revealSelectedSkillInFinder();

    // The editor's step of the model's refresh, given the draft as the refresh found it and
    // whether it keeps edits made before it. Typing goes on while a refresh runs, and so does
    // choosing another row: edits in the draft of the row selected now survive, with their
    // unsaved mark, whichever row that is; edits made while the refresh ran survive even when
    // the refresh was not asked to keep the draft. Otherwise the editor shows the selection.
    void loadEditorDraft(const SkillEditorDraft& draftBefore, bool keepsEarlierEdits);

Q_SIGNALS:
    void editorDraftChanged();

private:
    struct SelectedSkillChange;

    // The selected row when it has a local skill.
    std::optional<CatalogEntry> selectedLocalEntry() const;
    // Starts an operation that renames or deletes the folder of the target's local skill. Empty
    // when the model went away, the row is gone or changed, or the folder must not change (the
    // refusal is then the error shown).
    QCoro::Task<std::optional<SelectedSkillChange>> beginSkillChange(FolderChange change,
                                                                     ConfirmationTarget target);

    AppModel& m_model;
    SkillEditorDraft m_editorDraft;
    // The row the draft was loaded for, and the text it was loaded with.
    std::optional<QString> m_draftEntryID;
    SkillEditorDraft m_loadedDraft;
    // The drafts that saves the user asked for are writing, with their skills' ids.
    QList<std::pair<QString, SkillEditorDraft>> m_draftsBeingSaved;
};
