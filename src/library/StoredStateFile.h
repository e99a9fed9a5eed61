#pragma once

#include "library/Clock.h"
#include "library/VeskError.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The load shared by the stores of state.json and skill-features.json: read the current and
// the legacy file, combine them, write the result back when the current file lacks it, and set
// a legacy file aside once its content lives in the current file. Nothing the user stored is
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

// `document` names the file for the user, for example "saved state".
QString unreadableFileKeptAsideMessage(const QString& document, const QString& file,
                                       const QString& keptAs, const QString& reason);
QString unreadableFileLeftInPlaceMessage(const QString& document, const QString& file,
                                         const QString& moveFailure, const QString& reason);
QString mergedLegacyFileLeftInPlaceMessage(const QString& document, const QString& file,
                                           const QString& moveFailure);

// `decode(QByteArray)` throws VeskError; `encode(State)` gives the bytes to store;
// `combine(std::optional<State> current, std::optional<State> legacy)` gives the loaded state.
// A message for the user lands in `warning` when the current file could not be read, and
// when a merged legacy file could not be set aside: it is merged again at every load then, so
// entries deleted since would return without a word.
template <typename State, typename Decode, typename Encode, typename Combine>
State loadStoredState(const QString& file, const std::optional<QString>& legacyFile,
                      const Clock& clock, const QString& document, Decode decode, Encode encode,
                      Combine combine, std::optional<QString>& warning) {
    std::optional<State> current;
    bool fileMissing = true;
    bool mayWrite = true;
    try {
        if (const std::optional<QByteArray> bytes = readStoredFile(file)) {
            fileMissing = false;
            current = decode(*bytes);
        }
    } catch (const VeskError& readFailure) {
        try {
            const QString keptAs = keepUnreadableFileAside(file, clock.now());
            fileMissing = true;
            warning = unreadableFileKeptAsideMessage(document, file, keptAs, readFailure.message());
        } catch (const FileSystemError& moveFailure) {
            mayWrite = false;
            warning = unreadableFileLeftInPlaceMessage(document, file, moveFailure.message(),
                                                       readFailure.message());
        }
    }

    std::optional<State> legacy;
    if (legacyFile) {
        try {
            if (const std::optional<QByteArray> bytes = readStoredFile(*legacyFile))
                legacy = decode(*bytes);
        } catch (const VeskError&) {
            // A legacy file that cannot be read is only never merged; it is not written over.
        }
    }

    const State result = combine(current, legacy);
    if (!mayWrite)
        return result;
    const bool stored =
        (!fileMissing && current && result == *current) || writeStoredFile(file, encode(result));
    if (stored && legacy) {
        try {
            setMergedLegacyFileAside(*legacyFile);
        } catch (const FileSystemError& moveFailure) {
            const QString message =
                mergedLegacyFileLeftInPlaceMessage(document, *legacyFile, moveFailure.message());
            warning = warning ? *warning + u'\n' + message : message;
        }
    }
    return result;
}
