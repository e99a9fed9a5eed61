#pragma once

#include "library/Clock.h"
#include "library/FileHelpers.h"
#include "library/JsonSupport.h"
#include "library/VeskError.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

// The files that hold a record between runs, state.json and skill-features.json, each with its
// copy left in the legacy folder by the former product. Loading reads the current and the
// legacy file, combines them, writes the result back when the current file lacks it, and sets a
// legacy file aside once its content lives in the current file. Nothing the user stored is
// written over: a current file that does not decode is kept aside under a new name first.

// The bytes at the path; none when nothing is there (a dangling link counts as nothing).
// Throws FileSystemError when something is there but cannot be read.
std::optional<QByteArray> readStoredFile(const QString& file);

// Moves the file to "<file>.unreadable-<UTC time>" (a free name) and returns that path.
// Throws FileSystemError.
QString keepUnreadableFileAside(const QString& file, const QDateTime& now);

// Renames a legacy file that has been merged into the current file to "<file>.merged" (a free
// name), so its entries are not merged again. Throws FileSystemError.
void setMergedLegacyFileAside(const QString& file);

// Replaces the file atomically; false when that failed.
bool writeStoredFile(const QString& file, const QByteArray& bytes);

// The file of that name in the application folder and in the legacy folder; prepares the
// folders first (see storageDirectories). Throws FileSystemError when they cannot be prepared.
std::pair<QString, QString> defaultStoredFiles(const QString& name);

// `document` names the file for the user, for example "saved state".
QString unreadableFileKeptAsideMessage(const QString& document, const QString& file,
                                       const QString& keptAs, const QString& reason);
QString unreadableFileLeftInPlaceMessage(const QString& document, const QString& file,
                                         const QString& moveFailure, const QString& reason);
QString mergedLegacyFileLeftInPlaceMessage(const QString& document, const QString& file,
                                           const QString& moveFailure);

// What differs between the stored records, declared beside each record's store:
//   static QString fileName();  the file's name in the application folder
//   static QString document();  names the file for the user, for example "saved state"
//   static Record combine(const std::optional<Record>& current,
//                         const std::optional<Record>& legacy, const QString& legacyFolder,
//                         const QString& currentFolder);
//                               the loaded record from the files that decoded
template <typename Record> struct StoredStateFormat;

// Owns one state file: where it lives, its legacy copy, and its stored form (the record's JSON,
// pretty-printed with sorted keys). The store keeps no state between loads but the warning.
template <typename Record> class StoredStateFile {
    using Format = StoredStateFormat<Record>;

public:
    // The file in the application folder and in the legacy folder; see defaultStoredFiles.
    explicit StoredStateFile(std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>())
        : StoredStateFile(defaultStoredFiles(Format::fileName()), std::move(clock)) {}
    StoredStateFile(QString fileURL, std::optional<QString> legacyFileURL,
                    std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>())
        : m_fileURL(std::move(fileURL))
        , m_legacyFileURL(std::move(legacyFileURL))
        , m_clock(std::move(clock)) {}

    const QString& fileURL() const { return m_fileURL; }
    const std::optional<QString>& legacyFileURL() const { return m_legacyFileURL; }

    // Safe on any thread: it reads nothing but the record.
    QByteArray encode(const Record& record) const { return encodeJsonDocument(record.toJson()); }
    // Throws JsonDecodeError.
    Record decode(const QByteArray& bytes) const {
        return Record::fromJson(decodeJsonObject(bytes));
    }

    // Reads both files, combines them and writes the result back when the file lacks it. Never
    // fails: an unreadable current file is kept aside and counts as absent. A message for the
    // user (see takeLoadWarning) is kept when the current file could not be read, and when a
    // merged legacy file could not be set aside: it is merged again at every load then, so
    // entries deleted since would return without a word.
    Record load();

    // The message for the user about the last load, once.
    std::optional<QString> takeLoadWarning() { return std::exchange(m_loadWarning, std::nullopt); }

private:
    StoredStateFile(std::pair<QString, QString> files, std::shared_ptr<const Clock> clock)
        : StoredStateFile(std::move(files.first), std::move(files.second), std::move(clock)) {}

    QString m_fileURL;
    std::optional<QString> m_legacyFileURL;
    std::shared_ptr<const Clock> m_clock;
    std::optional<QString> m_loadWarning;
};

template <typename Record> Record StoredStateFile<Record>::load() {
    std::optional<Record> current;
    bool fileMissing = true;
    bool mayWrite = true;
    try {
        if (const std::optional<QByteArray> bytes = readStoredFile(m_fileURL)) {
            fileMissing = false;
            current = decode(*bytes);
        }
    } catch (const VeskError& readFailure) {
        try {
            const QString keptAs = keepUnreadableFileAside(m_fileURL, m_clock->now());
            fileMissing = true;
            m_loadWarning = unreadableFileKeptAsideMessage(Format::document(), m_fileURL, keptAs,
                                                           readFailure.message());
        } catch (const FileSystemError& moveFailure) {
            mayWrite = false;
            m_loadWarning = unreadableFileLeftInPlaceMessage(
                Format::document(), m_fileURL, moveFailure.message(), readFailure.message());
        }
    }

    std::optional<Record> legacy;
    if (m_legacyFileURL) {
        try {
            if (const std::optional<QByteArray> bytes = readStoredFile(*m_legacyFileURL))
                legacy = decode(*bytes);
        } catch (const VeskError&) {
            // A legacy file that cannot be read is only never merged; it is not written over.
        }
    }

    const QString currentFolder = parentFolder(m_fileURL);
    const QString legacyFolder = m_legacyFileURL ? parentFolder(*m_legacyFileURL) : currentFolder;
    const Record result = Format::combine(current, legacy, legacyFolder, currentFolder);
    if (!mayWrite)
        return result;
    const bool stored = (!fileMissing && current && result == *current) ||
                        writeStoredFile(m_fileURL, encode(result));
    if (stored && legacy) {
        try {
            setMergedLegacyFileAside(*m_legacyFileURL);
        } catch (const FileSystemError& moveFailure) {
            const QString message = mergedLegacyFileLeftInPlaceMessage(
                Format::document(), *m_legacyFileURL, moveFailure.message());
            m_loadWarning = m_loadWarning ? *m_loadWarning + u'\n' + message : message;
        }
    }
    return result;
}
