/*
 * Builds a temporary root holding home, data and config folders and a git configuration file, then
 * points the process's HOME, XDG and git variables at them. The destructor gives each variable
 * back its earlier value, or unsets it if it had none.
 */
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <cstdlib>

TestEnvironment::TestEnvironment() {
    Q_ASSERT(m_root.isValid());
    QDir().mkpath(home());
    QDir().mkpath(dataDirectory());
    QDir().mkpath(root() + QStringLiteral("/config"));

    QFile config(gitConfigPath());
    // The git file sets an author identity, main as the first branch and no commit signing, so git
    // commands in tests need no user setup. When the open fails, no file is written.
    if (config.open(QIODevice::WriteOnly)) {
        config.write("[user]\n\tname = Vesk Tests\n\temail = tests@vesk.invalid\n"
                     "[init]\n\tdefaultBranch = main\n"
                     "[commit]\n\tgpgsign = false\n");
    }

    setVariable("HOME", QFile::encodeName(home()));
    setVariable("XDG_DATA_HOME", QFile::encodeName(dataDirectory()));
    setVariable("XDG_CONFIG_HOME", QFile::encodeName(root() + QStringLiteral("/config")));
    setVariable("GIT_CONFIG_GLOBAL", QFile::encodeName(gitConfigPath()));
    // GIT_CONFIG_NOSYSTEM skips the machine-wide file, and GIT_TERMINAL_PROMPT=0 makes git fail
    // rather than ask for credentials.
    setVariable("GIT_CONFIG_NOSYSTEM", "1");
    setVariable("GIT_TERMINAL_PROMPT", "0");
}

TestEnvironment::~TestEnvironment() {
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
        // A null saved value means the variable was unset before, so it is unset again rather than
        // set to empty.
        if (it.value())
            qputenv(it.key().constData(), *it.value());
        else
            qunsetenv(it.key().constData());
    }
}

QString TestEnvironment::path(const QString& relative) const {
    const QString full = root() + u'/' + relative;
    QDir().mkpath(QFileInfo(full).path());
    return full;
}

void TestEnvironment::setVariable(const char* name, const QByteArray& value) {
    // Only the first value seen for a name is saved, so setting the same variable twice still
    // restores what the process had before.
    if (!m_saved.contains(name)) {
        m_saved.insert(name, qEnvironmentVariableIsSet(name)
                                 ? std::optional<QByteArray>(qgetenv(name))
                                 : std::nullopt);
    }
    qputenv(name, value);
}
