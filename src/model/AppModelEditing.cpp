/*
 * Gives the model's editing side: validation messages and can-do flags derived from the selected
 * catalog entry and the editor draft; creating, saving, renaming and deleting skills; and edits to
 * the per-skill extras. File operations begin with beginOperation, do their disk work in an
 * onWorker step on captured copies, and then apply the results and end with finish or fail.
 * Bindings that must follow a moved or deleted folder are computed before the disk work, while
 * links still resolve. All extras live in m_skillFeatureState, keyed by an entry's featureKey.
 * Each change goes through updateSkillFeatureState, which publishes a changed copy, writes it to
 * the store file and records an activity line.
 */
#include "model/AppModel.h"

#include "editing/LocalFolderBindings.h"
#include "editing/SkillCollections.h"
#include "editing/SkillFeatureEdits.h"
#include "editing/SkillFeatureStore.h"
#include "editing/SkillFolderChanges.h"
#include "editing/SkillSnapshots.h"
#include "editing/TemplateVariables.h"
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
#include "model/ModelOperation.h"
#include "model/SkillCatalog.h"
#include "model/SkillInstalls.h"

namespace {

// An activity line: the fixed text, then the skill's name with nothing after it.
QString activityLine(const char16_t* text, const CatalogEntry& entry) {
    return QString::fromUtf16(text) + entry.displayName();
}

} // namespace

void AppModel::setEditorDraft(const SkillEditorDraft& draft) {
    publish(*this, m_editorDraft, draft, &AppModel::editorDraftChanged);
}

void AppModel::setSkillFeatureState(const SkillFeatureState& state) {
    publish(*this, m_skillFeatureState, state, &AppModel::skillFeatureStateChanged);
}

// Yields the selected entry only when it carries a local skill; a missing entry or one without a
// local skill gives an empty result.
std::optional<CatalogEntry> AppModel::selectedLocalEntry() const {
    std::optional<CatalogEntry> entry = m_catalog->catalogEntry(m_catalog->selectedEntryID());
    if (entry && !entry->localSkill)
        entry.reset();
    return entry;
}

// Same lookup as selectedLocalEntry, but it returns the local skill itself, converted from the
// entry's field with toOptional.
std::optional<LocalSkill> AppModel::selectedLocalSkill() const {
    const std::optional<CatalogEntry> entry = m_catalog->catalogEntry(m_catalog->selectedEntryID());
    return entry ? entry->localSkill.toOptional() : std::nullopt;
}

bool AppModel::hasUnsavedChanges() const {
    const std::optional<LocalSkill> skill = selectedLocalSkill();
    // With no local skill selected, a null pointer goes to the free function, which decides what
    // that means.
    return ::hasUnsavedChanges(m_editorDraft, skill ? &*skill : nullptr);
}

std::optional<QString> AppModel::draftValidationMessage() const {
    const std::optional<LocalSkill> skill = selectedLocalSkill();
    // All local skills are passed along, so the check can compare the draft against the other
    // skills.
    return ::draftValidationMessage(m_editorDraft, skill ? &*skill : nullptr,
                                    m_catalog->localSkills());
}

std::optional<QString> AppModel::renameValidationMessage() const {
    const std::optional<LocalSkill> skill = selectedLocalSkill();
    if (!skill)
        return std::nullopt;
    // validateRename reports a problem only by throwing VeskError; its message becomes the result,
    // and a call that returns means there is nothing to report.
    try {
        m_services.skillFileService->validateRename(*skill, m_editorDraft.name,
                                                    m_catalog->localSkills());
    } catch (const VeskError& error) {
        return error.message();
    }
    return std::nullopt;
}

// Empty when nothing local is selected, when the name trims to nothing, or when the destination
// equals the current folder. For example, a draft name of "  notes\n" is trimmed to "notes" before
// the destination is computed.
std::optional<QString> AppModel::renameTargetPath() const {
    const std::optional<LocalSkill> skill = selectedLocalSkill();
    if (!skill)
        return std::nullopt;
    const QString name = trimmedWhitespaceAndNewlines(m_editorDraft.name);
    if (name.isEmpty())
        return std::nullopt;
    const QString destination = m_services.skillFileService->destinationPath(*skill, name);
    if (destination == skill->containerPath)
        return std::nullopt;
    return destination;
}

