#include "model/AppModel.h"
#include "model/GitHubSources.h"
#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"
#include "model/SkillInstalls.h"

#include "library/FileHelpers.h"
#include "support/Fixtures.h"
#include "support/GitFixtures.h"
#include "support/ModelFixture.h"
#include "support/TaskSupport.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

#include <optional>
#include <stdexcept>

using namespace Fixtures;
using namespace std::chrono_literals;

namespace {

// A git first on PATH that holds every command `condition` (a shell test over git's arguments and
// working folder) accepts until the test lets it go, or until the command is ended; every other
// command is the real git's. A held command writes its process id where `heldPid` reads it.
class HeldGit {
public:
    // `runsFirst`: the real git runs the command before it is held, and the command ends there.
    HeldGit(const TestEnvironment& env, const QString& condition, bool runsFirst = false)
        : m_started(env.path("held.started"))
        , m_letGo(env.path("held.let-go"))
        , m_path(qgetenv("PATH")) {
        const QString fakeGit = env.path("bin/git");
        writeFile(fakeGit, QStringLiteral("#!/bin/sh\n"
                                          "if %1; then\n"
                                          "  %4\n"
                                          "  echo $$ > '%2.new' && mv '%2.new' '%2'\n"
                                          "  while [ ! -e '%3' ]; do sleep 0.05; done\n"
                                          "  %5\n"
                                          "fi\n"
                                          "exec /usr/bin/git \"$@\"\n")
                               .arg(condition, m_started, m_letGo,
                                    runsFirst ? "/usr/bin/git \"$@\" || exit" : ":",
                                    runsFirst ? "exit 0" : ":")
                               .toUtf8());
        QFile::setPermissions(fakeGit, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(env.path("bin")) + ':' + m_path);
    }
    ~HeldGit() {
        letGo();
        qputenv("PATH", m_path);
    }
    HeldGit(const HeldGit&) = delete;
    HeldGit& operator=(const HeldGit&) = delete;

    bool isHolding() const { return QFileInfo::exists(m_started) && !QFileInfo::exists(m_letGo); }
    QByteArray heldPid() const { return readFile(m_started).trimmed(); }
    void letGo() const {
        if (!QFileInfo::exists(m_letGo))
            writeFile(m_letGo, QByteArray());
    }

private:
    QString m_started;
    QString m_letGo;
    QByteArray m_path;
};

// A git first on PATH that fails the first command `condition` accepts, as git fails when it
// cannot read a repository; every other command is the real git's.
class GitFailingOnce {
public:
    GitFailingOnce(const TestEnvironment& env, const QString& condition)
        : m_failed(env.path("failed-once"))
        , m_path(qgetenv("PATH")) {
        const QString fakeGit = env.path("bin/git");
        writeFile(fakeGit, QStringLiteral("#!/bin/sh\n"
                                          "if [ ! -e '%2' ] && %1; then\n"
                                          "  : > '%2'\n"
                                          "  echo 'fatal: could not read the repository' >&2\n"
                                          "  exit 128\n"
                                          "fi\n"
                                          "exec /usr/bin/git \"$@\"\n")
                               .arg(condition, m_failed)
                               .toUtf8());
        QFile::setPermissions(fakeGit, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(env.path("bin")) + ':' + m_path);
    }
    ~GitFailingOnce() { qputenv("PATH", m_path); }
    GitFailingOnce(const GitFailingOnce&) = delete;
    GitFailingOnce& operator=(const GitFailingOnce&) = delete;

