#include "installs/GitCommandRunner.h"

#include "support/Fixtures.h"
#include "support/GitFixtures.h"
#include "support/TaskSupport.h"
#include "support/TestEnvironment.h"
#include "support/WaitLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <functional>
#include <map>
#include <memory>
#include <tuple>

using namespace Fixtures;
using namespace std::chrono_literals;

class TestGitCommandRunner : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void clonesFromAGitHubAddress();
    void readsAndRepairsOrigin();
    void fetchesAndComparesCommits();
    void listsChangedFilesUnquotedAndWithoutRenames();
    void listsAtMostTheAskedCommits();
    void resetsAndReportsStatus();
    void showsFilesAsStored();
    void runReturnsBothStreams();
    void failedCommandsNameTheCommand_data();
    void failedCommandsNameTheCommand();
    void missingFolderIsNamed();
    void neverWorksOnAnotherRepository();
    void fakeGitFailures_data();
    void fakeGitFailures();
    void missingProgramIsALaunchError();
    void gitMissingFromPath();
    void slowNetworkCommandIsStopped();
    void quittingEndsAllButCheckoutWrites_data();
    void quittingEndsAllButCheckoutWrites();
    void endingAFolderEndsItsCommands_data();
    void endingAFolderEndsItsCommands();
    void slowCheckoutWriteIsStopped_data();
    void slowCheckoutWriteIsStopped();
    void destroyedRunnerEndsItsCommands();
    void injectionsRunNothing_data();
    void injectionsRunNothing();
    void acceptedAddresses_data();
    void acceptedAddresses();
    void credentialsNeverShow();
    void redactsPasswords_data();
    void redactsPasswords();

private:
    QString checkoutWithClone();
    // A stand-in for git: a shell script whose body gets the arguments as "$@".
    GitCommandRunnerOptions fakeGitOptions(const QString& body,
                                           std::chrono::milliseconds timeLimit);
    GitCommandRunner fakeGit(const QString& body,
                             std::chrono::milliseconds timeLimit = std::chrono::minutes(10));
    // A stand-in for git that accepts the branch check unless told to linger in it too; any
    // other command names itself in "leader", starts a helper in its process group that names
    // itself in "helper", and waits for it. The helper ends once the file "release" appears, or
    // after some twenty seconds by making the file "helper-ended".
    QString lingeringGit(bool answersBranchCheck = true) const;
    // Starts the runner's operation of that name (a row of the kinds table) on the test's root.
    QCoro::Task<> startCommand(const GitCommandRunner& runner, const QString& operation) const;

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<GitRemote> remote;
    GitCommandRunner runner;
    QString firstCommit;
};

void TestGitCommandRunner::init() {
    env = std::make_unique<TestEnvironment>();
    remote = std::make_unique<GitRemote>(*env, "skills");
    remote->writeSkill("skills/a", "alpha");
    remote->write("docs/readme.md", "Read me\n");
    firstCommit = remote->commit("First");
}

void TestGitCommandRunner::cleanup() {
    remote.reset();
    env.reset();
}

QString TestGitCommandRunner::checkoutWithClone() {
    const QString checkout = env->path("checkouts/one");
    awaitTask(runner.clone(remote->githubURL(), "main", checkout));
    return checkout;
}

GitCommandRunnerOptions TestGitCommandRunner::fakeGitOptions(const QString& body,
                                                             std::chrono::milliseconds timeLimit) {
    const QString script = env->path("fake-git.sh");
    writeFile(script, ("#!/bin/sh\n" + body + "\n").toUtf8());
    GitCommandRunnerOptions options;
    options.program = "/bin/sh";
    options.programArguments = {script};
    options.networkTimeLimit = timeLimit;
    return options;
}

GitCommandRunner TestGitCommandRunner::fakeGit(const QString& body,
                                               std::chrono::milliseconds timeLimit) {
    return GitCommandRunner(fakeGitOptions(body, timeLimit));
}

QString TestGitCommandRunner::lingeringGit(bool answersBranchCheck) const {
    return QString("cd '%1'\n"
                   "%2"
                   "echo $$ > leader.new && mv leader.new leader\n"
                   "(for i in $(seq 400); do [ -e release ] && exit 0; sleep 0.05; done\n"
                   " touch helper-ended) &\n"
                   "echo $! > helper.new && mv helper.new helper\n"
                   "wait")
        .arg(env->root(), answersBranchCheck
                              ? "if [ \"$1\" = check-ref-format ]; then echo \"$3\"; exit 0; fi\n"
                              : "");
}

