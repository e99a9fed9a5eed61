#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace Fixtures {

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        QTest::qFail(qPrintable(QStringLiteral("cannot write fixture ") + path), __FILE__,
                     __LINE__);
    file.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray skillDocument(const QString& name, const QString& description, const QString& body) {
    return QStringLiteral("---\nname: %1\ndescription: %2\n---\n%3")
        .arg(name, description, body)
        .toUtf8();
}

QString makeSkill(const QString& folder, const QString& name, const QString& description,
                  const QMap<QString, QByteArray>& files) {
    writeFile(folder + QStringLiteral("/SKILL.md"), skillDocument(name, description));
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        writeFile(folder + u'/' + it.key(), it.value());
    return folder;
}

void makeLink(const QString& target, const QString& link) {
    QDir().mkpath(QFileInfo(link).path());
    if (!QFile::link(target, link))
        QTest::qFail(qPrintable(QStringLiteral("cannot link ") + link), __FILE__, __LINE__);
}

} // namespace Fixtures
