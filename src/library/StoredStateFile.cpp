/*
 * Reads and writes the application's stored state files, and moves aside any file that cannot be
 * read or has already been merged from the legacy folder, under a name that is still free.
 * readStoredFile tells absence (nullopt) apart from failure (throws); writeStoredFile turns a
 * failed atomic write into false. The message builders word these outcomes for the user.
 */
#include "library/StoredStateFile.h"

#include "library/FileHelpers.h"
#include "library/StorageLocations.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The name itself when nothing is there, else the name with "-2", "-3", ... appended.
QString freeName(const QString& name) {
    QString candidate = name;
    // A dangling link counts as taken too, so a move never lands on it; for example, if
    // "state.merged" is taken, the next try is "state.merged-2", then "-3".
    for (int number = 2; itemExists(candidate) || isSymbolicLink(candidate); ++number)
        candidate = name + u'-' + QString::number(number);
    return candidate;
}

} // namespace

std::optional<QByteArray> readStoredFile(const QString& file) {
    if (!itemExists(file))
        return std::nullopt;
    // A folder at the path is an error, not absence.
    if (QFileInfo(file).isDir())
        throw FileSystemError(file, std::make_error_code(std::errc::is_a_directory));
    QFile stored(file);
    if (!stored.open(QIODevice::ReadOnly))
        throw FileSystemError(file, stored.errorString());
    const QByteArray bytes = stored.readAll();
    // readAll can return partial data when it fails, so the error is checked afterwards to keep a
    // short read from passing as the content.
    if (stored.error() != QFileDevice::NoError)
        throw FileSystemError(file, stored.errorString());
    return bytes;
}

QString keepUnreadableFileAside(const QString& file, const QDateTime& now) {
    // The timestamp is in UTC so the name does not depend on the local time zone; freeName handles
    // two files set aside within the same second.
    const QString keptAs = freeName(file + QStringLiteral(".unreadable-") +
                                    now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")));
    moveItem(file, keptAs);
    return keptAs;
}

void setMergedLegacyFileAside(const QString& file) {
    // The file is renamed so that the next start does not find it and merge it again.
    moveItem(file, freeName(file + QStringLiteral(".merged")));
}

bool writeStoredFile(const QString& file, const QByteArray& bytes) {
    try {
        writeFileAtomically(file, bytes);
        return true;
    } catch (const FileSystemError&) {
        return false;
    }
}

std::pair<QString, QString> defaultStoredFiles(const QString& name) {
    // Calls storageDirectories with no base, so it can throw and can migrate the legacy folder
    // first.
    const StorageDirectories directories = storageDirectories();
    return {directories.current + u'/' + name, directories.legacy + u'/' + name};
}

QString unreadableFileKeptAsideMessage(const QString& document, const QString& file,
                                       const QString& keptAs, const QString& reason) {
    return QStringLiteral("Vesk could not read its %1 in \"%2\", so it kept that file as \"%3\" "
                          "and continued without it. Reason: %4")
        .arg(document, file, keptAs, reason);
}

QString mergedLegacyFileLeftInPlaceMessage(const QString& document, const QString& file,
                                           const QString& moveFailure) {
    return QStringLiteral("Vesk merged its earlier %1 from \"%2\" but could not set that file "
                          "aside (%3), so it will merge it again at every start and bring back "
                          "items deleted since. Move or remove that file to stop this.")
        .arg(document, file, moveFailure);
}

QString unreadableFileLeftInPlaceMessage(const QString& document, const QString& file,
                                         const QString& moveFailure, const QString& reason) {
    return QStringLiteral("Vesk could not read its %1 in \"%2\" and could not keep that file "
                          "aside (%3), so it left the file as it is. Reason: %4")
        .arg(document, file, moveFailure, reason);
}