bool AppModel::canSaveDraft() const {
    // Saving needs a local skill, real changes, and a draft with no validation message.
    return selectedLocalSkill() && hasUnsavedChanges() && !draftValidationMessage();
}

bool AppModel::canRenameSelectedSkill() const {
    // A skill with a repository binding cannot be renamed here, and the name must lead to a
    // different folder that passes validation.
    return selectedLocalSkill() && !m_installs->selectedRepositoryBinding() && renameTargetPath() &&
           !renameValidationMessage();
}

bool AppModel::canPublishSelectedSkill() const {
    // Unsaved changes do not block publishing, because the confirmed action saves them first
    // through readyToActOnSaved.
    return m_surfacePolicy.showsCollaborationSurface && workspace() && selectedLocalSkill() &&
           !draftValidationMessage();
}

bool AppModel::canDeleteSelectedSkill() const {
    return selectedLocalSkill().has_value();
}

// Creating, saving, renaming, deleting and revealing skills.

QCoro::Task<bool> AppModel::createSkill(SkillEditorDraft draft) {
    QCoro::Task<ModelOperation> beginning = beginOperation();
    ModelOperation operation = co_await beginning;
    // An empty operation means none could begin, so nothing is created.
    if (!operation)
        co_return false;

    // Every capture is taken now on the calling side, so the worker uses a fixed copy of the
    // draft, the library location, the link roots and the skill list.
    QCoro::Task<StepResult<QString>> creating = operation.onWorker(
        [files = m_services.skillFileService, installs = m_services.repositoryInstallStore, draft,
         library = managedLibraryDirectory(m_services.rootDiscovery->homeDirectoryURL()),
         linkRoots = managedSkillLinkRoots(m_installs->roots(), *m_services.rootDiscovery),
         skills = m_catalog->localSkills()] {
            const QString created =
                files->createSkill(draft, library, SkillRootKind::veskManaged, skills);
            // The rollback is registered as soon as the folder exists, so a failed linking step
            // removes the new folder again.
            Rollback rollback;
            rollback.add(QStringLiteral("The new skill's folder ") + created +
                             QStringLiteral(" could not be removed"),
                         [created] { removeItemIfPresent(created); });
            try {
                installs->linkInstalls(created, linkRoots);
            } catch (const VeskError& error) {
                // Runs the registered removal and rethrows, so the worker step fails as a whole.
                rollback.undoAndRethrow(error);
            }
            return created;
        });
    const StepResult<QString> created = co_await creating;
    if (!created)
        co_return false;

    QCoro::Task<bool> finishing =
        operation.finish(QStringLiteral("Created new skill ") + draft.name, true);
    // The skill already exists on disk, so the result stays true even when finishing reports
    // false; only the selection step below is skipped.
    if (!co_await finishing)
        co_return true;
    // Both sides are standardized so that two spellings of the same folder still match; the first
    // matching entry is selected.
    const QString folder = standardizedPath(*created);
    for (const CatalogEntry& entry : std::as_const(m_catalog->catalogEntries())) {
        if (entry.localSkill && standardizedPath(entry.localSkill->containerPath) == folder) {
            m_catalog->selectEntry(entry);
            break;
        }
    }
    co_return true;
}

