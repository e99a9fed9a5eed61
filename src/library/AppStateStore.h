#pragma once

#include "library/PersistedAppState.h"
#include "library/StoredStateFile.h"

#include <QString>

#include <optional>

// state.json: the paths of a legacy state move to the current folder, and the legacy state is
// merged in field by field (see mergeLegacyState).
template <> struct StoredStateFormat<PersistedAppState> {
    static QString fileName() { return QStringLiteral("state.json"); }
    static QString document() { return QStringLiteral("saved state"); }
    static PersistedAppState combine(const std::optional<PersistedAppState>& current,
                                     const std::optional<PersistedAppState>& legacy,
                                     const QString& legacyFolder, const QString& currentFolder);
};

using AppStateStore = StoredStateFile<PersistedAppState>;

// A path moved from the legacy folder to the current one: the legacy folder itself, or a path
// below it, keeps its part after the folder; any other text stays as it is. Both folders are
// in standard form.
QString rebasedPath(const QString& path, const QString& legacyFolder, const QString& currentFolder);

// The same for an identifier that ends in a path ("github:<id>:/path", "/path"): the path is
// what follows the first ":" that comes before a "/", or the whole text when it starts with
// "/".
QString rebasedIdentifier(const QString& identifier, const QString& legacyFolder,
                          const QString& currentFolder);

// The state with its paths moved from the legacy folder to the current one, "Trellik" renamed
// in the managed library's root, and the former redirect scheme renamed.
PersistedAppState migrateLegacyState(PersistedAppState state, const QString& legacyFolder,
                                     const QString& currentFolder);

// Field by field, the current state winning.
PersistedAppState mergeLegacyState(const PersistedAppState& current,
                                   const PersistedAppState& legacy);

// Roots of the legacy state join the current ones; at a resolved path both hold, the
// preferred root takes the existing one's place.
QList<SkillRoot> mergeRoots(const QList<SkillRoot>& current, const QList<SkillRoot>& legacy);

// Whether the candidate root should replace the existing root at the same place.
bool prefersRoot(const SkillRoot& candidate, const SkillRoot& existing);
