/*
 * Holds the editor's draft for the selected catalog row and carries out the create, save, rename,
 * delete and reveal actions on local skills. The draft is m_editorDraft, loaded from the selected
 * row by the catalog's applySelection through loadDraft, and compared against that row's local
 * skill to decide what counts as unsaved. Each asynchronous action first awaits
 * m_model.beginOperation(), and an empty operation ends it. File work then runs in
 * operation.onWorker on copies of services and state, and bindings and extras are updated
 * afterwards on the GUI thread before operation.finish. Rename and delete first store a pending
 * confirmation, and the confirmed ConfirmationTarget is looked up again in beginSkillChange.
 */
#include "model/SkillEditor.h"

#include "editing/LocalFolderBindings.h"
#include "editing/SkillFeatureEdits.h"
#include "editing/SkillFolderChanges.h"
#include "editing/SkillSnapshots.h"
#include "installs/RepositoryInstallStore.h"
#include "installs/SkillDirectories.h"
#include "library/DesktopServices.h"
#include "library/FileHelpers.h"
#include "library/Rollback.h"
#include "library/RootDiscoveryService.h"
#include "library/SkillFileService.h"
#include "library/StorageLocations.h"
#include "library/TextUtilities.h"
#include "library/VeskError.h"
#include "model/AppModel.h"
#include "model/ModelOperation.h"
#include "model/Publish.h"
#include "model/SkillCatalog.h"
#include "model/SkillExtras.h"
#include "model/SkillInstalls.h"

#include <QDir>
#include <QMap>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>

namespace {

// For each skill a delete takes whose row folds in identical copies, the row's extras key with
// the key of a copy that the delete leaves (none inside `deletedFolder`): the row's extras live
// on with it.
QMap<QString, QString> extrasHeirs(const SkillCatalog& catalog, const QList<LocalSkill>& deleted,
                                   const QString& deletedFolder) {
    // Maps the row's extras key to the key of a surviving copy. For example, deleting /a/x whose
    // row also folds in /b/x gives {row key of /a/x -> local key of /b/x}.
    QMap<QString, QString> heirs;
    for (const LocalSkill& skill : deleted) {
        const std::optional<CatalogEntry> row = catalog.rowShowingLocalSkill(skill.containerPath);
        // Only a row whose own local skill is being deleted needs an heir. A skill that is itself
        // a copy folded into another row, or that no row shows, is skipped.
        if (!row || !row->localSkill || row->localSkill->containerPath != skill.containerPath)
            continue;
        const QStringList copies = catalog.localCopiesFoldedInto(*row);
        // Copies are resolved before the test because deletedFolder is a resolved path. A copy
        // nested inside the deleted folder goes with it, so it cannot inherit.
        const auto staying = std::find_if(copies.cbegin(), copies.cend(), [&](const QString& copy) {
            return !isSameOrInside(resolvedPath(copy), deletedFolder);
        });
        // With no copy left outside the folder there is no heir, and deleteSkill later clears the
        // row's extras instead.
        if (staying != copies.cend())
            heirs.insert(row->featureKey(), CatalogEntry::localFeatureKey(*staying));
    }
    return heirs;
}

} // namespace

SkillEditor::SkillEditor(AppModel& model)
    : m_model(model) {}

void SkillEditor::setEditorDraft(const SkillEditorDraft& draft) {
    // Emits editorDraftChanged only when the draft really differs.
    publish(*this, m_editorDraft, draft, &SkillEditor::editorDraftChanged);
}

// Records which entry the draft belongs to and the draft as loaded. If the editor already shows
// the same text, no signal is emitted.
void SkillEditor::loadDraft(const std::optional<QString>& entryID, const SkillEditorDraft& draft) {
    m_draftEntryID = entryID;
    m_loadedDraft = draft;
    setEditorDraft(draft);
}

std::optional<CatalogEntry> SkillEditor::selectedLocalEntry() const {
    std::optional<CatalogEntry> entry =
        m_model.catalog().catalogEntry(m_model.catalog().selectedEntryID());
    // A selected row without a local skill counts as no local selection, since only local skills
    // can be edited.
    if (entry && !entry->localSkill)
        entry.reset();
    return entry;
}