QCoro::Task<bool> AppModel::saveEditorDraft() {
    // What is saved is what the user sees now: the row, its skill as loaded, and the draft.
    const std::optional<CatalogEntry> entry = selectedLocalEntry();
    if (!entry)
        co_return false;
    const LocalSkill skill = *entry->localSkill;
    const SkillEditorDraft draft = m_editorDraft;
    QCoro::Task<ModelOperation> beginning = beginOperation();
    ModelOperation operation = co_await beginning;
    if (!operation)
        co_return false;

    // The snapshot is built from the skill as loaded, before the worker overwrites the file. It is
    // recorded even if the save then fails.
    if (isExperimentEnabled(ExperimentFlag::skillSnapshotHistory) &&
        ::hasUnsavedChanges(draft, &skill)) {
        const QString key = entry->featureKey();
        const SkillSnapshot snapshot =
            makeSnapshot(SkillEditorDraft::of(skill), m_environment.clock->now());
        updateSkillFeatureState(
            QStringLiteral("Captured a pre-save snapshot for ") + skill.name,
            [&](SkillFeatureState& state) { addSnapshot(state, key, snapshot); });
    }

    QCoro::Task<StepResult<void>> saving = operation.onWorker(
        [files = m_services.skillFileService, draft, skill, skills = m_catalog->localSkills()] {
            files->saveSkill(draft, skill, skills);
        });
    const StepResult<void> saved = co_await saving;
    if (!saved)
        co_return false;
    // Typing went on while the file was written: those edits stay in the editor.
    const bool typedMeanwhile = m_editorDraft != draft;
    QCoro::Task<bool> finishing = operation.finish(
        QStringLiteral("Saved ") + trimmedWhitespaceAndNewlines(draft.name), typedMeanwhile);
    // The result of finishing is ignored, because the file is already written and the save counts
    // as done.
    co_await finishing;
    co_return true;
}

// Only asks for confirmation, carrying the old name, the target path and the entry; nothing is
// asked when no local skill is selected or the name leads nowhere new.
void AppModel::requestRenameSelectedSkill() {
    const std::optional<CatalogEntry> entry = selectedLocalEntry();
    if (!entry)
        return;
    const std::optional<QString> target = renameTargetPath();
    if (!target)
        return;
    setPendingConfirmation(renameConfirmation(entry->localSkill->name, *target, *entry));
}

QCoro::Task<> AppModel::renameSelectedSkill() {
    QCoro::Task<ModelOperation> beginning = beginOperation();
    ModelOperation operation = co_await beginning;
    if (!operation)
        co_return;
    // The selection is read again after the operation begins, since it can change while
    // beginOperation is awaited; the new name is the draft's name at this point.
    const std::optional<CatalogEntry> entry = selectedLocalEntry();
    if (!entry)
        co_return;
    const LocalSkill skill = *entry->localSkill;
    const QString name = m_editorDraft.name;
    if (const std::optional<QString> refusal =
            folderChangeRefusal(FolderChange::renaming, skill, m_installs->roots(),
                                m_services.rootDiscovery->homeDirectoryURL())) {
        // A refusal ends the operation with its message before anything on disk is touched.
        operation.fail(*refusal);
        co_return;
    }

    // The bindings that follow the skill are found before the move, while links to its folder
    // still lead there.
    const QString folder = resolvedPath(skill.containerPath);
    const QString destination = m_services.skillFileService->destinationPath(skill, name);
    const QList<SkillBinding> movedBindings = bindingsMovedTo(bindings(), folder, destination);
    const QList<RepositoryInstallBinding> movedInstalls =
        bindingsMovedTo(m_installs->repositoryBindings(), folder, destination);

    // Only managed, folder-based skills have installs linked to them, so only those are relinked.
    const bool relinks = skill.rootKind == SkillRootKind::veskManaged && skill.isDirectoryBased;
    QCoro::Task<StepResult<QString>> renaming = operation.onWorker(
        [files = m_services.skillFileService, installs = m_services.repositoryInstallStore, skill,
         name, relinks, skills = m_catalog->localSkills(),
         linkRoots = managedSkillLinkRoots(m_installs->roots(), *m_services.rootDiscovery)] {
            const QString moved = files->renameSkill(skill, name, skills);
            if (relinks) {
                try {
                    installs->relinkInstalls(skill.containerPath, moved, linkRoots);
                } catch (const VeskError& error) {
                    // A relink failure is rethrown with a message built from both paths and the
                    // original error, so the whole step fails.
                    throw VeskError(
                        movedBackAfterFailedRelink(moved, skill.containerPath, error.message()));
                }
            }
            return moved;
        });
    const StepResult<QString> moved = co_await renaming;
    if (!moved)
        co_return;

    // An unchanged path means nothing moved, so bindings, extras and selection are left as they
    // were. Otherwise the bindings computed before the move are applied and the extras move from
    // the old key to the new one.
    if (*moved != skill.containerPath) {
        setBindings(movedBindings);
        m_installs->setRepositoryBindings(movedInstalls);
        const QString oldKey = entry->featureKey();
        const QString newKey = CatalogEntry::localFeatureKey(*moved);
        updateSkillFeatureState(std::nullopt, [&](SkillFeatureState& state) {
            moveSkillFeatures(state, oldKey, newKey);
        });
        // A skill of its own is listed under its path: the row moves with it.
        if (m_catalog->selectedEntryID() == skill.id)
            m_catalog->setSelectedEntryID(*moved);
    }
    QCoro::Task<bool> finishing = operation.finish(QStringLiteral("Renamed ") + skill.name, false);
    co_await finishing;
}

