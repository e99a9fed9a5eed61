#pragma once

#include "editing/SkillFeatureState.h"
#include "library/SkillEditorDraft.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// How many revisions a skill's history keeps.
inline constexpr qsizetype kSnapshotLimit = 12;

// SHA-256 of the name, the description and the body joined by "\n---\n". It depends on these
// three texts only, not on how the skill file lays them out.
QString snapshotContentHash(const QString& name, const QString& description, const QString& body);

// A snapshot of the content with a fresh id and its content hash.
SkillSnapshot makeSnapshot(const SkillEditorDraft& content, const QDateTime& createdAt);

// The history with `snapshot` in front: unchanged (not even shortened) when the newest snapshot
// already has its hash; otherwise older copies of the same content go, and the list is cut to
// `limit`. The snapshot with `keptID`, if any, survives the cut: older others go in its place.
QList<SkillSnapshot> prependingSnapshot(const SkillSnapshot& snapshot,
                                        const QList<SkillSnapshot>& snapshots, qsizetype limit,
                                        const std::optional<QUuid>& keptID = std::nullopt);

// Puts the snapshot in front of the key's history as prependingSnapshot does, and sets the
// key's last snapshot time to the snapshot's date even when the history stays as it was.
void addSnapshot(SkillFeatureState& state, const QString& key, const SkillSnapshot& snapshot);

struct SnapshotRestore {
    SkillSnapshot restored;
    // The history after the restore: the draft is kept in front unless it equals the restored
    // content.
    QList<SkillSnapshot> snapshots;
};

// Loading the snapshot `id` over the editor's draft; none when the history lacks that id.
std::optional<SnapshotRestore> restoringSnapshot(const QList<SkillSnapshot>& snapshots,
                                                 const QUuid& id, const SkillEditorDraft& draft,
                                                 const QDateTime& now);
