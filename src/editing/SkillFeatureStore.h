#pragma once

#include "editing/SkillFeatureState.h"
#include "library/Clock.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// Owns skill-features.json: where it lives, the legacy copy left by the former product, and
// how it is encoded. The model loads it once and saves through fileURL and encode.
class SkillFeatureStore {
public:
    // skill-features.json in the application folder and in the legacy folder; prepares the
    // folders first (see storageDirectories). Throws FileSystemError when they cannot be
    // prepared.
    explicit SkillFeatureStore(
        std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());
    SkillFeatureStore(QString fileURL, std::optional<QString> legacyFileURL,
                      std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());

    const QString& fileURL() const { return m_fileURL; }
    const std::optional<QString>& legacyFileURL() const { return m_legacyFileURL; }

    // The stored form: pretty-printed JSON with sorted member names.
    QByteArray encode(const SkillFeatureState& state) const;
    // Throws JsonDecodeError.
    SkillFeatureState decode(const QByteArray& bytes) const;

    // Reads both files, re-keys legacy paths, merges the legacy extras in and writes the
    // result back when the file lacks it. Never fails: an unreadable current file is kept
    // aside (see takeLoadWarning) and counts as absent.
    SkillFeatureState load();

    // The message for the user about the last current file that could not be read, once.
    std::optional<QString> takeLoadWarning();

private:
    QString m_fileURL;
    std::optional<QString> m_legacyFileURL;
    std::shared_ptr<const Clock> m_clock;
    std::optional<QString> m_loadWarning;
};

// An extras key whose path lies in the legacy folder, moved to the current folder.
QString rekeyPathPrefix(const QString& key, const QString& legacyFolder,
                        const QString& currentFolder);

// Every keyed map re-keyed with rekeyPathPrefix. When two keys meet, the entry whose key
// already named the current folder stays.
SkillFeatureState rekeyed(const SkillFeatureState& state, const QString& legacyFolder,
                          const QString& currentFolder);