void AppModel::requestDeleteSelectedSkill() {
    const std::optional<CatalogEntry> entry = selectedLocalEntry();
    if (!entry)
        return;
    setPendingConfirmation(
        deleteConfirmation(deleteSkillMessage(*entry, hasUnsavedChanges(), workspace()), *entry));
}

QCoro::Task<> AppModel::deleteSelectedSkill() {
    QCoro::Task<ModelOperation> beginning = beginOperation();
    ModelOperation operation = co_await beginning;
    if (!operation)
        co_return;
    const std::optional<CatalogEntry> entry = selectedLocalEntry();
    if (!entry)
        co_return;
    const LocalSkill skill = *entry->localSkill;
    // The folder-change refusal is checked only for skills without a repository binding; bound
    // skills are uninstalled through the install store instead.
    if (!entry->repositoryBinding) {
        if (const std::optional<QString> refusal =
                folderChangeRefusal(FolderChange::deletion, skill, m_installs->roots(),
                                    m_services.rootDiscovery->homeDirectoryURL())) {
            operation.fail(*refusal);
            co_return;
        }
    }

    // Found before anything goes, while links to the folder still lead there.
    const QString folder = resolvedPath(skill.containerPath);
    // Keeps only the bindings that do not point into the folder about to go.
    const QList<SkillBinding> keptBindings = bindingsElsewhere(bindings(), folder);
    const QList<RepositoryInstallBinding> keptInstalls =
        bindingsElsewhere(m_installs->repositoryBindings(), folder);

    QCoro::Task<StepResult<void>> deleting = operation.onWorker(
        [installs = m_services.repositoryInstallStore, skill,
         binding = entry->repositoryBinding.toOptional(), roots = m_installs->roots()] {
            // A bound skill is only uninstalled; no files are removed directly on this path.
            if (binding) {
                installs->uninstall(*binding);
                return;
            }
            // Links to a managed, folder-based skill in other roots are removed before the folder
            // itself.
            if (skill.rootKind == SkillRootKind::veskManaged && skill.isDirectoryBased)
                installs->removeLinkedInstalls(skill.containerPath, roots);
            // A folder-based skill loses its whole folder; a single-file skill loses only its
            // document.
            removeItemIfPresent(skill.isDirectoryBased ? skill.containerPath : skill.documentPath);
        });
    const StepResult<void> deleted = co_await deleting;
    if (!deleted)
        co_return;

    // Applied only after the disk work succeeded: bindings are narrowed and the skill's extras are
    // dropped by its feature key.
    setBindings(keptBindings);
    m_installs->setRepositoryBindings(keptInstalls);
    clearSkillFeatures(entry->featureKey());
    QCoro::Task<bool> finishing = operation.finish(QStringLiteral("Deleted ") + skill.name, false);
    co_await finishing;
}

// Works for any selected entry, not only local ones.
void AppModel::revealSelectedSkillInFinder() {
    const std::optional<CatalogEntry> entry = m_catalog->catalogEntry(m_catalog->selectedEntryID());
    if (entry)
        m_services.desktopServices->revealInFileManager(entry->path());
}

void AppModel::copyToClipboard(const QString& text) {
    m_services.desktopServices->copyToClipboard(text);
}

// The per-skill extras.