    bool hasFailed() const { return QFileInfo::exists(m_failed); }

private:
    QString m_failed;
    QByteArray m_path;
};

// The shell test for a git command, by its first word and its revision, run in the checkout
// itself.
QString commandInCheckout(const QString& checkout, const QString& command) {
    return QStringLiteral("[ \"$(basename \"$(pwd)\")\" = '%1' ] && "
                          "case \"$1 $4\" in '%2'*) true ;; *) false ;; esac")
        .arg(lastPathComponent(checkout), command);
}

// Holds every fetch.
class HeldFetches : public HeldGit {
public:
    explicit HeldFetches(const TestEnvironment& env)
        : HeldGit(env, QStringLiteral("[ \"$1\" = fetch ]")) {}
};

// Whether the process is still running: a process that ended but was not reaped yet counts as
// ended.
bool isRunning(const QByteArray& pid) {
    QFile stat(QStringLiteral("/proc/") + QString::fromLatin1(pid) + "/stat");
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray fields = stat.readAll();
    const qsizetype nameEnd = fields.lastIndexOf(')');
    return nameEnd >= 0 && fields.mid(nameEnd + 2, 1) != "Z";
}

} // namespace

// While git clones or fetches (a slow remote, an offline laptop), the user goes on working:
// what they save, install, type and ask for is kept, and review is never bypassed.
class TestAppModelWhileGitRuns : public QObject, public ModelFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void saveDuringAHeldFetchIsWrittenAtOnce();
    void repositoryInstallDuringAHeldFetchRunsAtOnce();
    void typingIntoAnotherSkillDuringTheFirstFetchIsKept();
    void editsAfterAFailedFirstRefreshAreKept();
    void saveAskedForWhileTheTurnIsHeldIsWrittenAtQuit();
    void reviewedTextStaysInstalledWhenTheCheckoutIsClonedAgain_data();
    void reviewedTextStaysInstalledWhenTheCheckoutIsClonedAgain();
    void reviewHoldsWhereverARunStops_data();
    void reviewHoldsWhereverARunStops();
    void removeEndsTheSourcesCloneOrFetchAtOnce_data();
    void removeEndsTheSourcesCloneOrFetchAtOnce();
    void missingCheckoutWaitsForTheRemote();

private:
    // A started model with the remote's "skills" folder as a manually reviewed source.
    void startWithSource(std::function<void(RefreshStep)> hook = {});
    GitRepositorySource listed() const { return model->gitHub().gitSources().constFirst(); }
    // Replaces the remote's branch with a history of its own, without the commits before.
    QString rewriteRemoteBranch(const QByteArray& reviewDocument);
    // Installs the source's "review" skill for Codex; returns its copy's SKILL.md.
    QString installReview();
    void type(const QString& body) {
        SkillEditorDraft draft = model->editor().editorDraft();
        draft.body = body;
        model->editor().setEditorDraft(draft);
    }

    std::unique_ptr<GitRemote> remote;
};

void TestAppModelWhileGitRuns::init() {
    setUpFixture();
    remote = std::make_unique<GitRemote>(*env, "tools");
    remote->writeSkill("skills/review", "review");
    remote->writeSkill("skills/writing", "writing");
    remote->commit("First");
}

void TestAppModelWhileGitRuns::cleanup() {
    model.reset();
    remote.reset();
    tearDownFixture();
}

void TestAppModelWhileGitRuns::startWithSource(std::function<void(RefreshStep)> hook) {
    PersistedAppState state;
    state.completedFirstLaunchOnboarding = true;
    for (const char* experiment : {"githubSources", "githubReviewQueue"})
        state.experimentOverrides.insert(experiment, true);
    writeStateFile(*env, state);
    startNewModel(300s, false, std::move(hook));
    QVERIFY(awaitTask(
        model->gitHub().addGitHubSource("", remote->githubURL().chopped(4) + "/tree/main/skills",
                                        "main", GitRepositorySyncPolicy::manualApproval)));
    QCOMPARE(model->gitHub().gitRepositorySkills().size(), 2);
}

QString TestAppModelWhileGitRuns::rewriteRemoteBranch(const QByteArray& reviewDocument) {
    const QString work = env->path("rewrite");
    git({"clone", "--quiet", remote->barePath(), work}, env->root());
    git({"checkout", "--quiet", "--orphan", "rewritten"}, work);
    writeFile(work + "/skills/review/SKILL.md", reviewDocument);
    git({"add", "--all"}, work);
    git({"commit", "--quiet", "--message", "Start over"}, work);
    git({"push", "--quiet", "--force", "origin", "HEAD:main"}, work);
    // Nothing of the old history is left for a clone to find.
    git({"gc", "--quiet", "--prune=now"}, remote->barePath());
    return git({"rev-parse", "HEAD"}, work);
}

