/*
 * Moves the per-skill extras of skill-features.json from legacy folder keys to current folder keys
 * at load. combine re-keys both the current state and the legacy state with rekeyed, then merges
 * the legacy state into the current one. rekeyed runs every path-keyed map through rekeyedMap,
 * which calls rekeyPathPrefix on each key. The collections list is copied as it is, because it is
 * not keyed by skill path.
 */
#include "editing/SkillFeatureStore.h"

#include "library/AppStateStore.h"
#include "library/FileHelpers.h"

namespace {

template <typename Value>
QMap<QString, Value> rekeyedMap(const QMap<QString, Value>& map, const QString& legacyFolder,
                                const QString& currentFolder) {
    // Keys that rekeyPathPrefix leaves unchanged go in first, so they win every collision. Moved
    // keys wait in `moved` and only fill gaps. Example: with /old/a and /new/a both present and
    // /old rebased to /new, the /new/a value stays and the /old/a value is dropped. When two moved
    // keys land on one key, the first in map order is kept.
    QMap<QString, Value> result;
    QList<std::pair<QString, Value>> moved;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString key = rekeyPathPrefix(it.key(), legacyFolder, currentFolder);
        if (key == it.key())
            result.insert(key, it.value());
        else
            moved.append({key, it.value()});
    }
    for (const auto& [key, value] : moved) {
        if (!result.contains(key))
            result.insert(key, value);
    }
    return result;
}

} // namespace

SkillFeatureState StoredStateFormat<SkillFeatureState>::combine(
    const std::optional<SkillFeatureState>& current, const std::optional<SkillFeatureState>& legacy,
    const QString& legacyFolder, const QString& currentFolder) {
    // A missing current file starts from an empty state, so a state that exists only in the legacy
    // file still ends up under the new keys.
    const SkillFeatureState base =
        current ? rekeyed(*current, legacyFolder, currentFolder) : SkillFeatureState::empty();
    if (!legacy)
        return base;
    return base.merging(rekeyed(*legacy, legacyFolder, currentFolder));
}

QString rekeyPathPrefix(const QString& key, const QString& legacyFolder,
                        const QString& currentFolder) {
    // Both folders go through standardizedPath first, so the prefix is matched against the same
    // form of each folder.
    return rebasedIdentifier(key, standardizedPath(legacyFolder), standardizedPath(currentFolder));
}

SkillFeatureState rekeyed(const SkillFeatureState& state, const QString& legacyFolder,
                          const QString& currentFolder) {
    SkillFeatureState result;
    result.notesBySkill = rekeyedMap(state.notesBySkill, legacyFolder, currentFolder);
    result.examplePromptsBySkill =
        rekeyedMap(state.examplePromptsBySkill, legacyFolder, currentFolder);
    result.runbookItemsBySkill = rekeyedMap(state.runbookItemsBySkill, legacyFolder, currentFolder);
    result.dependenciesBySkill = rekeyedMap(state.dependenciesBySkill, legacyFolder, currentFolder);
    result.snapshotsBySkill = rekeyedMap(state.snapshotsBySkill, legacyFolder, currentFolder);
    result.templateVariablesBySkill =
        rekeyedMap(state.templateVariablesBySkill, legacyFolder, currentFolder);
    result.reviewMetadataBySkill =
        rekeyedMap(state.reviewMetadataBySkill, legacyFolder, currentFolder);
    result.collections = state.collections;
    result.collectionMemberships =
        rekeyedMap(state.collectionMemberships, legacyFolder, currentFolder);
    return result;
}