std::optional<LocalSkill> SkillEditor::selectedLocalSkill() const {
    const std::optional<CatalogEntry> entry =
        m_model.catalog().catalogEntry(m_model.catalog().selectedEntryID());
    return entry ? entry->localSkill.toOptional() : std::nullopt;
}

bool SkillEditor::hasUnsavedChanges() const {
    const std::optional<LocalSkill> skill = selectedLocalSkill();
    // Without a local selection the draft is compared against a null skill.
    return ::hasUnsavedChanges(m_editorDraft, skill ? &*skill : nullptr);
}

bool SkillEditor::hasUnsavedChangesNotBeingSaved() const {
    // A draft whose exact text is already queued for this skill in m_draftsBeingSaved is not
    // counted as unsaved. Any differing text, or a save for another skill, still counts.
    if (!hasUnsavedChanges())
        return false;
    const QString skillID = selectedLocalSkill()->id;
    return std::none_of(m_draftsBeingSaved.cbegin(), m_draftsBeingSaved.cend(),
                        [&](const std::pair<QString, SkillEditorDraft>& saving) {
                            // Both the skill id and the whole draft must match, so typing after a
                            // save was asked for makes the draft unsaved again.
                            return saving.first == skillID && saving.second == m_editorDraft;
                        });
}

std::optional<QString> SkillEditor::draftValidationMessage() const {
    const std::optional<LocalSkill> skill = selectedLocalSkill();
    return ::draftValidationMessage(m_editorDraft, skill ? &*skill : nullptr,
                                    m_model.catalog().localSkills());
}

std::optional<QString> SkillEditor::renameValidationMessage() const {
    const std::optional<LocalSkill> skill = selectedLocalSkill();
    if (!skill)
        return std::nullopt;
    // validateRename reports a bad name by throwing VeskError. Its message becomes the result, and
    // nullopt means the name is accepted or nothing local is selected.
    try {
        m_model.services().skillFileService->validateRename(*skill, m_editorDraft.name,
                                                            m_model.catalog().localSkills());
    } catch (const VeskError& error) {
        return error.message();
    }
    return std::nullopt;
}

std::optional<QString> SkillEditor::renameTargetPath() const {
    const std::optional<LocalSkill> skill = selectedLocalSkill();
    if (!skill)
        return std::nullopt;
    // A name that trims to empty has no target.
    const QString name = trimmedWhitespaceAndNewlines(m_editorDraft.name);
    if (name.isEmpty())
        return std::nullopt;
    const QString destination = m_model.services().skillFileService->destinationPath(*skill, name);
    // When the draft's name leads to the folder the skill already has, there is no rename to make.
    if (destination == skill->containerPath)
        return std::nullopt;
    return destination;
}

bool SkillEditor::canSaveDraft() const {
    return selectedLocalSkill() && hasUnsavedChanges() && !draftValidationMessage();
}

bool SkillEditor::canRenameSelectedSkill() const {
    // A skill with a selected repository binding cannot be renamed, even when its target and name
    // are valid.
    return selectedLocalSkill() && !m_model.installs().selectedRepositoryBinding() &&
           renameTargetPath() && !renameValidationMessage();
}

bool SkillEditor::canPublishSelectedSkill() const {
    // Publishing needs the collaboration surface, a workspace in the persisted state, a local
    // selection and a valid draft.
    return m_model.surfacePolicy().showsCollaborationSurface &&
           m_model.persistedState().workspace && selectedLocalSkill() && !draftValidationMessage();
}

bool SkillEditor::canDeleteSelectedSkill() const {
    return selectedLocalSkill().has_value();
}

// Creating, saving, renaming, deleting and revealing skills.