QString TestAppModelWhileGitRuns::installReview() {
    model->catalog().selectEntry(repositoryEntry(*model, "review"));
    awaitTask(model->installs().installSelectedRepositorySkill({ToolKind::codex}));
    return home(".vesk/skills/review/SKILL.md");
}

void TestAppModelWhileGitRuns::saveDuringAHeldFetchIsWrittenAtOnce() {
    const QString notes = makeSkill(home(".codex/skills/notes"), "notes");
    startWithSource();
    HeldFetches held(*env);
    QCoro::Task<> refreshing = model->gitHub().refreshGitHubSource(listed());
    QTRY_VERIFY_WITH_TIMEOUT(held.isHolding(), kWaitLimitMs);
    model->catalog().selectEntry(localEntry(*model, notes));
    type("Saved while git fetched\n");

    QVERIFY(awaitTask(model->editor().saveEditorDraft()));

    QVERIFY(held.isHolding());
    QVERIFY(readFile(notes + "/SKILL.md").endsWith("Saved while git fetched\n"));
    QVERIFY(!model->editor().hasUnsavedChanges());
    QVERIFY(!model->errorMessage());
    held.letGo();
    awaitTask(std::move(refreshing));
    QCOMPARE(model->editor().editorDraft().body, QString("Saved while git fetched\n"));
    QVERIFY(!model->editor().hasUnsavedChanges());
    QVERIFY(!listed().scanError);
}

void TestAppModelWhileGitRuns::repositoryInstallDuringAHeldFetchRunsAtOnce() {
    startWithSource();
    HeldFetches held(*env);
    QCoro::Task<> refreshing = model->gitHub().refreshGitHubSource(listed());
    QTRY_VERIFY_WITH_TIMEOUT(held.isHolding(), kWaitLimitMs);
    model->catalog().selectEntry(repositoryEntry(*model, "review"));

    awaitTask(model->installs().installSelectedRepositorySkill({ToolKind::codex}));

    QVERIFY(held.isHolding());
    QVERIFY2(!model->errorMessage(), qPrintable(model->errorMessage().value_or("")));
    QCOMPARE(model->installs().repositoryBindings().size(), 1);
    QCOMPARE(readFile(home(".vesk/skills/review/SKILL.md")),
             skillDocument("review", "review skill"));
    held.letGo();
    awaitTask(std::move(refreshing));
    QCOMPARE(model->installs().repositoryBindings().size(), 1);
}

// The first refresh publishes the user's own skills before it fetches; the user picks another
// skill and types while the fetch stalls, and keeps what they typed.
void TestAppModelWhileGitRuns::typingIntoAnotherSkillDuringTheFirstFetchIsKept() {
    const QString alpha = makeSkill(home(".codex/skills/alpha"), "alpha");
    const QString beta = makeSkill(home(".codex/skills/beta"), "beta");
    startWithSource();
    model->catalog().selectEntry(localEntry(*model, alpha));
    model.reset();

    HeldFetches held(*env);
    model = makeModel();
    QCoro::Task<> starting = model->start();
    QTRY_VERIFY_WITH_TIMEOUT(held.isHolding(), kWaitLimitMs);
    QVERIFY(model->hasPublishedCatalog());
    model->catalog().selectEntry(localEntry(*model, beta));
    QCOMPARE(model->editor().editorDraft().name, QString("beta"));
    type("Typed while the sources were fetched\n");
    const SkillEditorDraft typed = model->editor().editorDraft();
    held.letGo();
    awaitTask(std::move(starting));

    QCOMPARE(model->catalog().selectedEntryID(), localEntry(*model, beta)->id);
    QCOMPARE(model->editor().editorDraft(), typed);
    QVERIFY(model->editor().hasUnsavedChanges());
}

