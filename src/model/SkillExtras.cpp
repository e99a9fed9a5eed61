/*
 * Holds the user's extras for each skill (private notes, item lists, snapshots, collections and
 * review marks) in one SkillFeatureState, keyed by each row's feature key. Every reader goes
 * through keyOf, which follows renames the catalog has not shown yet. Every change goes through
 * updateSkillFeatureState: it copies the state, applies the change, and when something differs it
 * publishes the copy, writes the whole state to the store's file and records the activity line.
 * followRenamedSkill and followMovedSkills carry extras to a skill's new key. forgetSettledRenames
 * runs on each catalog change and drops a rename once its old key is no longer shown.
 */
#include "model/SkillExtras.h"

#include "editing/SkillCollections.h"
#include "editing/SkillFeatureEdits.h"
#include "editing/SkillFeatureStore.h"
#include "editing/SkillSnapshots.h"
#include "editing/TemplateVariables.h"
#include "library/FileHelpers.h"
#include "library/TextUtilities.h"
#include "library/VeskError.h"
#include "model/AppModel.h"
#include "model/Publish.h"
#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"

#include <QMap>

namespace {

// An activity line: the fixed text, then the skill's name with nothing after it.
QString activityLine(const char16_t* text, const CatalogEntry& entry) {
    // Each text passed in ends with a space, so the name follows it directly.
    return QString::fromUtf16(text) + entry.displayName();
}

// What the list operations know of each kind of item: the state's map that holds it, how a new
// one is added, and the activity lines of adding and removing one.
template <typename Item> struct FeatureList;

// lists is a pointer to a member of SkillFeatureState, so the list operations reach the right map
// through state.*lists; each kind below fills in the same four members.
template <> struct FeatureList<SkillExamplePrompt> {
    static constexpr auto lists = &SkillFeatureState::examplePromptsBySkill;
    static constexpr const char16_t* addedLine = u"Added an example prompt for ";
    static constexpr const char16_t* removedLine = u"Removed an example prompt from ";
    static void add(QMap<QString, QList<SkillExamplePrompt>>& prompts, const QString& key,
                    const QDateTime& now) {
        // The new prompt is stamped with the time the operation read before it changed the state.
        appendItem(prompts, key, newExamplePrompt(now));
    }
};

template <> struct FeatureList<SkillRunbookItem> {
    static constexpr auto lists = &SkillFeatureState::runbookItemsBySkill;
    static constexpr const char16_t* addedLine = u"Added a runbook item for ";
    static constexpr const char16_t* removedLine = u"Removed a runbook item from ";
    static void add(QMap<QString, QList<SkillRunbookItem>>& runbooks, const QString& key,
                    const QDateTime& now) {
        appendItem(runbooks, key, newRunbookItem(now));
    }
};

template <> struct FeatureList<SkillDependency> {
    static constexpr auto lists = &SkillFeatureState::dependenciesBySkill;
    static constexpr const char16_t* addedLine = u"Added a dependency reference for ";
    static constexpr const char16_t* removedLine = u"Removed a dependency reference from ";
    static void add(QMap<QString, QList<SkillDependency>>& dependencies, const QString& key,
                    const QDateTime&) {
        // Dependencies take no time stamp, so the time is ignored.
        appendItem(dependencies, key, newDependency());
    }
};

template <> struct FeatureList<SkillTemplateVariable> {
    static constexpr auto lists = &SkillFeatureState::templateVariablesBySkill;
    static constexpr const char16_t* addedLine = u"Added a template variable for ";
    static constexpr const char16_t* removedLine = u"Removed a template variable from ";
    static void add(QMap<QString, QList<SkillTemplateVariable>>& variables, const QString& key,
                    const QDateTime&) {
        // When the placeholder is already defined, the state stays equal, so
        // updateSkillFeatureState writes nothing and records no activity line.
        addTemplateVariableUnlessDefined(variables, key, templateVariablePlaceholder(std::nullopt));
    }
};

// The folder of a local skill's extras key; none for the keys of other rows.
std::optional<QString> localFolderOf(const QString& key) {
    // Built once, on the first call: the local key of an empty folder. The rest of the key after
    // this prefix is taken as the folder.
    static const QString prefix = CatalogEntry::localFeatureKey(QString());
    if (!key.startsWith(prefix))
        return std::nullopt;
    return key.sliced(prefix.size());
}

} // namespace

