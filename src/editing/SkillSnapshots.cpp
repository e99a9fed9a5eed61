/*
 * Keeps each skill's bounded revision history. makeSnapshot captures a draft with a fresh id and a
 * content hash. prependingSnapshot puts a snapshot in front, using the hash to drop duplicate
 * content and the limit to drop old entries. addSnapshot stores the result in the feature state,
 * and restoringSnapshot saves the current draft into the history before a chosen snapshot is
 * loaded.
 */
#include "editing/SkillSnapshots.h"

#include "library/Frontmatter.h"

#include <algorithm>

QString snapshotContentHash(const QString& name, const QString& description, const QString& body) {
    const QString separator = QStringLiteral("\n---\n");
    return sha256Hex(name + separator + description + separator + body);
}

SkillSnapshot makeSnapshot(const SkillEditorDraft& content, const QDateTime& createdAt) {
    return SkillSnapshot{QUuid::createUuid(),
                         content.name,
                         content.description,
                         content.body,
                         snapshotContentHash(content.name, content.description, content.body),
                         createdAt};
}

QList<SkillSnapshot> prependingSnapshot(const SkillSnapshot& snapshot,
                                        const QList<SkillSnapshot>& snapshots, qsizetype limit,
                                        const std::optional<QUuid>& keptID) {
    // Comparing only against the newest entry lets repeated saves of unchanged content leave the
    // history alone.
    if (!snapshots.isEmpty() && snapshots.first().contentHash == snapshot.contentHash)
        return snapshots;
    QList<SkillSnapshot> result{snapshot};
    for (const SkillSnapshot& older : snapshots) {
        if (older.contentHash != snapshot.contentHash)
            result.append(older);
    }
    // Cut from the oldest end, passing over the kept snapshot and the new one in front.
    for (qsizetype index = result.size() - 1; result.size() > limit && index > 0; --index) {
        if (!keptID || result[index].id != *keptID)
            result.removeAt(index);
    }
    return result;
}

void addSnapshot(SkillFeatureState& state, const QString& key, const SkillSnapshot& snapshot) {
    state.snapshotsBySkill.insert(
        key, prependingSnapshot(snapshot, state.snapshotsBySkill.value(key), kSnapshotLimit));
    // operator[] creates review metadata for a key that had none.
    state.reviewMetadataBySkill[key].lastSnapshotAt = snapshot.createdAt;
}

std::optional<SnapshotRestore> restoringSnapshot(const QList<SkillSnapshot>& snapshots,
                                                 const QUuid& id, const SkillEditorDraft& draft,
                                                 const QDateTime& now) {
    const auto restored =
        std::find_if(snapshots.cbegin(), snapshots.cend(),
                     [&](const SkillSnapshot& stored) { return stored.id == id; });
    if (restored == snapshots.cend())
        return std::nullopt;
    const SkillSnapshot draftSnapshot = makeSnapshot(draft, now);
    if (draftSnapshot.contentHash == restored->contentHash)
        return SnapshotRestore{*restored, snapshots};
    return SnapshotRestore{*restored,
                           prependingSnapshot(draftSnapshot, snapshots, kSnapshotLimit, id)};
}