namespace {

// True once the process has ended: no longer there, or a zombie waiting for its parent.
bool processIsGone(const QByteArray& pid) {
    return !QFileInfo::exists("/proc/" + pid + "/cmdline") ||
           readFile("/proc/" + pid + "/stat").contains(") Z ");
}

QCoro::Task<> discardingResult(auto task) {
    co_await task;
}

} // namespace

QCoro::Task<> TestGitCommandRunner::startCommand(const GitCommandRunner& fake,
                                                 const QString& operation) const {
    const QString root = env->root();
    const std::map<QString, std::function<QCoro::Task<>()>> operations = {
        {"rev-parse", [&] { return discardingResult(fake.revParse(root, "HEAD")); }},
        {"status", [&] { return discardingResult(fake.porcelainStatus(root)); }},
        {"diff", [&] { return discardingResult(fake.changedFiles("HEAD", "origin/main", root)); }},
        {"log",
         [&] { return discardingResult(fake.commitSummaries("HEAD", "origin/main", 6, root)); }},
        {"show", [&] { return discardingResult(fake.showFile("a.txt", "HEAD", root)); }},
        {"get-url", [&] { return discardingResult(fake.originURL(root)); }},
        {"branch check", [&] { return fake.checkBranchName("main"); }},
        {"reset", [&] { return fake.resetHard("HEAD", root); }},
        {"set-url", [&] { return fake.setOriginURL("https://github.com/o/r.git", root); }},
        {"run",
         [&] {
             return discardingResult(fake.run({"config", "--get", "user.name"}, root));
         }},
        {"fetch", [&] { return fake.fetch("main", root); }},
        {"clone", [&] { return fake.clone(remote->githubURL(), "main", env->path("clone")); }},
    };
    return operations.at(operation)();
}

void TestGitCommandRunner::clonesFromAGitHubAddress() {
    const QString checkout = checkoutWithClone();
    QVERIFY(QFileInfo(checkout + "/.git").isDir());
    QCOMPARE(readFile(checkout + "/skills/a/SKILL.md"), skillDocument("alpha", "alpha skill"));
    // Only the followed branch is cloned.
    QCOMPARE(git({"config", "--get-all", "remote.origin.fetch"}, checkout),
             QString("+refs/heads/main:refs/remotes/origin/main"));
}

void TestGitCommandRunner::readsAndRepairsOrigin() {
    const QString checkout = checkoutWithClone();
    // git reports the address with the test's insteadOf mapping applied.
    QCOMPARE(awaitTask(runner.originURL(checkout)), remote->barePath());
    awaitTask(runner.setOriginURL("https://example.com/moved.git", checkout));
    QCOMPARE(awaitTask(runner.originURL(checkout)), QString("https://example.com/moved.git"));
}

void TestGitCommandRunner::fetchesAndComparesCommits() {
    const QString checkout = checkoutWithClone();
    QCOMPARE(awaitTask(runner.revParse(checkout, "HEAD")), firstCommit);

    remote->writeSkill("skills/b", "beta");
    const QString second = remote->commit("Second");
    QCOMPARE(awaitTask(runner.revParse(checkout, "origin/main")), firstCommit);
    awaitTask(runner.fetch("main", checkout));
    QCOMPARE(awaitTask(runner.revParse(checkout, "origin/main")), second);
    QCOMPARE(awaitTask(runner.revParse(checkout, "HEAD")), firstCommit);
    QCOMPARE(awaitTask(runner.changedFiles(firstCommit, "origin/main", checkout)),
             QStringList({"skills/b/SKILL.md"}));
    QCOMPARE(awaitTask(runner.changedFiles("HEAD", firstCommit, checkout)), QStringList());
}

