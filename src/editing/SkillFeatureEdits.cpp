#include "editing/SkillFeatureEdits.h"

#include "editing/SkillCollections.h"
#include "library/TextUtilities.h"

#include <algorithm>

SkillEditorDraft effectiveContentOf(const CatalogEntry& entry,
                                    const std::optional<QString>& selectedEntryID,
                                    const SkillEditorDraft& draft) {
    if (entry.hasLocalSkill() && selectedEntryID == entry.id)
        return draft;
    return SkillEditorDraft{entry.displayName(), entry.summary(), entry.body()};
}

SkillExamplePrompt newExamplePrompt(const QDateTime& now) {
    return SkillExamplePrompt{QUuid::createUuid(), QStringLiteral("New Example"), QString(),
                              QString(), now};
}

SkillRunbookItem newRunbookItem(const QDateTime& now) {
    return SkillRunbookItem{QUuid::createUuid(), QStringLiteral("New checklist item"), false, now};
}

SkillDependency newDependency() {
    return SkillDependency{QUuid::createUuid(), QStringLiteral("related-skill"),
                           SkillDependencyKind::suggests, QString()};
}

void setPrivateNote(QMap<QString, SkillNote>& notes, const QString& key, const QString& text,
                    const QDateTime& now) {
    if (trimmedWhitespaceAndNewlines(text).isEmpty())
        notes.remove(key);
    else
        notes.insert(key, SkillNote{text, now});
}

void toggleStoredRunbookItem(QMap<QString, QList<SkillRunbookItem>>& runbooks, const QString& key,
                             const QUuid& id, const QDateTime& now) {
    const auto list = runbooks.find(key);
    if (list == runbooks.end())
        return;
    for (SkillRunbookItem& item : *list) {
        if (item.id == id) {
            item.isCompleted = !item.isCompleted;
            item.updatedAt = now;
            return;
        }
    }
}

void clearRunbookCompletion(QMap<QString, QList<SkillRunbookItem>>& runbooks, const QString& key,
                            const QDateTime& now) {
    const auto list = runbooks.find(key);
    if (list == runbooks.end() ||
        std::none_of(list->cbegin(), list->cend(),
                     [](const SkillRunbookItem& item) { return item.isCompleted; }))
        return;
    for (SkillRunbookItem& item : *list) {
        item.isCompleted = false;
        item.updatedAt = now;
    }
}

bool hasSkillFeatures(const SkillFeatureState& state, const QString& key) {
    return state.notesBySkill.contains(key) || state.examplePromptsBySkill.contains(key) ||
           state.runbookItemsBySkill.contains(key) || state.dependenciesBySkill.contains(key) ||
           state.snapshotsBySkill.contains(key) || state.templateVariablesBySkill.contains(key) ||
           state.reviewMetadataBySkill.contains(key) || state.collectionMemberships.contains(key);
}

QSet<QString> skillFeatureKeys(const SkillFeatureState& state) {
    QSet<QString> keys;
    const auto add = [&](const auto& map) {
        for (auto key = map.keyBegin(); key != map.keyEnd(); ++key)
            keys.insert(*key);
    };
    add(state.notesBySkill);
    add(state.examplePromptsBySkill);
    add(state.runbookItemsBySkill);
    add(state.dependenciesBySkill);
    add(state.snapshotsBySkill);
    add(state.templateVariablesBySkill);
    add(state.reviewMetadataBySkill);
    add(state.collectionMemberships);
    return keys;
}

void removeSkillFeatures(SkillFeatureState& state, const QString& key) {
    state.notesBySkill.remove(key);
    state.examplePromptsBySkill.remove(key);
    state.runbookItemsBySkill.remove(key);
    state.dependenciesBySkill.remove(key);
    state.snapshotsBySkill.remove(key);
    state.templateVariablesBySkill.remove(key);
    state.reviewMetadataBySkill.remove(key);
    state.collectionMemberships.remove(key);
}

void moveSkillFeatures(SkillFeatureState& state, const QString& from, const QString& to) {
    if (from == to)
        return;
    const auto move = [&](auto& map) {
        map.remove(to);
        const auto stored = map.find(from);
        if (stored == map.end())
            return;
        auto value = std::move(*stored);
        map.erase(stored);
        map.insert(to, std::move(value));
    };
    move(state.notesBySkill);
    move(state.examplePromptsBySkill);
    move(state.runbookItemsBySkill);
    move(state.dependenciesBySkill);
    move(state.snapshotsBySkill);
    move(state.templateVariablesBySkill);
    move(state.reviewMetadataBySkill);
    move(state.collectionMemberships);
}

void addCollection(SkillFeatureState& state, const SkillCollection& collection,
                   const std::optional<QString>& memberKey) {
    state.collections.append(collection);
    if (memberKey) {
        state.collectionMemberships = updatingCollectionMembership(state.collectionMemberships,
                                                                   *memberKey, collection.id, true);
    }
}
