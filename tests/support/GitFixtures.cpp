/*
 * Builds real git repositories for tests by running the git program. git() runs one command
 * synchronously and fails the test on any error. GitRemote pairs a bare repository with a scratch
 * working clone whose origin is that bare folder. Changes from write, writeSkill, link, move and
 * remove stay in the scratch clone until commit stages everything, commits, pushes to main and
 * returns the new commit id. The constructor also adds an insteadOf rule to the test's git
 * configuration, so the GitHub address reaches the bare folder.
 */
#include "support/GitFixtures.h"

#include "support/Fixtures.h"
#include "support/WaitLimit.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

namespace Fixtures {

QString git(const QStringList& arguments, const QString& workingDirectory) {
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    // Standard input comes from the null device, so a git command that asks for input reads end of
    // file at once rather than waiting on the test's input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("git"), arguments);
    // A timeout, a crash and a nonzero exit all count as failure, and the message carries the
    // command line and git's standard error.
    if (!process.waitForFinished(kWaitLimitMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        QTest::qFail(qPrintable(QStringLiteral("git %1 failed: %2")
                                    .arg(arguments.join(u' '),
                                         QString::fromUtf8(process.readAllStandardError()))),
                     __FILE__, __LINE__);
    }
    // Trimmed so that callers such as commit get the bare id without its trailing newline.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The bare repository sits under remotes/<name>.git and the scratch clone under scratch/<name>,
// both inside the environment's root.
GitRemote::GitRemote(const TestEnvironment& environment, const QString& name)
    : m_bare(environment.root() + QStringLiteral("/remotes/") + name + QStringLiteral(".git"))
    , m_work(environment.root() + QStringLiteral("/scratch/") + name)
    , m_url(QStringLiteral("https://github.com/vesk-tests/") + name + QStringLiteral(".git")) {
    QDir().mkpath(m_bare);
    QDir().mkpath(m_work);
    git({QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--bare"),
         QStringLiteral("-b"), QStringLiteral("main"), m_bare},
        environment.root());
    git({QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("-b"),
         QStringLiteral("main"), m_work},
        environment.root());
    // Origin names the bare folder's path directly, so pushes from commit need no address
    // rewriting.
    git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), m_bare},
        m_work);
    // Writes url.<bare>.insteadOf = <GitHub address> into the file that TestEnvironment points
    // GIT_CONFIG_GLOBAL at. Any git run in the test that is handed the GitHub address then reaches
    // the bare folder.
    git({QStringLiteral("config"), QStringLiteral("--file"), environment.gitConfigPath(),
         QStringLiteral("url.") + m_bare + QStringLiteral(".insteadOf"), m_url},
        environment.root());
}

void GitRemote::write(const QString& relative, const QByteArray& bytes) const {
    writeFile(m_work + u'/' + relative, bytes);
}

void GitRemote::writeSkill(const QString& folder, const QString& name) const {
    write(folder + QStringLiteral("/SKILL.md"),
          skillDocument(name, name + QStringLiteral(" skill")));
}

void GitRemote::link(const QString& target, const QString& relative) const {
    makeLink(target, m_work + u'/' + relative);
}

void GitRemote::move(const QString& from, const QString& to) const {
    // git mv will not create a missing destination folder, so the parent of `to` is made first.
    // Both paths are relative to the scratch clone.
    QDir().mkpath(QFileInfo(m_work + u'/' + to).path());
    git({QStringLiteral("mv"), from, to}, m_work);
}

void GitRemote::remove(const QString& relative) const {
    // -r lets a whole folder go; the removal is staged at once and also deletes the files from the
    // clone.
    git({QStringLiteral("rm"), QStringLiteral("-r"), QStringLiteral("--quiet"), relative}, m_work);
}

QString GitRemote::commit(const QString& message) const {
    // --all stages new, changed and deleted files, including those made by write and link, which
    // nothing has staged yet.
    git({QStringLiteral("add"), QStringLiteral("--all")}, m_work);
    // The author identity is passed for this command alone. --allow-empty and
    // --allow-empty-message let a test commit with no change or an empty message and still get a
    // new id.
    git({QStringLiteral("-c"), QStringLiteral("user.name=Vesk Tests"), QStringLiteral("-c"),
         QStringLiteral("user.email=tests@vesk.invalid"), QStringLiteral("commit"),
         QStringLiteral("--quiet"), QStringLiteral("--allow-empty"),
         QStringLiteral("--allow-empty-message"), QStringLiteral("-m"), message},
        m_work);
    // HEAD:main pushes the current commit to main on the bare repository, whatever the scratch
    // branch is called.
    git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("origin"),
         QStringLiteral("HEAD:main")},
        m_work);
    return git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, m_work);
}

} // namespace Fixtures
