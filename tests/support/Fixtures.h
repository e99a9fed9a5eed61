#pragma once

#include <QByteArray>
#include <QCollator>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

// Small builders of files and skill folders for tests.
namespace Fixtures {

// Writes the bytes, creating parent folders.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
// Every entry below the folder, hidden ones included, as sorted relative paths.
QStringList treeOf(const QString& folder);

// The text of a SKILL.md with the given name and description.
QByteArray skillDocument(const QString& name, const QString& description,
                         const QString& body = QStringLiteral("Body\n"));

// Creates `folder` with a SKILL.md and, for each entry of `files`, a supporting file at that
// relative path. Returns the folder.
QString makeSkill(const QString& folder, const QString& name,
                  const QString& description = QStringLiteral("A test skill"),
                  const QMap<QString, QByteArray>& files = {});

// A symbolic link at `link` pointing at `target`; parent folders are created.
void makeLink(const QString& target, const QString& link);

// The destination text a link stores, exactly; empty when the path holds no link.
QString storedLink(const QString& path);

// Sets the file's modification date; false when that fails.
[[nodiscard]] bool setModificationDate(const QString& path, const QDateTime& date);

// The bytes of a test data file found with QFINDTESTDATA; stops the test program when the
// file is missing, since every later comparison would fail for the wrong reason.
QByteArray goldenFile(const QString& foundPath);

// A date from its strict JSON text, such as "2026-01-01T00:00:00Z".
QDateTime utc(const char* text);

// Orders names as an English-speaking user's locale does, ignoring case.
QCollator englishCollator();

} // namespace Fixtures