QCoro::Task<bool> SkillEditor::createSkill(SkillEditorDraft draft) {
    QCoro::Task<ModelOperation> beginning = m_model.beginOperation();
    // An empty operation means none could begin, so nothing is created and false is returned.
    ModelOperation operation = co_await beginning;
    if (!operation)
        co_return false;

    // The worker gets its services and the current skill list as captured copies, so it never
    // reads the model.
    QCoro::Task<StepResult<QString>> creating = operation.onWorker(
        [files = m_model.services().skillFileService,
         installs = m_model.services().repositoryInstallStore, draft,
         library = managedLibraryDirectory(m_model.services().rootDiscovery->homeDirectoryURL()),
         linkRoots =
             managedSkillLinkRoots(m_model.installs().roots(), *m_model.services().rootDiscovery),
         skills = m_model.catalog().localSkills()] {
            const QString created =
                files->createSkill(draft, library, SkillRootKind::veskManaged, skills);
            // If linking the new skill's installs fails, the rollback removes the folder just
            // created and rethrows. The step then fails and nothing is left behind.
            Rollback rollback;
            rollback.add(QStringLiteral("The new skill's folder ") + created +
                             QStringLiteral(" could not be removed"),
                         [created] { removeItemIfPresent(created); });
            try {
                installs->linkInstalls(created, linkRoots);
            } catch (const VeskError& error) {
                rollback.undoAndRethrow(error);
            }
            return created;
        });
    const StepResult<QString> created = co_await creating;
    if (!created)
        co_return false;

    QCoro::Task<bool> finishing =
        operation.finish(QStringLiteral("Created new skill ") + draft.name, true);
    // The skill exists once the step succeeded, so true is returned even when finishing does not
    // go on to select it.
    if (!co_await finishing)
        co_return true;
    // Both paths are standardized before comparing, so differently written forms of the same
    // folder still match the new row.
    const QString folder = standardizedPath(*created);
    for (const CatalogEntry& entry : std::as_const(m_model.catalog().catalogEntries())) {
        if (entry.localSkill && standardizedPath(entry.localSkill->containerPath) == folder) {
            m_model.catalog().selectEntry(entry);
            break;
        }
    }
    co_return true;
}

QCoro::Task<bool> SkillEditor::saveEditorDraft() {
    // What is saved is what the user sees now: the row, its skill as loaded, and the draft.
    const std::optional<CatalogEntry> entry = selectedLocalEntry();
    if (!entry)
        co_return false;
    const LocalSkill skill = *entry->localSkill;
    const SkillEditorDraft draft = m_editorDraft;
    // Asked for, so quitting runs it rather than count its text as unsaved.
    m_draftsBeingSaved.append({skill.id, draft});
    QPointer<SkillEditor> self(this);
    // The guard removes this save's pair on every exit, early returns included. QPointer skips the
    // removal if the editor is gone, and removeOne drops only one of two identical queued saves.
    const auto endSaving = qScopeGuard([self, id = skill.id, draft] {
        if (self)
            self->m_draftsBeingSaved.removeOne(std::pair(id, draft));
    });
    QCoro::Task<ModelOperation> beginning = m_model.beginOperation();
    ModelOperation operation = co_await beginning;
    if (!operation)
        co_return false;

    // The snapshot keeps the skill's text as loaded, before it is overwritten. It is taken only
    // when the saved draft really differs from it.
    if (m_model.isExperimentEnabled(ExperimentFlag::skillSnapshotHistory) &&
        ::hasUnsavedChanges(draft, &skill)) {
        const QString key = entry->featureKey();
        const SkillSnapshot snapshot =
            makeSnapshot(SkillEditorDraft::of(skill), m_model.clock().now());
        m_model.extras().updateSkillFeatureState(
            QStringLiteral("Captured a pre-save snapshot for ") + skill.name,
            [&](SkillFeatureState& state) { addSnapshot(state, key, snapshot); });
    }

    QCoro::Task<StepResult<void>> saving = operation.onWorker(
        [files = m_model.services().skillFileService, draft, skill,
         skills = m_model.catalog().localSkills()] { files->saveSkill(draft, skill, skills); });
    const StepResult<void> saved = co_await saving;
    if (!saved)
        co_return false;
    // Typing went on while the file was written: those edits stay in the editor.
    const bool typedMeanwhile = m_editorDraft != draft;
    QCoro::Task<bool> finishing = operation.finish(
        QStringLiteral("Saved ") + trimmedWhitespaceAndNewlines(draft.name), typedMeanwhile);
    co_await finishing;
    co_return true;
}