// Non-ASCII names arrive as stored, and a folder moved elsewhere lists its old files too.
void TestGitCommandRunner::listsChangedFilesUnquotedAndWithoutRenames() {
    const QString checkout = checkoutWithClone();
    remote->writeSkill("skills/résumé", "resume");
    remote->move("skills/a", "archive/a");
    remote->commit("Rename");
    awaitTask(runner.fetch("main", checkout));
    QCOMPARE(awaitTask(runner.changedFiles("HEAD", "origin/main", checkout)),
             QStringList({"archive/a/SKILL.md", "skills/a/SKILL.md", "skills/résumé/SKILL.md"}));
}

void TestGitCommandRunner::listsAtMostTheAskedCommits() {
    const QString checkout = checkoutWithClone();
    QStringList commits;
    for (int i = 1; i <= 7; ++i) {
        remote->write("docs/log.md", QByteArray::number(i));
        commits.prepend(remote->commit(i == 7 ? QString() : QString("Change %1").arg(i)));
    }
    awaitTask(runner.fetch("main", checkout));
    const QList<GitRepositoryCommitSummary> summaries =
        awaitTask(runner.commitSummaries("HEAD", "origin/main", 6, checkout));
    QCOMPARE(summaries.size(), 6);
    // Newest first; an empty subject still makes a summary.
    QCOMPARE(summaries.first(), (GitRepositoryCommitSummary{commits[0], "Vesk Tests", ""}));
    QCOMPARE(summaries.last(), (GitRepositoryCommitSummary{commits[5], "Vesk Tests", "Change 2"}));
}

void TestGitCommandRunner::resetsAndReportsStatus() {
    const QString checkout = checkoutWithClone();
    remote->write("docs/readme.md", "Changed\n");
    const QString second = remote->commit("Second");
    awaitTask(runner.fetch("main", checkout));

    QCOMPARE(awaitTask(runner.porcelainStatus(checkout)), QString());
    writeFile(checkout + "/untracked.txt", "x");
    QCOMPARE(awaitTask(runner.porcelainStatus(checkout)), QString("?? untracked.txt"));
    // A user setting that hides untracked files does not hide them here.
    git({"config", "status.showUntrackedFiles", "no"}, checkout);
    QCOMPARE(awaitTask(runner.porcelainStatus(checkout)), QString("?? untracked.txt"));
    QFile::remove(checkout + "/untracked.txt");

    awaitTask(runner.resetHard(second, checkout));
    QCOMPARE(awaitTask(runner.revParse(checkout, "HEAD")), second);
    QCOMPARE(readFile(checkout + "/docs/readme.md"), QByteArray("Changed\n"));
}

void TestGitCommandRunner::showsFilesAsStored() {
    const QString checkout = checkoutWithClone();
    remote->write("docs/latin1.txt", "caf\xE9\n");
    remote->commit("Latin-1");
    awaitTask(runner.fetch("main", checkout));
    QCOMPARE(awaitTask(runner.showFile("docs/readme.md", "origin/main", checkout)),
             QString("Read me\n"));
    // Not UTF-8: no text rather than a repaired one.
    QCOMPARE(awaitTask(runner.showFile("docs/latin1.txt", "origin/main", checkout)), QString());
}

void TestGitCommandRunner::runReturnsBothStreams() {
    const QString checkout = checkoutWithClone();
    const GitCommandOutput output =
        awaitTask(runner.run({"rev-parse", "--abbrev-ref", "HEAD"}, checkout));
    QCOMPARE(output.standardOutput, QString("main\n"));
    QCOMPARE(output.standardError, QString());
}

void TestGitCommandRunner::failedCommandsNameTheCommand_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("git's message") << QStringList({"rev-parse", "--verify", "nope"})
                                   << "Git command failed (git rev-parse --verify nope): fatal: "
                                      "Needed a single revision";
    QTest::newRow("silent failure") << QStringList({"config", "--get", "vesk.missing"})
                                    << "Git command failed (git config --get vesk.missing): No "
                                       "error output.";
}

void TestGitCommandRunner::failedCommandsNameTheCommand() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const QString checkout = checkoutWithClone();
    QCOMPARE(failureText(runner.run(arguments, checkout)), error);
}

void TestGitCommandRunner::missingFolderIsNamed() {
    const QString folder = env->root() + "/deleted";
    QCOMPARE(failureText(runner.porcelainStatus(folder)),
             "Git command failed (git status --porcelain --untracked-files=normal): The folder " +
                 folder + " does not exist.");
}