// A first refresh that failed leaves the catalog published: later refreshes neither publish
// it again nor load the selection over edits made since.
void TestAppModelWhileGitRuns::editsAfterAFailedFirstRefreshAreKept() {
    const QString alpha = makeSkill(home(".codex/skills/alpha"), "alpha");
    startWithSource();
    model->catalog().selectEntry(localEntry(*model, alpha));
    model.reset();

    bool failNext = true;
    model = makeModel(300s, false, [&](RefreshStep step) {
        if (step == RefreshStep::stampRoots && std::exchange(failNext, false))
            throw std::runtime_error("stamping failed");
    });
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(model->start()));
    QVERIFY(!model->hasCompletedInitialRefresh());
    QCOMPARE(model->editor().editorDraft().name, QString("alpha"));
    type("Typed after the failure\n");
    const SkillEditorDraft typed = model->editor().editorDraft();

    awaitTask(model->refresh(std::nullopt, true, false));

    QVERIFY(model->hasCompletedInitialRefresh());
    QCOMPARE(model->editor().editorDraft(), typed);
    QVERIFY(model->editor().hasUnsavedChanges());
}

// The user presses Save while a refresh holds the turn, then quits: the save still runs before
// the model ends, and the quit question does not count its text as unsaved. As in the
// application, the model goes once the event loop has returned, not from inside an event.
void TestAppModelWhileGitRuns::saveAskedForWhileTheTurnIsHeldIsWrittenAtQuit() {
    const QString alpha = makeSkill(home(".codex/skills/alpha"), "alpha");
    bool armed = false;
    QEventLoop untilSaveIsAsked;
    std::optional<QCoro::Task<bool>> saving;
    std::optional<bool> unsavedAtQuit;
    std::optional<bool> quitWouldDiscard;
    startNewModel(300s, false, [&](RefreshStep step) {
        if (!armed || step != RefreshStep::scanRoots)
            return;
        armed = false;
        saving = model->editor().saveEditorDraft();
        unsavedAtQuit = model->editor().hasUnsavedChanges();
        quitWouldDiscard = model->editor().hasUnsavedChangesNotBeingSaved();
        untilSaveIsAsked.quit();
    });
    model->catalog().selectEntry(localEntry(*model, alpha));
    type("Saved as Vesk quit\n");
    QVERIFY(model->editor().hasUnsavedChangesNotBeingSaved());

    armed = true;
    QCoro::Task<> refreshing = model->refresh(std::nullopt, true, false);
    if (!saving) {
        QTimer::singleShot(kWaitLimitMs, &untilSaveIsAsked, [&] { untilSaveIsAsked.exit(1); });
        QCOMPARE(untilSaveIsAsked.exec(), 0);
    }
    QVERIFY(saving);
    QVERIFY(!saving->isReady());
    model.reset();
    awaitTask(std::move(refreshing));
    QVERIFY(awaitTask(std::move(*saving)));
    QCOMPARE(unsavedAtQuit, std::optional(true));
    QCOMPARE(quitWouldDiscard, std::optional(false));
    QVERIFY(readFile(alpha + "/SKILL.md").endsWith("Saved as Vesk quit\n"));
    startNewModel();
    model->catalog().selectEntry(localEntry(*model, alpha));
    QCOMPARE(model->editor().editorDraft().body, QString("Saved as Vesk quit\n"));
}

void TestAppModelWhileGitRuns::reviewedTextStaysInstalledWhenTheCheckoutIsClonedAgain_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("checkout deleted") << "deleted";
    QTest::newRow("checkout deleted, branch rewritten") << "rewritten";
    QTest::newRow("older clone holding a file of the user's") << "untracked";
}