// Only stores a confirmation. The rename itself runs later through renameSkill with the confirmed
// target.
void SkillEditor::requestRenameSelectedSkill() {
    const std::optional<CatalogEntry> entry = selectedLocalEntry();
    if (!entry)
        return;
    const std::optional<QString> target = renameTargetPath();
    if (!target)
        return;
    m_model.setPendingConfirmation(
        renameConfirmation(entry->localSkill->name, m_editorDraft.name, *target, *entry));
}

struct SkillEditor::SelectedSkillChange {
    ModelOperation operation;
    CatalogEntry entry;
};

QCoro::Task<std::optional<SkillEditor::SelectedSkillChange>>
SkillEditor::beginSkillChange(FolderChange change, ConfirmationTarget target) {
    // Waiting for the operation can take a while, since other work may run first.
    QCoro::Task<ModelOperation> beginning = m_model.beginOperation();
    ModelOperation operation = co_await beginning;
    if (!operation)
        co_return std::nullopt;
    // A refresh may have run while the operation waited: the row is looked up again.
    std::optional<CatalogEntry> entry = m_model.catalog().catalogEntry(target.entryID);
    // The row must still exist, still be the one the confirmation named, and still have a local
    // skill. Otherwise the operation fails with a message naming the action.
    if (!target.isShownBy(entry) || !entry->localSkill) {
        operation.fail(confirmedSkillGoneMessage(change == FolderChange::deletion
                                                     ? QStringLiteral("deleted")
                                                     : QStringLiteral("renamed")));
        co_return std::nullopt;
    }
    // Uninstalling goes through the install store, which checks the copy itself.
    const bool uninstalls = change == FolderChange::deletion && entry->repositoryBinding;
    if (!uninstalls) {
        if (const std::optional<QString> refusal =
                folderChangeRefusal(change, *entry->localSkill, m_model.installs().roots(),
                                    m_model.services().rootDiscovery->homeDirectoryURL())) {
            operation.fail(*refusal);
            co_return std::nullopt;
        }
    }
    // Hands the caller the running operation with the freshly looked-up row, not the one the
    // confirmation captured.
    co_return SelectedSkillChange{std::move(operation), std::move(*entry)};
}

QCoro::Task<> SkillEditor::renameSelectedSkill() {
    const std::optional<CatalogEntry> entry = selectedLocalEntry();
    if (!entry)
        co_return;
    // Renames to the draft's name without a confirmation step.
    co_await renameSkill(ConfirmationTarget::of(*entry), m_editorDraft.name);
}