// A checkout without its clone inside a folder kept in git, or a GIT_DIR inherited from a
// shell, must not make a command work on that other repository.
void TestGitCommandRunner::neverWorksOnAnotherRepository() {
    const QString outer = env->root() + "/dotfiles";
    git({"init", "--quiet", outer}, env->root());
    writeFile(outer + "/checkout/file.txt", "x");
    const QString error = "Git command failed (git rev-parse --verify HEAD): "
                          "fatal: not a git repository (or any of the parent directories): .git";
    QCOMPARE(failureText(runner.revParse(outer + "/checkout", "HEAD")), error);

    const QString checkout = checkoutWithClone();
    qputenv("GIT_DIR", QFile::encodeName(outer + "/.git"));
    const std::optional<QString> head = [&]() -> std::optional<QString> {
        try {
            return awaitTask(runner.revParse(checkout, "HEAD"));
        } catch (const VeskError&) {
            return std::nullopt;
        }
    }();
    qunsetenv("GIT_DIR");
    QCOMPARE(head, std::optional(firstCommit));
}

void TestGitCommandRunner::fakeGitFailures_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("error");
    QTest::newRow("blank lines only") << "printf '\\n  \\n\\t\\n' >&2; exit 3"
                                      << "Git command failed (git status --porcelain "
                                         "--untracked-files=normal): No error output.";
    QTest::newRow("trimmed message") << "printf '\\n fatal: broken\\n\\n' >&2; exit 1"
                                     << "Git command failed (git status --porcelain "
                                        "--untracked-files=normal): fatal: broken";
    QTest::newRow("killed by a signal") << "echo dying >&2; kill -9 $$"
                                        << "Git command failed (git status --porcelain "
                                           "--untracked-files=normal): dying";
}

void TestGitCommandRunner::fakeGitFailures() {
    QFETCH(QString, body);
    QFETCH(QString, error);
    const GitCommandRunner fake = fakeGit(body);
    QCOMPARE(failureText(fake.porcelainStatus(env->root())), error);
}

void TestGitCommandRunner::missingProgramIsALaunchError() {
    GitCommandRunnerOptions options;
    options.program = env->root() + "/missing/env";
    const GitCommandRunner missing(options);
    try {
        awaitTask(missing.revParse(env->root(), "HEAD"));
        QFAIL("the command should not start");
    } catch (const GitCommandRunnerError&) {
        QFAIL("a launch failure is no failed git command");
    } catch (const GitLaunchError& error) {
        QVERIFY2(error.message().startsWith(options.program + ": "), qPrintable(error.message()));
    }
}

void TestGitCommandRunner::gitMissingFromPath() {
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(env->path("empty-bin")));
    const std::optional<QString> error = failureText(runner.revParse(env->root(), "HEAD"));
    qputenv("PATH", path);
    QVERIFY(error);
    QVERIFY2(error->startsWith("Git command failed (git rev-parse --verify HEAD): "
                               "/usr/bin/env: "),
             qPrintable(*error));
    QVERIFY2(error->endsWith("No such file or directory"), qPrintable(*error));
}

// The stand-in accepts the branch check, then starts a helper, names it in a file it moves into
// place whole, and never ends on its own. On a loaded machine the limit may stop the stand-in
// before it has named its helper; the test then tries again with twice the limit, and checks
// the helper once it knows its name.
void TestGitCommandRunner::slowNetworkCommandIsStopped() {
    const QString pidFile = env->path("sleeper.pid");
    const QString script =
        QString("if [ \"$1\" = check-ref-format ]; then echo \"$3\"; exit 0; fi\n"
                "sleep 600 & echo $! > '%1.new' && mv '%1.new' '%1'; wait")
            .arg(pidFile);
    const GitCommandRunner slow = fakeGit(script, 1s);
    QCOMPARE(failureText(slow.fetch("main", env->root())),
             QString("Git command failed (git fetch --prune origin main): Git did not finish "
                     "within 1 second and was stopped."));
    for (std::chrono::seconds limit = 2s; !QFileInfo::exists(pidFile); limit *= 2) {
        QVERIFY2(limit < std::chrono::milliseconds(kWaitLimitMs),
                 "the stand-in never started its helper");
        const GitCommandRunner slower = fakeGit(script, limit);
        QVERIFY(failureText(slower.fetch("main", env->root()))
                    .value_or(QString())
                    .endsWith(" and was stopped."));
    }
    // The helper the command started went down with it.
    const QByteArray sleeper = readFile(pidFile).trimmed();
    QVERIFY(!sleeper.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists("/proc/" + sleeper + "/cmdline") ||
                                 readFile("/proc/" + sleeper + "/stat").contains(") Z "),
                             kWaitLimitMs);
}

