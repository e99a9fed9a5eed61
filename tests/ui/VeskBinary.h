#pragma once

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <memory>

// Runs of the application itself, as a user starts them, over the temporary home of a test.
// Needs VESK_BINARY, the path of the built application.
namespace VeskBinary {

// A runtime folder of the user, private as the session makes it.
inline QString runtimeFolder(const TestEnvironment& env,
                             const QString& name = QStringLiteral("runtime")) {
    const QString runtime = env.root() + u'/' + name;
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return runtime;
}

// A run on the offscreen platform over the home of `env`, logging what its shell does; `extra`
// adds to its environment.
inline std::unique_ptr<QProcess> start(const TestEnvironment& env, const QString& runtime,
                                       const QProcessEnvironment& extra = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("vesk.shell.info=true"));
    environment.insert(QStringLiteral("HOME"), env.home());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), env.dataDirectory());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), env.root() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), env.gitConfigPath());
    environment.insert(extra);
    auto vesk = std::make_unique<QProcess>();
    vesk->setProcessEnvironment(environment);
    vesk->start(QStringLiteral(VESK_BINARY), {});
    return vesk;
}

// True while `vesk` holds the lock at `lockFile`.
inline bool holds(const QProcess& vesk, const QString& lockFile) {
    qint64 owner = 0;
    QString hostName;
    QString application;
    return QLockFile(lockFile).getLockInfo(&owner, &hostName, &application) &&
           owner == vesk.processId();
}

} // namespace VeskBinary