void AppModel::updateSkillFeatureState(const std::optional<QString>& activityMessage,
                                       const std::function<void(SkillFeatureState&)>& mutation) {
    // The mutation runs on a copy. When the copy is unchanged, nothing is published, written or
    // recorded, so an update that changes nothing leaves no activity line.
    SkillFeatureState changed = m_skillFeatureState;
    mutation(changed);
    if (changed == m_skillFeatureState)
        return;

    // Published before the write, so the change shows even when writing fails.
    setSkillFeatureState(changed);
    try {
        // Creates the application folder when it is missing.
        writeFileAtomically(m_services.skillFeatureStore->fileURL(),
                            m_services.skillFeatureStore->encode(m_skillFeatureState));
    } catch (const VeskError& error) {
        // The change stays in memory and reaches the file with the next successful write.
        setErrorMessage(error.message());
    }
    // The activity line is recorded whether or not the write succeeded; passing nullopt makes the
    // change silent.
    if (activityMessage)
        recordActivity(*activityMessage);
}

SkillEditorDraft AppModel::effectiveContent(const CatalogEntry& entry) const {
    // Which content counts, the draft or the stored skill, is decided by effectiveContentOf from
    // the selected ID and the current draft.
    return effectiveContentOf(entry, m_catalog->selectedEntryID(), m_editorDraft);
}

void AppModel::clearSkillFeatures(const QString& featureKey) {
    updateSkillFeatureState(
        std::nullopt, [&](SkillFeatureState& state) { removeSkillFeatures(state, featureKey); });
}

// Private notes.

std::optional<SkillNote> AppModel::privateNote(const std::optional<CatalogEntry>& entry) const {
    if (!entry)
        return std::nullopt;
    // Any entry can be asked about, not only the selected one; a key with no stored note gives an
    // empty result.
    const auto note = m_skillFeatureState.notesBySkill.constFind(entry->featureKey());
    if (note == m_skillFeatureState.notesBySkill.cend())
        return std::nullopt;
    return *note;
}

void AppModel::updatePrivateNote(const QString& text, const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    const QString key = entry->featureKey();
    const QDateTime now = m_environment.clock->now();
    // Trimming only picks the wording of the activity line: whitespace-only text is logged as
    // cleared, while the untrimmed text is what goes to setPrivateNote.
    const QString line = trimmedWhitespaceAndNewlines(text).isEmpty()
                             ? activityLine(u"Cleared the private note for ", *entry)
                             : activityLine(u"Updated the private note for ", *entry);
    updateSkillFeatureState(line, [&](SkillFeatureState& state) {
        setPrivateNote(state.notesBySkill, key, text, now);
    });
}

// Example prompts.

QList<SkillExamplePrompt> AppModel::examplePrompts(const std::optional<CatalogEntry>& entry) const {
    // value() gives an empty list for a skill with no stored prompts.
    return entry ? m_skillFeatureState.examplePromptsBySkill.value(entry->featureKey())
                 : QList<SkillExamplePrompt>();
}

void AppModel::addExamplePrompt(const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    const QString key = entry->featureKey();
    // The new prompt is stamped with the clock's time before the state is updated.
    const SkillExamplePrompt item = newExamplePrompt(m_environment.clock->now());
    updateSkillFeatureState(
        activityLine(u"Added an example prompt for ", *entry),
        [&](SkillFeatureState& state) { appendItem(state.examplePromptsBySkill, key, item); });
}

void AppModel::updateExamplePrompt(const SkillExamplePrompt& item,
                                   const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    const QString key = entry->featureKey();
    // Item updates are silent; replacing an item with an identical one writes nothing, since
    // updateSkillFeatureState finds no change.
    updateSkillFeatureState(std::nullopt, [&](SkillFeatureState& state) {
        replaceItem(state.examplePromptsBySkill, key, item);
    });
}

void AppModel::removeExamplePrompt(const QUuid& id, const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    const QString key = entry->featureKey();
    updateSkillFeatureState(
        activityLine(u"Removed an example prompt from ", *entry),
        [&](SkillFeatureState& state) { removeItems(state.examplePromptsBySkill, key, id); });
}

// The runbook checklist.

QList<SkillRunbookItem> AppModel::runbookItems(const std::optional<CatalogEntry>& entry) const {
    return entry ? m_skillFeatureState.runbookItemsBySkill.value(entry->featureKey())
                 : QList<SkillRunbookItem>();
}