// An update waits for review; then the checkout has to be cloned again (the user deleted it),
// or an older clone holds a file of the user's. Installed copies keep the reviewed text, the
// update stays pending through later fetches, and only approving it brings it in.
void TestAppModelWhileGitRuns::reviewedTextStaysInstalledWhenTheCheckoutIsClonedAgain() {
    QFETCH(QString, change);
    startWithSource();
    model->catalog().selectEntry(repositoryEntry(*model, "review"));
    awaitTask(model->installs().installSelectedRepositorySkill({ToolKind::codex}));
    const QString copy = home(".vesk/skills/review/SKILL.md");
    const QByteArray reviewedText = readFile(copy);
    const std::optional<QString> reviewed = listed().lastAppliedCommit;
    QVERIFY(reviewed);

    QByteArray incomingText = skillDocument("review", "review skill", "Not reviewed yet\n");
    remote->write("skills/review/SKILL.md", incomingText);
    QString incoming = remote->commit("Change review");
    awaitTask(model->gitHub().refreshGitHubSource(listed()));
    QVERIFY(listed().pendingUpdate);
    QCOMPARE(readFile(copy), reviewedText);

    const QString checkout = listed().checkoutPath;
    const QString usersFile = checkout + "/notes-of-mine.txt";
    if (change == "untracked") {
        // Cloned before clones were marked complete.
        QVERIFY(QFile::remove(checkout + "/.git/vesk-clone-complete"));
        writeFile(usersFile, "mine");
    } else {
        removeItemIfPresent(checkout);
    }
    if (change == "rewritten") {
        incomingText = skillDocument("review", "review skill", "History started over\n");
        incoming = rewriteRemoteBranch(incomingText);
    }

    for (int fetch = 0; fetch < 2; ++fetch) {
        awaitTask(model->gitHub().refreshGitHubSource(listed()));
        QVERIFY2(!listed().scanError, qPrintable(listed().scanError.value_or("")));
        QCOMPARE(readFile(copy), reviewedText);
        QVERIFY(listed().pendingUpdate);
        QCOMPARE(listed().pendingUpdate->toCommit, incoming);
        QCOMPARE(listed().lastAppliedCommit, reviewed);
        QCOMPARE(listed().checkoutHoldsUnapprovedUpdate(), change == "rewritten");
        if (change != "rewritten")
            QCOMPARE(git({"rev-parse", "HEAD"}, checkout), *reviewed);
    }
    if (change == "untracked") {
        QCOMPARE(readFile(usersFile), QByteArray("mine"));
        // Approval resets the checkout, which would take the file along.
        QVERIFY(QFile::remove(usersFile));
    }

    awaitTask(model->gitHub().approveGitHubUpdate(listed()));
    QVERIFY2(!model->errorMessage(), qPrintable(model->errorMessage().value_or("")));
    QVERIFY(!listed().pendingUpdate);
    QCOMPARE(listed().lastAppliedCommit, std::optional(incoming));
    QCOMPARE(readFile(copy), incomingText);
}

void TestAppModelWhileGitRuns::reviewHoldsWhereverARunStops_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("stop");
    QTest::addColumn<bool>("operationQueued");
    for (const char* command : {"rev-parse HEAD", "rev-parse origin/main", "ls-tree", "log"}) {
        QTest::addRow("quit at %s", command) << QString(command) << "quit" << false;
        QTest::addRow("quit at %s, an operation queued before the stop", command)
            << QString(command) << "quit" << true;
        QTest::addRow("killed at %s", command) << QString(command) << "killed" << false;
        QTest::addRow("the read fails once at %s", command) << QString(command) << "fails" << false;
    }
}

