#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Small builders of files and skill folders for tests.
namespace Fixtures {

// Writes the bytes, creating parent folders.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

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

} // namespace Fixtures