SkillExtras::SkillExtras(AppModel& model)
    : m_model(model) {
    // Settled renames are dropped each time the catalog's entries change.
    connect(&m_model.catalog(), &SkillCatalog::catalogEntriesChanged, this,
            &SkillExtras::forgetSettledRenames);
}

void SkillExtras::followRenamedSkill(const QString& oldKey, const QString& newKey) {
    // The extras move before the rename is recorded. Until the catalog shows the new row, keyOf
    // maps an entry that still carries the old key to the new one.
    updateSkillFeatureState(
        std::nullopt, [&](SkillFeatureState& state) { moveSkillFeatures(state, oldKey, newKey); });
    // A second rename of the same old key replaces the first mapping.
    m_renamedKeys.insert(oldKey, newKey);
}

void SkillExtras::followMovedSkills(
    const std::function<std::optional<QString>(const QString&)>& movedTo) {
    // In key order, so that extras meeting on one row are joined the same way every time.
    QMap<QString, QString> moves;
    // The catalog is looked up for the few local keys only, never walked.
    for (const QString& key : skillFeatureKeys(m_skillFeatureState)) {
        // Keys of other rows, and local keys still shown by a row with that same key, stay where
        // they are.
        const std::optional<QString> folder = localFolderOf(key);
        if (!folder || isShownLocalKey(key))
            continue;
        // The folder's new place when movedTo knows one, else the folder itself. Keys whose folder
        // no row shows are left alone.
        if (const std::optional<CatalogEntry> row =
                m_model.catalog().rowShowingLocalSkill(movedTo(*folder).value_or(*folder)))
            moves.insert(key, row->featureKey());
    }
    joinSkillFeatures(moves);
}

void SkillExtras::joinSkillFeatures(const QMap<QString, QString>& moves) {
    if (moves.isEmpty())
        return;
    updateSkillFeatureState(std::nullopt, [&](SkillFeatureState& state) {
        for (auto move = moves.cbegin(); move != moves.cend(); ++move) {
            // A target that already holds extras has them merged in; otherwise the key's extras
            // move over whole. With two keys moving to one row, the first in key order moves and
            // the second merges.
            if (hasSkillFeatures(state, move.value()))
                mergeSkillFeatures(state, move.key(), move.value());
            else
                moveSkillFeatures(state, move.key(), move.value());
        }
    });
}

bool SkillExtras::isShownLocalKey(const QString& key) const {
    const std::optional<QString> folder = localFolderOf(key);
    if (!folder)
        return false;
    const std::optional<CatalogEntry> row = m_model.catalog().rowShowingLocalSkill(*folder);
    // The folder alone is not enough: the row that shows it must carry this very key, so a row of
    // that folder with another feature key makes the key count as not shown.
    return row && row->featureKey() == key;
}

QString SkillExtras::keyOf(const CatalogEntry& entry) const {
    const QString key = entry.featureKey();
    // Without a pending rename, the entry's own key.
    return m_renamedKeys.value(key, key);
}

void SkillExtras::forgetSettledRenames() {
    if (m_renamedKeys.isEmpty())
        return;
    // A rename stays while its old key is still shown, because rows carrying that key must still
    // reach the moved extras. It goes once no row shows the old key.
    m_renamedKeys.removeIf([&](const QHash<QString, QString>::iterator renamed) {
        return !isShownLocalKey(renamed.key());
    });
}

void SkillExtras::setSkillFeatureState(const SkillFeatureState& state) {
    publish(*this, m_skillFeatureState, state, &SkillExtras::skillFeatureStateChanged);
}

void SkillExtras::loadSkillFeatureState() {
    setSkillFeatureState(m_model.services().skillFeatureStore->load());
}