// An update waits for review; the branch is rewritten without the reviewed commit and the
// checkout deleted. The next refresh puts a clone of the branch's tip in place, and the run stops
// at one of the git commands that follow: Vesk quits there (after the user pressed Save, which
// then runs with its closing refresh as Vesk ends), or is killed before its state is written, or
// the command fails once. Nobody approved the tip: the installed copy keeps the reviewed text,
// the tip waits for review, and approving it brings it in.
void TestAppModelWhileGitRuns::reviewHoldsWhereverARunStops() {
    QFETCH(QString, command);
    QFETCH(QString, stop);
    QFETCH(bool, operationQueued);
    const QString alpha = makeSkill(home(".codex/skills/alpha"), "alpha");
    startWithSource();
    const QString copy = installReview();
    const QByteArray reviewedText = readFile(copy);
    const std::optional<QString> reviewed = listed().lastAppliedCommit;
    remote->write("skills/review/SKILL.md",
                  skillDocument("review", "review skill", "Not reviewed yet\n"));
    remote->commit("Change review");
    awaitTask(model->gitHub().refreshGitHubSource(listed()));
    QVERIFY(listed().pendingUpdate);
    const QString checkout = listed().checkoutPath;
    removeItemIfPresent(checkout);
    const QByteArray tipText = skillDocument("review", "review skill", "History started over\n");
    const QString tip = rewriteRemoteBranch(tipText);

    if (stop == "fails") {
        const GitFailingOnce failing(*env, commandInCheckout(checkout, command));
        awaitTask(model->gitHub().refreshGitHubSource(listed()));
        QVERIFY(failing.hasFailed());
        QCOMPARE(git({"rev-parse", "HEAD"}, checkout), tip);
        QVERIFY(listed().scanError);
        QCOMPARE(readFile(copy), reviewedText);
        QVERIFY(listed().pendingUpdate);
        QCOMPARE(listed().lastAppliedCommit, reviewed);
    } else {
        const HeldGit held(*env, commandInCheckout(checkout, command));
        QCoro::Task<> refreshing = model->gitHub().refreshGitHubSource(listed());
        QTRY_VERIFY_WITH_TIMEOUT(held.isHolding(), kWaitLimitMs);
        QCOMPARE(git({"rev-parse", "HEAD"}, checkout), tip);
        std::optional<QCoro::Task<bool>> saving;
        if (operationQueued) {
            model->catalog().selectEntry(localEntry(*model, alpha));
            type("Saved as Vesk quit\n");
            saving = model->editor().saveEditorDraft();
            QVERIFY(!saving->isReady());
        }
        // All that a killed run leaves is what the disk holds now.
        const QByteArray stateAtStop = readFile(stateFile());
        const QByteArray copyAtStop = readFile(copy);
        model.reset();
        awaitTask(std::move(refreshing));
        if (saving) {
            QVERIFY(awaitTask(std::move(*saving)));
            QVERIFY(readFile(alpha + "/SKILL.md").endsWith("Saved as Vesk quit\n"));
        }
        if (stop == "killed") {
            writeFile(stateFile(), stateAtStop);
            writeFile(copy, copyAtStop);
        }
        QCOMPARE(readFile(copy), reviewedText);
    }

    if (!model)
        startNewModel();
    awaitTask(model->gitHub().refreshGitHubSource(listed()));
    QVERIFY2(!listed().scanError, qPrintable(listed().scanError.value_or("")));
    QCOMPARE(readFile(copy), reviewedText);
    QVERIFY(listed().pendingUpdate);
    QCOMPARE(listed().pendingUpdate->toCommit, tip);
    QCOMPARE(listed().lastAppliedCommit, reviewed);

    awaitTask(model->gitHub().approveGitHubUpdate(listed()));
    QVERIFY2(!model->errorMessage(), qPrintable(model->errorMessage().value_or("")));
    QVERIFY(!listed().pendingUpdate);
    QCOMPARE(listed().lastAppliedCommit, std::optional(tip));
    QCOMPARE(readFile(copy), tipText);
}

void TestAppModelWhileGitRuns::removeEndsTheSourcesCloneOrFetchAtOnce_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("fetch") << "fetch";
    QTest::newRow("clone") << "clone";
}

