#pragma once

#include "editing/SkillFeatureState.h"
#include "library/CatalogEntry.h"
#include "library/SkillEditorDraft.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// Changes of the per-skill extras, each applied in place to the maps of a SkillFeatureState
// under one skill's extras key. The model runs them inside its save path, which compares the
// result with the state before; so a change that finds nothing to do must leave the maps
// exactly as they were.

// The name, description and body the extras see: the editor's draft, unsaved edits included,
// when the entry is the selected local skill; else the entry's own values.
SkillEditorDraft effectiveContentOf(const CatalogEntry& entry,
                                    const std::optional<QString>& selectedEntryID,
                                    const SkillEditorDraft& draft);

// New items with their defaults and a fresh id.
SkillExamplePrompt newExamplePrompt(const QDateTime& now);
SkillRunbookItem newRunbookItem(const QDateTime& now);
SkillDependency newDependency();

// Stores the text exactly as given when it holds more than white space; removes the note
// otherwise.
void setPrivateNote(QMap<QString, SkillNote>& notes, const QString& key, const QString& text,
                    const QDateTime& now);

template <typename Item>
void appendItem(QMap<QString, QList<Item>>& lists, const QString& key, const Item& item) {
    lists[key].append(item);
}

// Replaces the first stored item with the item's id; nothing happens when none has it.
template <typename Item>
void replaceItem(QMap<QString, QList<Item>>& lists, const QString& key, const Item& item) {
    const auto list = lists.find(key);
    if (list == lists.end())
        return;
    for (Item& stored : *list) {
        if (stored.id == item.id) {
            stored = item;
            return;
        }
    }
}

// Removes every item with the id; the key goes when its list is left empty.
template <typename Item>
void removeItems(QMap<QString, QList<Item>>& lists, const QString& key, const QUuid& id) {
    const auto list = lists.find(key);
    if (list == lists.end())
        return;
    list->removeIf([&id](const Item& item) { return item.id == id; });
    if (list->isEmpty())
        lists.erase(list);
}

// Inverts the completion of the first stored item with the id.
void toggleStoredRunbookItem(QMap<QString, QList<SkillRunbookItem>>& runbooks, const QString& key,
                             const QUuid& id, const QDateTime& now);

// Clears every completion mark, stamping each item, when at least one is completed.
void clearRunbookCompletion(QMap<QString, QList<SkillRunbookItem>>& runbooks, const QString& key,
                            const QDateTime& now);

// True when anything is stored under the key.
bool hasSkillFeatures(const SkillFeatureState& state, const QString& key);

// Every key something is stored under.
QSet<QString> skillFeatureKeys(const SkillFeatureState& state);

// Everything stored under the key goes; the collections themselves stay.
void removeSkillFeatures(SkillFeatureState& state, const QString& key);

// Files everything stored under `from` under `to`, as when the skill's folder moves there.
// Whatever `to` held before goes: no skill lived at the new place.
void moveSkillFeatures(SkillFeatureState& state, const QString& from, const QString& to);

// Files everything stored under `from` under `to` as well, keeping what `to` holds, as when two
// copies of one skill become one row: `to`'s note gains the paragraphs of `from`'s that it
// lacks; the lists, the snapshots and the memberships gain the items `to` lacks (a template
// variable whose placeholder `to` defines already stays out), the snapshots newest first within
// the history's limit; each review date is the later one. Nothing stays under `from`. Joining
// the same extras again changes nothing.
void mergeSkillFeatures(SkillFeatureState& state, const QString& from, const QString& to);

// Appends the collection and, with a key, makes that skill a member.
void addCollection(SkillFeatureState& state, const SkillCollection& collection,
                   const std::optional<QString>& memberKey);