void SkillExtras::updateSkillFeatureState(const std::optional<QString>& activityMessage,
                                          const std::function<void(SkillFeatureState&)>& mutation) {
    // Works on a copy. A change that alters nothing, such as removing an id that is not in its
    // list, ends here with no signal, no write and no activity line.
    SkillFeatureState changed = m_skillFeatureState;
    mutation(changed);
    if (changed == m_skillFeatureState)
        return;

    // Published before the write, so the view shows the change even when the write fails.
    setSkillFeatureState(changed);
    const SkillFeatureStore& store = *m_model.services().skillFeatureStore;
    try {
        // Creates the application folder when it is missing.
        writeFileAtomically(store.fileURL(), store.encode(m_skillFeatureState));
    } catch (const VeskError& error) {
        // The change stays in memory and reaches the file with the next successful write.
        m_model.setErrorMessage(error.message());
    }
    // Recorded after the catch, so a failed write still records the activity line.
    if (activityMessage)
        m_model.recordActivity(*activityMessage);
}

SkillEditorDraft SkillExtras::effectiveContent(const CatalogEntry& entry) const {
    // The selected entry id and the editor's draft are passed along, so the result can depend on
    // what is typed into the selected skill.
    return effectiveContentOf(entry, m_model.catalog().selectedEntryID(),
                              m_model.editor().editorDraft());
}

void SkillExtras::clearSkillFeatures(const QString& featureKey) {
    updateSkillFeatureState(
        std::nullopt, [&](SkillFeatureState& state) { removeSkillFeatures(state, featureKey); });
}

// Private notes.

std::optional<SkillNote> SkillExtras::privateNote(const std::optional<CatalogEntry>& entry) const {
    if (!entry)
        return std::nullopt;
    // Looked up under keyOf, so an entry whose rename is pending still finds its note.
    const auto note = m_skillFeatureState.notesBySkill.constFind(keyOf(*entry));
    if (note == m_skillFeatureState.notesBySkill.cend())
        return std::nullopt;
    return *note;
}

void SkillExtras::updatePrivateNote(const QString& text, const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    const QString key = keyOf(*entry);
    const QDateTime now = m_model.clock().now();
    // A text that trims to nothing is logged as cleared; setPrivateNote still gets the text as
    // typed.
    const QString line = trimmedWhitespaceAndNewlines(text).isEmpty()
                             ? activityLine(u"Cleared the private note for ", *entry)
                             : activityLine(u"Updated the private note for ", *entry);
    updateSkillFeatureState(line, [&](SkillFeatureState& state) {
        setPrivateNote(state.notesBySkill, key, text, now);
    });
}

// The item lists.

template <SkillFeatureListItem Item>
QList<Item> SkillExtras::items(const std::optional<CatalogEntry>& entry) const {
    // No entry, or no list stored under the key, gives an empty list.
    return entry ? (m_skillFeatureState.*FeatureList<Item>::lists).value(keyOf(*entry))
                 : QList<Item>();
}

template <SkillFeatureListItem Item>
void SkillExtras::addItem(const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    const QString key = keyOf(*entry);
    const QDateTime now = m_model.clock().now();
    // The line is built before the change but recorded only when the state really changed.
    updateSkillFeatureState(activityLine(FeatureList<Item>::addedLine, *entry),
                            [&](SkillFeatureState& state) {
                                FeatureList<Item>::add(state.*FeatureList<Item>::lists, key, now);
                            });
}

template <SkillFeatureListItem Item>
void SkillExtras::updateItem(const Item& item, const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    const QString key = keyOf(*entry);
    // Edits to an item are written but never logged as activity.
    updateSkillFeatureState(std::nullopt, [&](SkillFeatureState& state) {
        replaceItem(state.*FeatureList<Item>::lists, key, item);
    });
}

template <SkillFeatureListItem Item>
void SkillExtras::removeItem(const QUuid& id, const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    const QString key = keyOf(*entry);
    updateSkillFeatureState(
        activityLine(FeatureList<Item>::removedLine, *entry),
        [&](SkillFeatureState& state) { removeItems(state.*FeatureList<Item>::lists, key, id); });
}