namespace {

// Every command the runner runs, by the kind that decides how it ends at quit.
void commandKinds(bool checkoutWritesOnly) {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("endsAtQuit");
    const QList<std::tuple<const char*, QString, bool>> rows = {
        {"rev-parse", "git rev-parse --verify HEAD", true},
        {"status", "git status --porcelain --untracked-files=normal", true},
        {"diff", "git diff --name-only --no-renames -z HEAD..origin/main", true},
        {"log", "git log --format=%H%x1f%an%x1f%s --max-count=6 HEAD..origin/main", true},
        {"show", "git show HEAD:a.txt", true},
        {"get-url", "git remote get-url origin", true},
        {"branch check", "git check-ref-format --branch main", true},
        {"fetch", "git fetch --prune origin main", true},
        {"clone",
         "git clone --quiet --branch main --single-branch "
         "https://github.com/vesk-tests/skills.git",
         true},
        {"reset", "git reset --hard HEAD", false},
        {"set-url", "git remote set-url origin https://github.com/o/r.git", false},
        // Handed any command, so taken for one that may write.
        {"run", "git config --get user.name", false},
    };
    for (const auto& [operation, command, endsAtQuit] : rows) {
        if (!checkoutWritesOnly || !endsAtQuit)
            QTest::newRow(operation) << operation << command << endsAtQuit;
    }
}

} // namespace

void TestGitCommandRunner::quittingEndsAllButCheckoutWrites_data() {
    commandKinds(false);
}

// Stopping a read or a transfer loses nothing, so quitting ends them with their process group at
// once; a checkout write could be left half done, so it finishes. Nothing starts afterwards.
void TestGitCommandRunner::quittingEndsAllButCheckoutWrites() {
    QFETCH(QString, operation);
    QFETCH(QString, command);
    QFETCH(bool, endsAtQuit);
    const GitCommandRunner fake = fakeGit(lingeringGit(operation != "branch check"));
    QCoro::Task<> running = startCommand(fake, operation);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(env->path("helper")), kWaitLimitMs);
    const QByteArray leader = readFile(env->path("leader")).trimmed();
    const QByteArray helper = readFile(env->path("helper")).trimmed();

    fake.endCommandsForQuit();
    if (endsAtQuit) {
        QCOMPARE(failureText(std::move(running)),
                 "Git command failed (" + command + "): Vesk is quitting, so git was stopped.");
        // The whole process group went, the helper long before it would have ended.
        QTRY_VERIFY_WITH_TIMEOUT(processIsGone(leader) && processIsGone(helper), kWaitLimitMs);
        QVERIFY(!QFileInfo::exists(env->path("helper-ended")));
    } else {
        writeFile(env->path("release"), "");
        QCOMPARE(failureText(std::move(running)), std::nullopt);
        // Released while it ran, after the quit, rather than ended on its own before.
        QVERIFY(!QFileInfo::exists(env->path("helper-ended")));
    }

    QVERIFY(QFile::remove(env->path("leader")));
    QCOMPARE(failureText(startCommand(fake, operation)),
             "Git command failed (" + command + "): Vesk is quitting, so git was not started.");
    QVERIFY(!QFileInfo::exists(env->path("leader")));
}

void TestGitCommandRunner::endingAFolderEndsItsCommands_data() {
    commandKinds(false);
}