void AppModel::addRunbookItem(const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    const QString key = entry->featureKey();
    const SkillRunbookItem item = newRunbookItem(m_environment.clock->now());
    updateSkillFeatureState(
        activityLine(u"Added a runbook item for ", *entry),
        [&](SkillFeatureState& state) { appendItem(state.runbookItemsBySkill, key, item); });
}

void AppModel::updateRunbookItem(const SkillRunbookItem& item,
                                 const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    const QString key = entry->featureKey();
    updateSkillFeatureState(std::nullopt, [&](SkillFeatureState& state) {
        replaceItem(state.runbookItemsBySkill, key, item);
    });
}

void AppModel::toggleRunbookItem(const SkillRunbookItem& item,
                                 const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    const QString key = entry->featureKey();
    const QDateTime now = m_environment.clock->now();
    updateSkillFeatureState(std::nullopt, [&](SkillFeatureState& state) {
        // Only the item's ID is used; the other fields of the passed item play no part in the
        // toggle.
        toggleStoredRunbookItem(state.runbookItemsBySkill, key, item.id, now);
    });
}

void AppModel::removeRunbookItem(const QUuid& id, const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    const QString key = entry->featureKey();
    updateSkillFeatureState(
        activityLine(u"Removed a runbook item from ", *entry),
        [&](SkillFeatureState& state) { removeItems(state.runbookItemsBySkill, key, id); });
}

void AppModel::resetRunbook(const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    const QString key = entry->featureKey();
    const QDateTime now = m_environment.clock->now();
    updateSkillFeatureState(activityLine(u"Reset the runbook checklist for ", *entry),
                            [&](SkillFeatureState& state) {
                                // Clears the completion marks under the key, passing the current
                                // time along.
                                clearRunbookCompletion(state.runbookItemsBySkill, key, now);
                            });
}

// Dependencies.

QList<SkillDependency> AppModel::skillDependencies(const std::optional<CatalogEntry>& entry) const {
    return entry ? m_skillFeatureState.dependenciesBySkill.value(entry->featureKey())
                 : QList<SkillDependency>();
}

void AppModel::addDependency(const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    const QString key = entry->featureKey();
    const SkillDependency item = newDependency();
    updateSkillFeatureState(
        activityLine(u"Added a dependency reference for ", *entry),
        [&](SkillFeatureState& state) { appendItem(state.dependenciesBySkill, key, item); });
}

void AppModel::updateDependency(const SkillDependency& item,
                                const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    const QString key = entry->featureKey();
    updateSkillFeatureState(std::nullopt, [&](SkillFeatureState& state) {
        replaceItem(state.dependenciesBySkill, key, item);
    });
}

void AppModel::removeDependency(const QUuid& id, const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    const QString key = entry->featureKey();
    updateSkillFeatureState(
        activityLine(u"Removed a dependency reference from ", *entry),
        [&](SkillFeatureState& state) { removeItems(state.dependenciesBySkill, key, id); });
}

// Snapshots.

QList<SkillSnapshot> AppModel::snapshots(const std::optional<CatalogEntry>& entry) const {
    return entry ? m_skillFeatureState.snapshotsBySkill.value(entry->featureKey())
                 : QList<SkillSnapshot>();
}

void AppModel::saveSnapshot(const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    const QString key = entry->featureKey();
    // The snapshot holds effectiveContent, so it follows the same choice between draft and stored
    // content as the other views of this entry.
    const SkillSnapshot snapshot =
        makeSnapshot(effectiveContent(*entry), m_environment.clock->now());
    updateSkillFeatureState(activityLine(u"Saved a snapshot for ", *entry),
                            [&](SkillFeatureState& state) { addSnapshot(state, key, snapshot); });
}

void AppModel::restoreSnapshot(const QUuid& id, const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    const QString key = entry->featureKey();
    const QDateTime now = m_environment.clock->now();
    // restoringSnapshot gets the stored list, the current draft and the time; an empty result
    // means the ID was not usable and nothing changes.
    const std::optional<SnapshotRestore> restore =
        restoringSnapshot(m_skillFeatureState.snapshotsBySkill.value(key), id, m_editorDraft, now);
    if (!restore)
        return;
    updateSkillFeatureState(activityLine(u"Loaded a snapshot for ", *entry),
                            [&](SkillFeatureState& state) {
                                // The entry's whole snapshot list is replaced with the one the
                                // restore produced, and the time of the last snapshot is set to
                                // now.
                                state.snapshotsBySkill.insert(key, restore->snapshots);
                                state.reviewMetadataBySkill[key].lastSnapshotAt = now;
                            });
    // Loaded into the draft even when the extras could not be written: the user saves or
    // reverts it through the editor.
    setEditorDraft(SkillEditorDraft{restore->restored.name, restore->restored.description,
                                    restore->restored.body});
}