// The list operations of every kind of item; the header declares them only.
template QList<SkillExamplePrompt>
SkillExtras::items<SkillExamplePrompt>(const std::optional<CatalogEntry>&) const;
template void SkillExtras::addItem<SkillExamplePrompt>(const std::optional<CatalogEntry>&);
template void SkillExtras::updateItem<SkillExamplePrompt>(const SkillExamplePrompt&,
                                                          const std::optional<CatalogEntry>&);
template void SkillExtras::removeItem<SkillExamplePrompt>(const QUuid&,
                                                          const std::optional<CatalogEntry>&);

template QList<SkillRunbookItem>
SkillExtras::items<SkillRunbookItem>(const std::optional<CatalogEntry>&) const;
template void SkillExtras::addItem<SkillRunbookItem>(const std::optional<CatalogEntry>&);
template void SkillExtras::updateItem<SkillRunbookItem>(const SkillRunbookItem&,
                                                        const std::optional<CatalogEntry>&);
template void SkillExtras::removeItem<SkillRunbookItem>(const QUuid&,
                                                        const std::optional<CatalogEntry>&);

template QList<SkillDependency>
SkillExtras::items<SkillDependency>(const std::optional<CatalogEntry>&) const;
template void SkillExtras::addItem<SkillDependency>(const std::optional<CatalogEntry>&);
template void SkillExtras::updateItem<SkillDependency>(const SkillDependency&,
                                                       const std::optional<CatalogEntry>&);
template void SkillExtras::removeItem<SkillDependency>(const QUuid&,
                                                       const std::optional<CatalogEntry>&);

template QList<SkillTemplateVariable>
SkillExtras::items<SkillTemplateVariable>(const std::optional<CatalogEntry>&) const;
template void SkillExtras::addItem<SkillTemplateVariable>(const std::optional<CatalogEntry>&);
template void SkillExtras::updateItem<SkillTemplateVariable>(const SkillTemplateVariable&,
                                                             const std::optional<CatalogEntry>&);
template void SkillExtras::removeItem<SkillTemplateVariable>(const QUuid&,
                                                             const std::optional<CatalogEntry>&);

// What the runbook and the template variables do besides their list operations.

void SkillExtras::toggleRunbookItem(const SkillRunbookItem& item,
                                    const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    const QString key = keyOf(*entry);
    const QDateTime now = m_model.clock().now();
    updateSkillFeatureState(std::nullopt, [&](SkillFeatureState& state) {
        // Only item.id picks the stored item; the other fields of the passed item are not used. A
        // toggle records no activity line.
        toggleStoredRunbookItem(state.runbookItemsBySkill, key, item.id, now);
    });
}

void SkillExtras::resetRunbook(const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    const QString key = keyOf(*entry);
    const QDateTime now = m_model.clock().now();
    updateSkillFeatureState(activityLine(u"Reset the runbook checklist for ", *entry),
                            [&](SkillFeatureState& state) {
                                clearRunbookCompletion(state.runbookItemsBySkill, key, now);
                            });
}

void SkillExtras::addTemplateVariable(const std::optional<CatalogEntry>& entry,
                                      const QString& placeholder) {
    if (!entry)
        return;
    const QString key = keyOf(*entry);
    // The placeholder is normalized before the check, so two spellings that normalize alike add
    // only one variable.
    const QString trimmed = templateVariablePlaceholder(placeholder);
    updateSkillFeatureState(
        activityLine(u"Added a template variable for ", *entry), [&](SkillFeatureState& state) {
            addTemplateVariableUnlessDefined(state.templateVariablesBySkill, key, trimmed);
        });
}

void SkillExtras::addDetectedTemplateVariables(const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    // Each detected name goes through addTemplateVariable, so each new variable writes the file
    // and logs its own line, while names already defined change nothing.
    for (const QString& name : templateVariableNames(effectiveContent(*entry).body))
        addTemplateVariable(entry, name);
}

// Snapshots.