// A folder about to be removed: a command of any kind that works in it, or clones into it, ends
// with its process group before the folder goes, and none starts there again. Ending another
// folder leaves it alone.
void TestGitCommandRunner::endingAFolderEndsItsCommands() {
    QFETCH(QString, operation);
    QFETCH(QString, command);
    const QString folder = operation == "clone"          ? env->path("clone")
                           : operation == "branch check" ? QDir::rootPath()
                                                         : env->root();
    const GitCommandRunner fake = fakeGit(lingeringGit(operation != "branch check"));
    QCoro::Task<> running = startCommand(fake, operation);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(env->path("helper")), kWaitLimitMs);
    const QByteArray leader = readFile(env->path("leader")).trimmed();
    const QByteArray helper = readFile(env->path("helper")).trimmed();

    awaitTask(fake.endCommandsIn({env->path("elsewhere")}));
    QVERIFY(!processIsGone(leader));
    awaitTask(fake.endCommandsIn({folder}));
    QVERIFY(processIsGone(leader));
    QCOMPARE(failureText(std::move(running)), "Git command failed (" + command +
                                                  "): Its folder is being removed, so git was "
                                                  "stopped.");
    QTRY_VERIFY_WITH_TIMEOUT(processIsGone(helper), kWaitLimitMs);
    QVERIFY(!QFileInfo::exists(env->path("helper-ended")));

    QVERIFY(QFile::remove(env->path("leader")));
    QCOMPARE(failureText(startCommand(fake, operation)),
             "Git command failed (" + command +
                 "): Its folder is being removed, so git was not "
                 "started.");
    QVERIFY(!QFileInfo::exists(env->path("leader")));
}

void TestGitCommandRunner::slowCheckoutWriteIsStopped_data() {
    commandKinds(true);
}

void TestGitCommandRunner::slowCheckoutWriteIsStopped() {
    QFETCH(QString, operation);
    QFETCH(QString, command);
    GitCommandRunnerOptions options = fakeGitOptions("sleep 30", 10min);
    options.checkoutWriteTimeLimit = 1s;
    const GitCommandRunner slow(options);
    QCOMPARE(failureText(startCommand(slow, operation)),
             "Git command failed (" + command +
                 "): Git did not finish within 1 second and was stopped.");
}

void TestGitCommandRunner::destroyedRunnerEndsItsCommands() {
    auto fake = std::make_unique<GitCommandRunner>(fakeGitOptions(lingeringGit(), 10min));
    // A checkout write, which quitting alone would leave to finish.
    QCoro::Task<> running = fake->resetHard("HEAD", env->root());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(env->path("helper")), kWaitLimitMs);
    const QByteArray leader = readFile(env->path("leader")).trimmed();
    const QByteArray helper = readFile(env->path("helper")).trimmed();

    fake.reset();
    QCOMPARE(failureText(std::move(running)),
             QString("Git command failed (git reset --hard HEAD): Vesk is quitting, so git was "
                     "stopped."));
    QTRY_VERIFY_WITH_TIMEOUT(processIsGone(leader) && processIsGone(helper), kWaitLimitMs);
    QVERIFY(!QFileInfo::exists(env->path("helper-ended")));
}

void TestGitCommandRunner::injectionsRunNothing_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error"); // empty: git's own refusal

    const auto invalidBranch = [](const QString& branch) {
        return "\"" + branch + "\" is not a valid git branch name.";
    };
    const auto unsupported = [](const QString& address) {
        return "The repository address \"" + address +
               "\" is not supported. Use an https:// or ssh:// address, a user@host:path address "
               "or a local folder.";
    };
    const QStringList refusedAddresses{"-oProxyCommand=touch MARKER", "ext::sh -c touch% MARKER",
                                       "fd::3", "http://example.com/MARKER.git",
                                       "https://example.com/a\nMARKER"};
    for (const QString& address : refusedAddresses) {
        QTest::addRow("clone from %s", qPrintable(address))
            << "clone address" << address << unsupported(address);
    }
    const QString option = "-oProxyCommand=touch MARKER";
    QTest::newRow("origin address") << "set origin" << option << unsupported(option);
    const QString uploadPack = "--upload-pack=touch MARKER";
    QTest::newRow("clone branch") << "clone branch" << uploadPack << invalidBranch(uploadPack);
    QTest::newRow("fetch branch") << "fetch" << uploadPack << invalidBranch(uploadPack);
    QTest::newRow("previous branch") << "fetch"
                                     << "@{-1}" << invalidBranch("@{-1}");
    QTest::newRow("reset revision") << "reset"
                                    << "--output=MARKER"
                                    << "\"--output=MARKER\" is not a valid git revision.";
    for (const char* operation : {"rev-parse", "show", "diff", "log"}) {
        QTest::addRow("%s revision", operation) << operation << "--output=MARKER"
                                                << "";
    }
}

