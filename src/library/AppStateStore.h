#pragma once

#include "library/Clock.h"
#include "library/PersistedAppState.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// Owns state.json: where it lives, the legacy copy left by the former product, and how it is
// encoded. Each load reads both files afresh; the store keeps no state between calls.
class AppStateStore {
public:
    // state.json in the application folder and in the legacy folder; prepares the folders
    // first (see storageDirectories). Throws FileSystemError when they cannot be prepared.
    explicit AppStateStore(std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());
    AppStateStore(QString fileURL, std::optional<QString> legacyFileURL,
                  std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());

    const QString& fileURL() const { return m_fileURL; }
    const std::optional<QString>& legacyFileURL() const { return m_legacyFileURL; }

    // The stored form of a state: pretty-printed JSON with sorted keys.
    QByteArray encode(const PersistedAppState& state) const;
    // Throws JsonDecodeError.
    PersistedAppState decode(const QByteArray& bytes) const;

    // Reads both files, moves paths off the legacy folder, merges the legacy state in and
    // writes the result back when the file lacks it. Never fails: an unreadable current file
    // is kept aside (see takeLoadWarning) and counts as absent.
    PersistedAppState load();

    // The message for the user about the last current file that could not be read, once.
    std::optional<QString> takeLoadWarning();

private:
    QString m_fileURL;
    std::optional<QString> m_legacyFileURL;
    std::shared_ptr<const Clock> m_clock;
    std::optional<QString> m_loadWarning;
};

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

// Field by field, the current state winning; see the store's load.
PersistedAppState mergeLegacyState(const PersistedAppState& current,
                                   const PersistedAppState& legacy);

// Roots of the legacy state join the current ones; at a resolved path both hold, the
// preferred root takes the existing one's place.
QList<SkillRoot> mergeRoots(const QList<SkillRoot>& current, const QList<SkillRoot>& legacy);

// Whether the candidate root should replace the existing root at the same place.
bool prefersRoot(const SkillRoot& candidate, const SkillRoot& existing);
