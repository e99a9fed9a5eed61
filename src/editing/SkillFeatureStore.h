#pragma once

#include "editing/SkillFeatureState.h"
#include "library/StoredStateFile.h"

#include <QString>

#include <optional>

// skill-features.json: the keys of a legacy file move to the current folder, and the legacy
// extras are merged in (see SkillFeatureState::merging). The model loads it once and saves
// through fileURL and encode.
template <> struct StoredStateFormat<SkillFeatureState> {
    static QString fileName() { return QStringLiteral("skill-features.json"); }
    static QString document() { return QStringLiteral("skill extras"); }
    static SkillFeatureState combine(const std::optional<SkillFeatureState>& current,
                                     const std::optional<SkillFeatureState>& legacy,
                                     const QString& legacyFolder, const QString& currentFolder);
};

using SkillFeatureStore = StoredStateFile<SkillFeatureState>;

// An extras key whose path lies in the legacy folder, moved to the current folder.
QString rekeyPathPrefix(const QString& key, const QString& legacyFolder,
                        const QString& currentFolder);

// Every keyed map re-keyed with rekeyPathPrefix. When two keys meet, the entry whose key
// already named the current folder stays.
SkillFeatureState rekeyed(const SkillFeatureState& state, const QString& legacyFolder,
                          const QString& currentFolder);