void TestGitCommandRunner::injectionsRunNothing() {
    QFETCH(QString, operation);
    QFETCH(QString, value);
    QFETCH(QString, error);
    const QString checkout = checkoutWithClone();
    const QString marker = env->root() + "/marker";
    value.replace("MARKER", marker);
    error.replace("MARKER", marker);

    const std::map<QString, std::function<QCoro::Task<>()>> operations = {
        {"clone branch",
         [&] { return runner.clone(remote->githubURL(), value, env->path("other")); }},
        {"clone address", [&] { return runner.clone(value, "main", env->path("other")); }},
        {"set origin", [&] { return runner.setOriginURL(value, checkout); }},
        {"fetch", [&] { return runner.fetch(value, checkout); }},
        {"reset", [&] { return runner.resetHard(value, checkout); }},
        {"rev-parse", [&]() -> QCoro::Task<> { co_await runner.revParse(checkout, value); }},
        {"show", [&]() -> QCoro::Task<> { co_await runner.showFile("x", value, checkout); }},
        {"diff", [&]() -> QCoro::Task<> { co_await runner.changedFiles(value, "HEAD", checkout); }},
        {"log",
         [&]() -> QCoro::Task<> { co_await runner.commitSummaries(value, "HEAD", 6, checkout); }},
    };
    const std::optional<QString> failure = failureText(operations.at(operation)());
    QVERIFY(failure);
    if (error.isEmpty())
        QVERIFY2(failure->startsWith("Git command failed ("), qPrintable(*failure));
    else
        QCOMPARE(*failure, error);
    QVERIFY(!QFileInfo::exists(marker));
    QVERIFY(!QFileInfo::exists(checkout + "/MARKER"));
}

void TestGitCommandRunner::acceptedAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("https") << "https://github.com/o/r.git";
    QTest::newRow("ssh") << "ssh://git@example.com:2222/o/r.git";
    QTest::newRow("scp form") << "git@github.com:o/r.git";
    QTest::newRow("file") << "file:///srv/git/r.git";
    QTest::newRow("local path") << "/srv/git/r.git";
    QTest::newRow("relative path") << "../r.git";
}

void TestGitCommandRunner::acceptedAddresses() {
    QFETCH(QString, address);
    checkRemoteURL(address);
}

void TestGitCommandRunner::credentialsNeverShow() {
    const QString address = "https://reader:s3cret@github.com/vesk-tests/private.git";
    git({"config", "--file", env->gitConfigPath(), "url." + env->root() + "/missing.insteadOf",
         address},
        env->root());
    const std::optional<QString> error =
        failureText(runner.clone(address, "main", env->path("private")));
    QVERIFY(error);
    QVERIFY2(
        error->startsWith("Git command failed (git clone --quiet --branch main --single-branch "
                          "https://reader:***@github.com/vesk-tests/private.git): "),
        qPrintable(*error));
    QVERIFY(!error->contains("s3cret"));
}

void TestGitCommandRunner::redactsPasswords_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("redacted");
    QTest::newRow("https") << "fatal: https://me:tok3n@host/x.git not found"
                           << "fatal: https://me:***@host/x.git not found";
    QTest::newRow("token only as password") << "https://:tok3n@host/x"
                                            << "https://:***@host/x";
    QTest::newRow("two addresses") << "ssh://a:b@h/x and https://c:d@h/y"
                                   << "ssh://a:***@h/x and https://c:***@h/y";
    QTest::newRow("user without password") << "https://me@host/x"
                                           << "https://me@host/x";
    QTest::newRow("scp form") << "git@github.com:o/r.git"
                              << "git@github.com:o/r.git";
    QTest::newRow("port") << "https://host:8443/x"
                          << "https://host:8443/x";
}

void TestGitCommandRunner::redactsPasswords() {
    QFETCH(QString, text);
    QFETCH(QString, redacted);
    QCOMPARE(redactedCredentials(text), redacted);
}

QTEST_GUILESS_MAIN(TestGitCommandRunner)
#include "tst_gitcommandrunner.moc"