// A stalled remote holds the source's fetch, or its clone once the clone has made its folder;
// Remove ends that git and removes the source and its folders without waiting for it, and what
// the ended command leaves to its refresh brings nothing back.
void TestAppModelWhileGitRuns::removeEndsTheSourcesCloneOrFetchAtOnce() {
    QFETCH(QString, command);
    startWithSource();
    const GitRepositorySource source = listed();
    const QString staged = parentFolder(source.checkoutPath) + "/." +
                           lastPathComponent(source.checkoutPath) + ".clone";
    if (command == "clone")
        removeItemIfPresent(source.checkoutPath);
    const HeldGit held(*env, QStringLiteral("[ \"$1\" = %1 ]").arg(command), command == "clone");
    QCoro::Task<> refreshing = model->gitHub().refreshGitHubSource(source);
    QTRY_VERIFY_WITH_TIMEOUT(held.isHolding(), kWaitLimitMs);
    const QByteArray pid = held.heldPid();
    QVERIFY(isRunning(pid));
    QCOMPARE(QFileInfo::exists(staged), command == "clone");

    awaitTask(model->gitHub().removeGitHubSource(source));

    QVERIFY2(!model->errorMessage(), qPrintable(model->errorMessage().value_or("")));
    QVERIFY(held.isHolding());
    QVERIFY(!isRunning(pid));
    QVERIFY(model->gitHub().gitSources().isEmpty());
    QVERIFY(!QFileInfo::exists(source.checkoutPath));
    QVERIFY(!QFileInfo::exists(staged));
    QCOMPARE(activityMessages(*model).first(), QString("Removed GitHub source skills"));

    awaitTask(std::move(refreshing));
    QVERIFY(model->gitHub().gitSources().isEmpty());
    QVERIFY(model->gitHub().gitRepositorySkills().isEmpty());
    QVERIFY(!QFileInfo::exists(source.checkoutPath));
    QVERIFY(!QFileInfo::exists(staged));
    QVERIFY2(!model->errorMessage(), qPrintable(model->errorMessage().value_or("")));
    QVERIFY(storedStateFile(*env, *model)["gitSources"].toArray().isEmpty());
}

// An update waits for review when the checkout goes missing while the remote cannot be reached:
// Approve says the checkout is missing, and the installed skill keeps its text without claiming
// edits. Once the remote answers, the checkout comes back at the reviewed commit and approving
// works.
void TestAppModelWhileGitRuns::missingCheckoutWaitsForTheRemote() {
    startWithSource();
    const QString copy = installReview();
    const QByteArray reviewedText = readFile(copy);
    const std::optional<QString> reviewed = listed().lastAppliedCommit;
    const QByteArray incomingText = skillDocument("review", "review skill", "Not reviewed yet\n");
    remote->write("skills/review/SKILL.md", incomingText);
    remote->commit("Change review");
    awaitTask(model->gitHub().refreshGitHubSource(listed()));
    QVERIFY(listed().pendingUpdate);
    const QString checkout = listed().checkoutPath;
    const QString away = remote->barePath() + ".away";
    QVERIFY(QDir().rename(remote->barePath(), away));
    removeItemIfPresent(checkout);

    awaitTask(model->gitHub().refreshGitHubSource(listed()));
    QVERIFY(listed().isCheckoutMissing);
    QVERIFY(listed().scanError);
    QVERIFY(listed().pendingUpdate);
    QCOMPARE(readFile(copy), reviewedText);
    const std::optional<CatalogEntry> installed = localEntry(*model, home(".vesk/skills/review"));
    QVERIFY(installed);
    QCOMPARE(toString(installed->status), toString(CatalogStatus::installed));
    QCOMPARE(installed->recoverySuggestions(), QStringList());
    awaitTask(model->gitHub().approveGitHubUpdate(listed()));
    QCOMPARE(model->errorMessage().value_or(""),
             QString("The checkout of this source is missing. Vesk clones it again when the "
                     "remote answers; until then the installed skills keep their text."));
    QVERIFY(listed().pendingUpdate);
    QCOMPARE(readFile(copy), reviewedText);

    QVERIFY(QDir().rename(away, remote->barePath()));
    awaitTask(model->gitHub().refreshGitHubSource(listed()));
    QVERIFY2(!listed().scanError, qPrintable(listed().scanError.value_or("")));
    QVERIFY(!listed().isCheckoutMissing);
    QCOMPARE(git({"rev-parse", "HEAD"}, checkout), *reviewed);
    QCOMPARE(readFile(copy), reviewedText);
    awaitTask(model->gitHub().approveGitHubUpdate(listed()));
    QVERIFY2(!model->errorMessage(), qPrintable(model->errorMessage().value_or("")));
    QCOMPARE(readFile(copy), incomingText);
}

QTEST_GUILESS_MAIN(TestAppModelWhileGitRuns)
#include "tst_appmodelwhilegitruns.moc"