QCoro::Task<> SkillEditor::renameSkill(ConfirmationTarget target, QString newName) {
    QCoro::Task<std::optional<SelectedSkillChange>> beginning =
        beginSkillChange(FolderChange::renaming, std::move(target));
    std::optional<SelectedSkillChange> change = co_await beginning;
    if (!change)
        co_return;
    ModelOperation& operation = change->operation;
    const CatalogEntry& entry = change->entry;
    const LocalSkill skill = *entry.localSkill;
    // The bindings that follow the skill are found before the move, while links to its folder
    // still lead there.
    const QString folder = resolvedPath(skill.containerPath);
    const QString destination =
        m_model.services().skillFileService->destinationPath(skill, newName);
    const QList<SkillBinding> movedBindings =
        bindingsMovedTo(m_model.persistedState().bindings, folder, destination);
    const QList<RepositoryInstallBinding> movedInstalls =
        bindingsMovedTo(m_model.installs().repositoryBindings(), folder, destination);
    const QList<LocalSkill> skills = m_model.catalog().localSkills();
    // Skills nested inside the renamed folder, found from the list before the move, so their
    // extras can follow.
    const QList<LocalSkill> movedInside = skillsInside(skill, skills);

    // Only directory skills in the managed library have linked installs to relink.
    const bool relinks = skill.rootKind == SkillRootKind::veskManaged && skill.isDirectoryBased;
    QCoro::Task<StepResult<QString>> renaming =
        operation.onWorker([files = m_model.services().skillFileService,
                            installs = m_model.services().repositoryInstallStore, skill, newName,
                            relinks, isNested = liesInsideAnotherSkill(skill, skills), skills,
                            linkRoots = managedSkillLinkRoots(m_model.installs().roots(),
                                                              *m_model.services().rootDiscovery),
                            removedFolders = m_model.persistedState().removedLinkFolders] {
            const QString moved = files->renameSkill(skill, newName, skills);
            if (relinks) {
                try {
                    installs->relinkInstalls(skill.containerPath, moved, linkRoots, isNested,
                                             removedFolders);
                } catch (const VeskError& error) {
                    // A failed relink replaces the error with a message built from both paths and
                    // the relink error.
                    throw VeskError(
                        movedBackAfterFailedRelink(moved, skill.containerPath, error.message()));
                }
            }
            return moved;
        });
    const StepResult<QString> moved = co_await renaming;
    if (!moved)
        co_return;

    // When the skill did not actually move, bindings, extras and selection stay as they were.
    if (*moved != skill.containerPath) {
        m_model.setBindings(movedBindings);
        m_model.installs().setRepositoryBindings(movedInstalls);
        m_model.extras().followRenamedSkill(entry.featureKey(),
                                            CatalogEntry::localFeatureKey(*moved));
        const QString oldFolder = QDir::cleanPath(skill.containerPath);
        for (const LocalSkill& inside : movedInside) {
            // Strips the old folder and its separator. For example, oldFolder "/a/x" and inside
            // "/a/x/y/z" gives mid(5) = "y/z", which is joined onto the new folder.
            const QString relative =
                QDir::cleanPath(inside.containerPath).mid(oldFolder.size() + 1);
            m_model.extras().followRenamedSkill(
                CatalogEntry::localFeatureKey(inside.containerPath),
                CatalogEntry::localFeatureKey(childPath(*moved, relative)));
        }
        // A skill of its own is listed under its path: the row moves with it.
        if (m_model.catalog().selectedEntryID() == skill.id)
            m_model.catalog().setSelectedEntryID(*moved);
    }
    QCoro::Task<bool> finishing = operation.finish(QStringLiteral("Renamed ") + skill.name, false);
    co_await finishing;
}

void SkillEditor::requestDeleteSelectedSkill() {
    const std::optional<CatalogEntry> entry = selectedLocalEntry();
    if (!entry)
        return;
    // Names of nested skills that the delete takes too, for the confirmation message.
    QStringList insideNames;
    for (const LocalSkill& inside :
         skillsInside(*entry->localSkill, m_model.catalog().localSkills()))
        insideNames.append(inside.name);
    m_model.setPendingConfirmation(
        deleteConfirmation(deleteSkillMessage(*entry, hasUnsavedChanges(),
                                              m_model.persistedState().workspace, insideNames),
                           *entry));
}

QCoro::Task<> SkillEditor::deleteSelectedSkill() {
    const std::optional<CatalogEntry> entry = selectedLocalEntry();
    if (!entry)
        co_return;
    // Deletes the selected skill without a confirmation step.
    co_await deleteSkill(ConfirmationTarget::of(*entry));
}