QList<SkillSnapshot> SkillExtras::snapshots(const std::optional<CatalogEntry>& entry) const {
    return entry ? m_skillFeatureState.snapshotsBySkill.value(keyOf(*entry))
                 : QList<SkillSnapshot>();
}

void SkillExtras::saveSnapshot(const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    const QString key = keyOf(*entry);
    // The snapshot is taken of the effective content, which for the selected entry can include
    // unsaved typing.
    const SkillSnapshot snapshot = makeSnapshot(effectiveContent(*entry), m_model.clock().now());
    updateSkillFeatureState(activityLine(u"Saved a snapshot for ", *entry),
                            [&](SkillFeatureState& state) { addSnapshot(state, key, snapshot); });
}

void SkillExtras::restoreSnapshot(const QUuid& id, const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    const QString key = keyOf(*entry);
    const QDateTime now = m_model.clock().now();
    // Given the current draft and the time; no result, for example for an unknown id, leaves both
    // the extras and the draft as they are.
    const std::optional<SnapshotRestore> restore = restoringSnapshot(
        m_skillFeatureState.snapshotsBySkill.value(key), id, m_model.editor().editorDraft(), now);
    if (!restore)
        return;
    updateSkillFeatureState(activityLine(u"Loaded a snapshot for ", *entry),
                            [&](SkillFeatureState& state) {
                                // The skill's snapshot list is replaced by the one the restore
                                // computed, and the skill is stamped with the time of the
                                // snapshot.
                                state.snapshotsBySkill.insert(key, restore->snapshots);
                                state.reviewMetadataBySkill[key].lastSnapshotAt = now;
                            });
    // Loaded into the draft even when the extras could not be written: the user saves or
    // reverts it through the editor.
    m_model.editor().setEditorDraft(SkillEditorDraft{
        restore->restored.name, restore->restored.description, restore->restored.body});
}

void SkillExtras::removeSnapshot(const QUuid& id, const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    const QString key = keyOf(*entry);
    updateSkillFeatureState(
        activityLine(u"Removed a snapshot from ", *entry),
        [&](SkillFeatureState& state) { removeItems(state.snapshotsBySkill, key, id); });
}

// Collections.

QList<SkillCollection> SkillExtras::collectionsInNameOrder() const {
    // The leading :: calls the free function of the same name; without it the call would be to
    // this member.
    return ::collectionsInNameOrder(m_skillFeatureState.collections, m_model.collator());
}

std::optional<SkillCollection> SkillExtras::selectedCollection() const {
    const std::optional<QUuid>& selectedID = m_model.catalog().selectedCollectionID();
    if (!selectedID)
        return std::nullopt;
    // Empty when the selected id matches no stored collection.
    return collectionInNameOrder(m_skillFeatureState.collections, *selectedID, m_model.collator());
}

QSet<QUuid> SkillExtras::entryCollectionIDs(const std::optional<CatalogEntry>& entry) const {
    return entry ? collectionIDsOf(m_skillFeatureState.collectionMemberships, keyOf(*entry))
                 : QSet<QUuid>();
}

QList<SkillCollection>
SkillExtras::entryCollections(const std::optional<CatalogEntry>& entry) const {
    const QSet<QUuid> ids = entryCollectionIDs(entry);
    // Filtering the name-ordered list keeps the result in name order.
    QList<SkillCollection> result = collectionsInNameOrder();
    result.removeIf(
        [&ids](const SkillCollection& collection) { return !ids.contains(collection.id); });
    return result;
}

qsizetype SkillExtras::collectionEntryCount(const QUuid& collectionID) const {
    // Counted against the catalog's current entries.
    return countEntriesInCollection(m_skillFeatureState.collectionMemberships,
                                    m_model.catalog().catalogEntries(), collectionID);
}

