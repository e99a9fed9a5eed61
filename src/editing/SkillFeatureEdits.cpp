/*
 * Edits a SkillFeatureState, whose per-skill maps are keyed by a skill's feature key, and makes
 * new feature items. hasSkillFeatures, skillFeatureKeys, removeSkillFeatures, moveSkillFeatures
 * and mergeSkillFeatures each go through the same eight keyed maps. Moving replaces whatever the
 * target key held. Merging combines both sides and drops duplicates, each map using its own rule
 * for what counts as the same. Most functions change the state in place rather than returning a
 * copy.
 */
#include "editing/SkillFeatureEdits.h"

#include "editing/SkillCollections.h"
#include "editing/SkillSnapshots.h"
#include "library/TextUtilities.h"

#include <QStringList>

#include <algorithm>
#include <functional>

namespace {

// Takes the list under `from` out of the map and appends to the list under `to` each of its
// items that none there is `same` as.
template <typename Item, typename Same>
void mergeItems(QMap<QString, QList<Item>>& lists, const QString& from, const QString& to,
                Same same) {
    // When `from` has no list, nothing happens and no list is created under `to`.
    const auto source = lists.find(from);
    if (source == lists.end())
        return;
    // The list is taken out before erasing, because the erase invalidates the iterator.
    const QList<Item> items = std::move(*source);
    lists.erase(source);
    for (const Item& item : items) {
        // lists[to] creates the target list on first use, so an empty source creates nothing under
        // `to`. Because each item is compared with what was already appended, duplicates inside
        // the source are dropped as well.
        QList<Item>& kept = lists[to];
        if (std::none_of(kept.cbegin(), kept.cend(),
                         [&](const Item& each) { return same(each, item); }))
            kept.append(item);
    }
}

// A note's paragraphs: its runs of lines that hold more than white space.
QStringList paragraphsOf(const QString& text) {
    QStringList paragraphs;
    QStringList lines;
    const auto endParagraph = [&] {
        if (!lines.isEmpty())
            paragraphs.append(lines.join(u'\n'));
        lines.clear();
    };
    // Only line feeds split, so a "\r\n" line keeps its carriage return, and a line of just "\r"
    // counts as blank once trimmed.
    for (const QString& line : text.split(u'\n')) {
        if (trimmedWhitespaceAndNewlines(line).isEmpty())
            endParagraph();
        else
            lines.append(line);
    }
    endParagraph();
    return paragraphs;
}

// Appends the paragraphs of `moved` that `kept` lacks, after a blank line, so joining a note
// again adds nothing. Paragraphs differing only in the white space around them are one.
void joinNote(SkillNote& kept, const SkillNote& moved) {
    // For example, kept "A\n\nB" joined with moved "B\n\nC" becomes "A\n\nB\n\nC", and joining the
    // same note again finds nothing missing.
    QSet<QString> present;
    for (const QString& paragraph : paragraphsOf(kept.body))
        present.insert(trimmedWhitespaceAndNewlines(paragraph));
    QStringList missing = paragraphsOf(moved.body);
    missing.removeIf([&](const QString& paragraph) {
        return present.contains(trimmedWhitespaceAndNewlines(paragraph));
    });
    // When nothing is new, updatedAt stays as it is, even if the moved note is newer.
    if (missing.isEmpty())
        return;
    kept.body += QStringLiteral("\n\n") + missing.join(QStringLiteral("\n\n"));
    kept.updatedAt = std::max(kept.updatedAt, moved.updatedAt);
}

template <typename Item> bool sameID(const Item& a, const Item& b) {
    return a.id == b.id;
}

std::optional<QDateTime> later(const std::optional<QDateTime>& a,
                               const std::optional<QDateTime>& b) {
    // When one side is missing the other is returned, and none when both are missing; otherwise
    // the later of the two.
    if (!a || !b)
        return a ? a : b;
    return std::max(*a, *b);
}

} // namespace

SkillEditorDraft effectiveContentOf(const CatalogEntry& entry,
                                    const std::optional<QString>& selectedEntryID,
                                    const SkillEditorDraft& draft) {
    // The unsaved draft is used only for the selected entry, and only if it has a local skill; any
    // other entry shows its stored name, summary and body.
    if (entry.hasLocalSkill() && selectedEntryID == entry.id)
        return draft;
    return SkillEditorDraft{entry.displayName(), entry.summary(), entry.body()};
}