void AppModel::removeSnapshot(const QUuid& id, const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    const QString key = entry->featureKey();
    updateSkillFeatureState(
        activityLine(u"Removed a snapshot from ", *entry),
        [&](SkillFeatureState& state) { removeItems(state.snapshotsBySkill, key, id); });
}

// Template variables.

QList<SkillTemplateVariable>
AppModel::templateVariables(const std::optional<CatalogEntry>& entry) const {
    return entry ? m_skillFeatureState.templateVariablesBySkill.value(entry->featureKey())
                 : QList<SkillTemplateVariable>();
}

void AppModel::addTemplateVariable(const std::optional<CatalogEntry>& entry,
                                   const std::optional<QString>& placeholder) {
    if (!entry)
        return;
    const QString key = entry->featureKey();
    // The placeholder is normalized first, and an already-defined variable is skipped. A duplicate
    // therefore leaves the state unchanged and records no activity line.
    const QString trimmed = templateVariablePlaceholder(placeholder);
    updateSkillFeatureState(
        activityLine(u"Added a template variable for ", *entry), [&](SkillFeatureState& state) {
            addTemplateVariableUnlessDefined(state.templateVariablesBySkill, key, trimmed);
        });
}

void AppModel::addDetectedTemplateVariables(const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    // Each detected name goes through addTemplateVariable separately, so each new name gets its
    // own write and activity line, and names that are already defined add nothing.
    for (const QString& name : templateVariableNames(effectiveContent(*entry).body))
        addTemplateVariable(entry, name);
}

void AppModel::updateTemplateVariable(const SkillTemplateVariable& variable,
                                      const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    const QString key = entry->featureKey();
    updateSkillFeatureState(std::nullopt, [&](SkillFeatureState& state) {
        replaceItem(state.templateVariablesBySkill, key, variable);
    });
}

void AppModel::removeTemplateVariable(const QUuid& id, const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    const QString key = entry->featureKey();
    updateSkillFeatureState(
        activityLine(u"Removed a template variable from ", *entry),
        [&](SkillFeatureState& state) { removeItems(state.templateVariablesBySkill, key, id); });
}

QStringList AppModel::templateVariableNames(const QString& text) {
    // The global qualifier reaches the free function instead of calling this member again.
    return ::templateVariableNames(text);
}

// Collections.

QList<SkillCollection> AppModel::collectionsInNameOrder() const {
    // Collections are ordered by name with the model's collator.
    return ::collectionsInNameOrder(m_skillFeatureState.collections, m_collator);
}

std::optional<SkillCollection> AppModel::selectedCollection() const {
    if (!m_catalog->selectedCollectionID())
        return std::nullopt;
    // Empty when no collection is selected or when the selected ID matches no stored collection.
    return collectionInNameOrder(m_skillFeatureState.collections,
                                 *m_catalog->selectedCollectionID(), m_collator);
}

QSet<QUuid> AppModel::entryCollectionIDs(const std::optional<CatalogEntry>& entry) const {
    return entry ? collectionIDsOf(m_skillFeatureState.collectionMemberships, entry->featureKey())
                 : QSet<QUuid>();
}

QList<SkillCollection> AppModel::entryCollections(const std::optional<CatalogEntry>& entry) const {
    const QSet<QUuid> ids = entryCollectionIDs(entry);
    // Filtering the name-ordered list keeps the result in name order while dropping collections
    // the entry is not in.
    QList<SkillCollection> result = collectionsInNameOrder();
    result.removeIf(
        [&ids](const SkillCollection& collection) { return !ids.contains(collection.id); });
    return result;
}