void SkillExtras::createCollection(const QString& name, const std::optional<CatalogEntry>& entry) {
    // A refused name is no error: the collections section explains duplicates itself.
    const std::optional<SkillCollection> collection =
        SkillCollection::make(name, m_skillFeatureState.collections, m_model.clock().now());
    if (!collection)
        return;
    QString line = QStringLiteral("Created collection ") + collection->name;
    if (entry)
        line += QStringLiteral(" for ") + entry->displayName();
    // With no entry, the collection is created without a member.
    const std::optional<QString> memberKey =
        entry ? std::optional<QString>(keyOf(*entry)) : std::nullopt;
    updateSkillFeatureState(
        line, [&](SkillFeatureState& state) { addCollection(state, *collection, memberKey); });
}

void SkillExtras::setCollectionMembership(const QUuid& collectionID, bool member,
                                          const std::optional<CatalogEntry>& entry) {
    if (!entry)
        return;
    // An id that matches no collection changes nothing and logs nothing.
    const std::optional<SkillCollection> collection =
        collectionInNameOrder(m_skillFeatureState.collections, collectionID, m_model.collator());
    if (!collection)
        return;
    const QString line = member ? QStringLiteral("Added ") + entry->displayName() +
                                      QStringLiteral(" to ") + collection->name
                                : QStringLiteral("Removed ") + entry->displayName() +
                                      QStringLiteral(" from ") + collection->name;
    const QString key = keyOf(*entry);
    updateSkillFeatureState(line, [&](SkillFeatureState& state) {
        // Asking for the membership the skill already has leaves the state equal, so nothing is
        // written or logged.
        state.collectionMemberships =
            updatingCollectionMembership(state.collectionMemberships, key, collectionID, member);
    });
}

// Review marks and the judgments of a skill.

SkillReviewMetadata SkillExtras::reviewMetadata(const std::optional<CatalogEntry>& entry) const {
    // A skill with no stored marks gets default metadata.
    return entry ? m_skillFeatureState.reviewMetadataBySkill.value(keyOf(*entry))
                 : SkillReviewMetadata();
}

void SkillExtras::markReviewed(const CatalogEntry& entry) {
    const QString key = keyOf(entry);
    const QDateTime now = m_model.clock().now();
    // The entry is taken by reference and needs no check; each call stamps the current time.
    updateSkillFeatureState(
        QStringLiteral("Marked ") + entry.displayName() + QStringLiteral(" as reviewed"),
        [&](SkillFeatureState& state) { state.reviewMetadataBySkill[key].lastReviewedAt = now; });
}

std::optional<SkillStalenessAssessment>
SkillExtras::stalenessAssessment(const std::optional<CatalogEntry>& entry) const {
    if (!entry)
        return std::nullopt;
    // Judged from the skill's review marks and the current time.
    return assessStaleness(*entry, reviewMetadata(entry), m_model.clock().now());
}

std::optional<SkillQuality>
SkillExtras::qualityScore(const std::optional<CatalogEntry>& entry) const {
    if (!entry)
        return std::nullopt;
    const SkillEditorDraft content = effectiveContent(*entry);
    // Counts of the skill's prompts, runbook items and dependencies, the variable names found in
    // the effective body, and the defined variables all feed the score, together with the review
    // marks and staleness.
    return computeSkillQuality(
        content.description, content.body, items<SkillExamplePrompt>(entry).size(),
        items<SkillRunbookItem>(entry).size(), items<SkillDependency>(entry).size(),
        templateVariableNames(content.body), items<SkillTemplateVariable>(entry),
        reviewMetadata(entry), stalenessAssessment(entry));
}

std::optional<PublishGuardrails>
SkillExtras::publishGuardrails(const std::optional<CatalogEntry>& entry) const {
    if (!entry)
        return std::nullopt;
    const SkillEditorDraft content = effectiveContent(*entry);
    // Whether runbook checklists are enabled as an experiment is passed in with the runbook count.
    return computePublishGuardrails(
        content.description, content.body, items<SkillExamplePrompt>(entry).size(),
        items<SkillRunbookItem>(entry).size(),
        m_model.isExperimentEnabled(ExperimentFlag::skillRunbookChecklists),
        stalenessAssessment(entry), templateVariableNames(content.body),
        items<SkillTemplateVariable>(entry));
}
