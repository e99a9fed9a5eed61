/*
 * Holds file-system and value helpers for tests: writing and reading fixture files, building skill
 * folders around a SKILL.md, creating and reading symbolic links, setting modification times,
 * loading golden files, parsing UTC timestamps and making a locale-fixed collator. Write and link
 * failures are reported as test failures through QTest, while a missing golden file aborts the
 * whole run.
 */
#include "support/Fixtures.h"

#include "library/JsonSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <filesystem>

namespace Fixtures {

void writeFile(const QString& path, const QByteArray& bytes) {
    // Parent folders are created first so a fixture can be written at any depth.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        QTest::qFail(qPrintable(QStringLiteral("cannot write fixture ") + path), __FILE__,
                     __LINE__);
    file.write(bytes);
}

QStringList treeOf(const QString& folder) {
    QStringList entries;
    // Hidden and system entries are included and Subdirectories descends, so the list covers the
    // whole tree.
    QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext())
        entries.append(QDir(folder).relativeFilePath(walk.next()));
    // Paths are relative to the folder and sorted, so the result does not depend on the order the
    // file system lists entries in.
    entries.sort();
    return entries;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray skillDocument(const QString& name, const QString& description, const QString& body) {
    // Values are placed without quoting; skillDocument("a", "b", "c") gives "---\nname:
    // a\ndescription: b\n---\nc".
    return QStringLiteral("---\nname: %1\ndescription: %2\n---\n%3")
        .arg(name, description, body)
        .toUtf8();
}

QString makeSkill(const QString& folder, const QString& name, const QString& description,
                  const QMap<QString, QByteArray>& files) {
    writeFile(folder + QStringLiteral("/SKILL.md"), skillDocument(name, description));
    // Keys are paths relative to the skill folder, and writeFile creates any subfolders they name.
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        writeFile(folder + u'/' + it.key(), it.value());
    return folder;
}

void makeLink(const QString& target, const QString& link) {
    QDir().mkpath(QFileInfo(link).path());
    if (!QFile::link(target, link))
        QTest::qFail(qPrintable(QStringLiteral("cannot link ") + link), __FILE__, __LINE__);
}

QString storedLink(const QString& path) {
    std::error_code ec;
    // read_symlink gives the target as stored in the link, not resolved; any error, such as a path
    // that is not a link, gives an empty string.
    const auto target = std::filesystem::read_symlink(QFile::encodeName(path).toStdString(), ec);
    return ec ? QString() : QFile::decodeName(QByteArray::fromStdString(target.string()));
}

bool setModificationDate(const QString& path, const QDateTime& date) {
    QFile file(path);
    // setFileTime needs an open file; false if opening or setting the time fails.
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(date, QFileDevice::FileModificationTime);
}

QByteArray goldenFile(const QString& foundPath) {
    QFile file(foundPath);
    // An empty path aborts as well as an unreadable one.
    if (foundPath.isEmpty() || !file.open(QIODevice::ReadOnly))
        qFatal("missing test data file %s", qPrintable(foundPath));
    return file.readAll();
}

QDateTime utc(const char* text) {
    // The result is dereferenced without a check, so the text must be a date that parseJsonDate
    // accepts.
    return *parseJsonDate(QString::fromLatin1(text));
}

QCollator englishCollator() {
    // A fixed English locale and case-insensitive comparison give the same sort order on every
    // machine.
    QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace Fixtures