qsizetype AppModel::collectionEntryCount(const QUuid& collectionID) const {
    // Counts memberships against the current catalog entries.
    return countEntriesInCollection(m_skillFeatureState.collectionMemberships,
                                    m_catalog->catalogEntries(), collectionID);
}

void AppModel::createCollection(const QString& name, const std::optional<CatalogEntry>& entry) {
    // A refused name is no error: the collections section explains duplicates itself.
    const std::optional<SkillCollection> collection =
        SkillCollection::make(name, m_skillFeatureState.collections, m_environment.clock->now());
    if (!collection)
        return;
    QString line = QStringLiteral("Created collection ") + collection->name;
    if (entry)
        line += QStringLiteral(" for ") + entry->displayName();
    // When an entry is given, the new collection is created with that entry as its first member.
    const std::optional<QString> memberKey =
        entry ? std::optional<QString>(entry->featureKey()) : std::nullopt;
    updateSkillFeatureState(
        line, [&](SkillFeatureState& state) { addCollection(state, *collection, memberKey); });
}

void AppModel::setCollectionMembership(const QUuid& collectionID, bool member,
                                       const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    const std::optional<SkillCollection> collection =
        collectionInNameOrder(m_skillFeatureState.collections, collectionID, m_collator);
    // An unknown collection ID is ignored, so no membership is changed and nothing is recorded.
    if (!collection)
        return;
    const QString line = member ? QStringLiteral("Added ") + entry->displayName() +
                                      QStringLiteral(" to ") + collection->name
                                : QStringLiteral("Removed ") + entry->displayName() +
                                      QStringLiteral(" from ") + collection->name;
    const QString key = entry->featureKey();
    updateSkillFeatureState(line, [&](SkillFeatureState& state) {
        // The membership set is replaced as a whole by the updated copy.
        state.collectionMemberships =
            updatingCollectionMembership(state.collectionMemberships, key, collectionID, member);
    });
}

// Review marks and the judgments of a skill.

SkillReviewMetadata AppModel::reviewMetadata(const std::optional<CatalogEntry>& entry) const {
    return entry ? m_skillFeatureState.reviewMetadataBySkill.value(entry->featureKey())
                 : SkillReviewMetadata();
}

// Takes an entry directly, not an optional one, and stamps its review metadata with the current
// time.
void AppModel::markReviewed(const CatalogEntry& entry) {
    const QString key = entry.featureKey();
    const QDateTime now = m_environment.clock->now();
    updateSkillFeatureState(
        QStringLiteral("Marked ") + entry.displayName() + QStringLiteral(" as reviewed"),
        [&](SkillFeatureState& state) { state.reviewMetadataBySkill[key].lastReviewedAt = now; });
}

std::optional<SkillStalenessAssessment>
AppModel::stalenessAssessment(const std::optional<CatalogEntry>& entry) const {
    if (!entry)
        return std::nullopt;
    // Staleness is judged from the entry's review metadata and the current time.
    return assessStaleness(*entry, reviewMetadata(entry), m_environment.clock->now());
}

std::optional<SkillQuality> AppModel::qualityScore(const std::optional<CatalogEntry>& entry) const {
    if (!entry)
        return std::nullopt;
    const SkillEditorDraft content = effectiveContent(*entry);
    // The score combines the effective description and body, the counts of prompts, runbook items
    // and dependencies, the variable names found in the body next to those defined, the review
    // marks and the staleness.
    return computeSkillQuality(content.description, content.body, examplePrompts(entry).size(),
                               runbookItems(entry).size(), skillDependencies(entry).size(),
                               templateVariableNames(content.body), templateVariables(entry),
                               reviewMetadata(entry), stalenessAssessment(entry));
}

std::optional<PublishGuardrails>
AppModel::publishGuardrails(const std::optional<CatalogEntry>& entry) const {
    if (!entry)
        return std::nullopt;
    const SkillEditorDraft content = effectiveContent(*entry);
    // Unlike the quality score, the guardrails also take whether the runbook checklist experiment
    // is enabled.
    return computePublishGuardrails(
        content.description, content.body, examplePrompts(entry).size(), runbookItems(entry).size(),
        isExperimentEnabled(ExperimentFlag::skillRunbookChecklists), stalenessAssessment(entry),
        templateVariableNames(content.body), templateVariables(entry));
}