SkillExamplePrompt newExamplePrompt(const QDateTime& now) {
    // Each new item gets a fresh id, so items made by repeated calls are never merged together as
    // duplicates by sameID.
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
    // A blank note removes the key instead of storing white space, so hasSkillFeatures does not
    // count it as a note.
    if (trimmedWhitespaceAndNewlines(text).isEmpty())
        notes.remove(key);
    else
        notes.insert(key, SkillNote{text, now});
}

void toggleStoredRunbookItem(QMap<QString, QList<SkillRunbookItem>>& runbooks, const QString& key,
                             const QUuid& id, const QDateTime& now) {
    // An unknown key or id changes nothing; only the first item with the id is flipped.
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
    // When no item is completed the function returns early, so no item's updatedAt is bumped.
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
    // `to` is cleared even when `from` holds nothing, so afterwards `to` holds exactly what `from`
    // held. For example, if `from` has no note, `to` loses its own note.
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

void mergeSkillFeatures(SkillFeatureState& state, const QString& from, const QString& to) {
    if (from == to)
        return;
    // The note is copied and erased from `from`, then either inserted whole or joined into the
    // note already under `to`.
    if (const auto note = state.notesBySkill.find(from); note != state.notesBySkill.end()) {
        const SkillNote moved = *note;
        state.notesBySkill.erase(note);
        const auto kept = state.notesBySkill.find(to);
        if (kept == state.notesBySkill.end())
            state.notesBySkill.insert(to, moved);
        else
            joinNote(*kept, moved);
    }
    mergeItems(state.examplePromptsBySkill, from, to, sameID<SkillExamplePrompt>);
    mergeItems(state.runbookItemsBySkill, from, to, sameID<SkillRunbookItem>);
    mergeItems(state.dependenciesBySkill, from, to, sameID<SkillDependency>);
    // Template variables count as duplicates on the same id or the same placeholder, so the target
    // keeps its own variable when both sides define a placeholder.
    mergeItems(state.templateVariablesBySkill, from, to,
               [](const SkillTemplateVariable& a, const SkillTemplateVariable& b) {
                   return a.id == b.id || a.placeholder == b.placeholder;
               });
    // Collection memberships are deduplicated by the id value itself.
    mergeItems(state.collectionMemberships, from, to, std::equal_to<QUuid>());

    if (const auto review = state.reviewMetadataBySkill.find(from);
        review != state.reviewMetadataBySkill.end()) {
        const SkillReviewMetadata moved = *review;
        state.reviewMetadataBySkill.erase(review);
        // operator[] creates default metadata under `to` when it is absent, so later() then takes
        // the moved dates.
        SkillReviewMetadata& kept = state.reviewMetadataBySkill[to];
        kept.lastReviewedAt = later(kept.lastReviewedAt, moved.lastReviewedAt);
        kept.lastSnapshotAt = later(kept.lastSnapshotAt, moved.lastSnapshotAt);
    }

    // Without snapshots under `from`, the target's history is left unsorted and is not cut to the
    // limit.
    if (!state.snapshotsBySkill.contains(from))
        return;
    mergeItems(state.snapshotsBySkill, from, to, sameID<SkillSnapshot>);
    const auto merged = state.snapshotsBySkill.find(to);
    if (merged == state.snapshotsBySkill.end())
        return;
    // One history again: newest first, each content once, cut to the limit.
    std::stable_sort(
        merged->begin(), merged->end(),
        [](const SkillSnapshot& a, const SkillSnapshot& b) { return a.createdAt > b.createdAt; });
    QList<SkillSnapshot> history;
    // Sorting newest first means that, among snapshots with the same content hash, the newest is
    // kept. Snapshots with equal times keep the merge order, with the target's own snapshots
    // before the moved ones.
    for (const SkillSnapshot& snapshot : std::as_const(*merged)) {
        if (history.size() < kSnapshotLimit &&
            std::none_of(history.cbegin(), history.cend(), [&](const SkillSnapshot& kept) {
                return kept.contentHash == snapshot.contentHash;
            }))
            history.append(snapshot);
    }
    *merged = history;
}

void addCollection(SkillFeatureState& state, const SkillCollection& collection,
                   const std::optional<QString>& memberKey) {
    // The collection is appended without checking for an existing id; updatingCollectionMembership
    // then adds the member key's membership at most once.
    state.collections.append(collection);
    if (memberKey) {
        state.collectionMemberships = updatingCollectionMembership(state.collectionMemberships,
                                                                   *memberKey, collection.id, true);
    }
}