QCoro::Task<> SkillEditor::deleteSkill(ConfirmationTarget target) {
    QCoro::Task<std::optional<SelectedSkillChange>> beginning =
        beginSkillChange(FolderChange::deletion, std::move(target));
    std::optional<SelectedSkillChange> change = co_await beginning;
    if (!change)
        co_return;
    ModelOperation& operation = change->operation;
    const CatalogEntry& entry = change->entry;
    const LocalSkill skill = *entry.localSkill;

    // Found before anything goes, while links to the folder still lead there.
    const QString folder = resolvedPath(skill.containerPath);
    // Bindings and installs outside the folder; these are the ones left once the delete succeeds.
    const QList<SkillBinding> keptBindings =
        bindingsElsewhere(m_model.persistedState().bindings, folder);
    const QList<RepositoryInstallBinding> keptInstalls =
        bindingsElsewhere(m_model.installs().repositoryBindings(), folder);
    const QList<LocalSkill> deletedInside = skillsInside(skill, m_model.catalog().localSkills());
    const QList<LocalSkill> deletedSkills = QList<LocalSkill>{skill} + deletedInside;
    const QMap<QString, QString> heirs = extrasHeirs(m_model.catalog(), deletedSkills, folder);
    // Handed on before anything goes: should Vesk stop in between, the row that still shows
    // both copies takes the extras back (see SkillExtras::followMovedSkills).
    m_model.extras().joinSkillFeatures(heirs);

    QCoro::Task<StepResult<void>> deleting = operation.onWorker(
        [installs = m_model.services().repositoryInstallStore, skill,
         binding = entry.repositoryBinding.toOptional(), roots = m_model.installs().roots(),
         removedFolders = m_model.persistedState().removedLinkFolders] {
            // A repository install is removed only through the install store, and the function
            // returns without removing anything else.
            if (binding) {
                installs->uninstall(*binding, roots);
                return;
            }
            // Managed directory skills first lose their linked installs. The folder, or the lone
            // document for a file skill, is then removed.
            if (skill.rootKind == SkillRootKind::veskManaged && skill.isDirectoryBased)
                installs->removeLinkedInstalls(skill.containerPath, roots, removedFolders);
            removeItemIfPresent(skill.isDirectoryBased ? skill.containerPath : skill.documentPath);
        });
    const StepResult<void> deleted = co_await deleting;
    if (!deleted) {
        // The extras of a skill the failed delete left in place go back to its row.
        QMap<QString, QString> handedBack;
        // A skill whose document still exists was not deleted, so its extras are moved back from
        // the heir to its own key, reversing the mapping.
        for (const LocalSkill& left : deletedSkills) {
            const auto heir = heirs.constFind(CatalogEntry::localFeatureKey(left.containerPath));
            if (heir != heirs.cend() && itemExists(left.documentPath))
                handedBack.insert(*heir, heir.key());
        }
        // Handed back only while the operation is still valid.
        if (operation)
            m_model.extras().joinSkillFeatures(handedBack);
        co_return;
    }

    m_model.setBindings(keptBindings);
    m_model.installs().setRepositoryBindings(keptInstalls);
    // The heirs already hold any extras worth keeping, so the deleted row's and nested skills'
    // extras are cleared.
    m_model.extras().clearSkillFeatures(entry.featureKey());
    for (const LocalSkill& inside : deletedInside)
        m_model.extras().clearSkillFeatures(CatalogEntry::localFeatureKey(inside.containerPath));
    QCoro::Task<bool> finishing = operation.finish(QStringLiteral("Deleted ") + skill.name, false);
    co_await finishing;
}

void SkillEditor::revealSelectedSkillInFinder() {
    const std::optional<CatalogEntry> entry =
        m_model.catalog().catalogEntry(m_model.catalog().selectedEntryID());
    if (!entry)
        return;
    // The file manager may answer after the model is gone.
    const auto sayFailed = [editor = QPointer<SkillEditor>(this), path = entry->path()] {
        if (editor)
            editor->m_model.setErrorMessage(
                QStringLiteral("Vesk could not open a file manager to show ") + path + u'.');
    };
    // A false return means the reveal failed at once, and the same message is shown directly.
    if (!m_model.services().desktopServices->revealInFileManager(entry->path(), sayFailed))
        sayFailed();
}

// Keeps the editor's text when the draft belongs to the still selected local row and has typed
// edits, and either the caller keeps earlier edits or the text changed since draftBefore.
// Otherwise the draft is reloaded from the selection.
void SkillEditor::loadEditorDraft(const SkillEditorDraft& draftBefore, bool keepsEarlierEdits) {
    const bool isDraftOfSelection = m_draftEntryID &&
                                    m_draftEntryID == m_model.catalog().selectedEntryID() &&
                                    selectedLocalSkill();
    const bool editedMeanwhile = m_editorDraft != draftBefore;
    if (isDraftOfSelection && hasTypedEdits() && (keepsEarlierEdits || editedMeanwhile))
        return;
    m_model.catalog().applySelection();
}
