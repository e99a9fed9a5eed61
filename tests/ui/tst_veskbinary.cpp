#include "VeskBinary.h"

#include "support/TestEnvironment.h"
#include "support/WaitLimit.h"
#include "ui/shell/SingleInstanceGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTest>

#include <memory>

#include <csignal>

namespace {

std::unique_ptr<QProcess> startVesk(const TestEnvironment& env) {
    return VeskBinary::start(env, VeskBinary::runtimeFolder(env));
}

// The first refresh has written the state file, so the run holds its home.
bool hasStarted(const TestEnvironment& env) {
    return QFileInfo::exists(env.dataDirectory() + QStringLiteral("/Vesk/state.json"));
}

// As on an NFS home without its lock daemon: every flock() of the application fails.
QProcessEnvironment withoutFileLocks() {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VESK_WITHOUT_FILE_LOCKS));
    // The sanitizers' runtime would rather come first.
    QString sanitizerOptions = qEnvironmentVariable("ASAN_OPTIONS");
    if (!sanitizerOptions.isEmpty())
        sanitizerOptions += u':';
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       sanitizerOptions + QStringLiteral("verify_asan_link_order=0"));
    return environment;
}

bool endsWithCodeZero(QProcess& vesk) {
    if (vesk.state() != QProcess::NotRunning && !vesk.waitForFinished(Fixtures::kWaitLimitMs))
        return false;
    return vesk.exitStatus() == QProcess::NormalExit && vesk.exitCode() == 0;
}

} // namespace

// The application itself: it starts on the offscreen platform against a temporary home, does
// its first refresh, and quits cleanly when asked to. One run holds a home: a later start there
// brings it forward and ends, or runs once a run that is quitting has ended.
class TestVeskBinary : public QObject {
    Q_OBJECT

private slots:
    void startsAndQuitsOnRequest();
    void withoutADisplayItSaysSo();
    void laterStartOnTheSameHomeShowsTheFirstAndEnds();
    void startAfterAKilledRunTakesItsPlace();
    void eachHomeRunsItsOwn();
    void startRightAfterAQuitRunsOnceTheQuittingRunHasEnded();
    void homeHeldByARunThatCannotBeAskedIsLeftAlone_data();
    void homeHeldByARunThatCannotBeAskedIsLeftAlone();
    void leftoverLockThatNoRunHoldsDoesNotKeepTheStartWaiting_data();
    void leftoverLockThatNoRunHoldsDoesNotKeepTheStartWaiting();
    void leftoverLockOnAFileSystemWithoutLocksIsJudgedByItsRun_data();
    void leftoverLockOnAFileSystemWithoutLocksIsJudgedByItsRun();
    void dataFolderLinkingToTheApplicationFolderOfARunShowsIt();
};

void TestVeskBinary::startsAndQuitsOnRequest() {
    TestEnvironment env;
    QProcess vesk;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    vesk.setProcessEnvironment(environment);
    vesk.start(QStringLiteral(VESK_BINARY), {});
    QVERIFY(vesk.waitForStarted(Fixtures::kWaitLimitMs));
    // The first refresh writes the state file.
    const QString state = env.dataDirectory() + QStringLiteral("/Vesk/state.json");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(state), Fixtures::kWaitLimitMs);
    QCOMPARE(vesk.state(), QProcess::Running);
    vesk.terminate();
    QVERIFY(vesk.waitForFinished(Fixtures::kWaitLimitMs));
    QCOMPARE(vesk.exitStatus(), QProcess::NormalExit);
    QCOMPARE(vesk.exitCode(), 0);
}

void TestVeskBinary::withoutADisplayItSaysSo() {
    TestEnvironment env;
    QProcess vesk;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    vesk.setProcessEnvironment(environment);
    vesk.start(QStringLiteral(VESK_BINARY), {});
    QVERIFY(vesk.waitForFinished(Fixtures::kWaitLimitMs));
    QCOMPARE(vesk.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(vesk.readAllStandardError()),
             QStringLiteral("Vesk needs a display to show its window; on a machine without one, "
                            "run it on a virtual display with `xvfb-run make run`.\n"));
}

void TestVeskBinary::laterStartOnTheSameHomeShowsTheFirstAndEnds() {
    TestEnvironment env;
    const auto first = startVesk(env);
    QTRY_VERIFY_WITH_TIMEOUT(hasStarted(env), Fixtures::kWaitLimitMs);

    const auto later = startVesk(env);
    QVERIFY(endsWithCodeZero(*later));
    QByteArray firstLog;
    QTRY_VERIFY_WITH_TIMEOUT(
        (firstLog += first->readAllStandardError())
            .contains("vesk.shell: A later start on this home asked for the window."),
        Fixtures::kWaitLimitMs);
    QCOMPARE(first->state(), QProcess::Running);
    first->terminate();
    QVERIFY(endsWithCodeZero(*first));
}

void TestVeskBinary::startAfterAKilledRunTakesItsPlace() {
    TestEnvironment env;
    const auto killed = startVesk(env);
    QTRY_VERIFY_WITH_TIMEOUT(hasStarted(env), Fixtures::kWaitLimitMs);
    killed->kill();
    QVERIFY(killed->waitForFinished(Fixtures::kWaitLimitMs));

    // Two starts at once over the lock and socket the killed run left: one runs, the other
    // brings it forward and ends.
    std::unique_ptr<QProcess> starts[] = {startVesk(env), startVesk(env)};
    QTRY_VERIFY_WITH_TIMEOUT(starts[0]->state() == QProcess::NotRunning ||
                                 starts[1]->state() == QProcess::NotRunning,
                             Fixtures::kWaitLimitMs);
    QProcess& ended = starts[0]->state() == QProcess::NotRunning ? *starts[0] : *starts[1];
    QProcess& running = &ended == starts[0].get() ? *starts[1] : *starts[0];
    QVERIFY(endsWithCodeZero(ended));
    const auto later = startVesk(env);
    QVERIFY(endsWithCodeZero(*later));
    QCOMPARE(running.state(), QProcess::Running);
    running.terminate();
    QVERIFY(endsWithCodeZero(running));
}

void TestVeskBinary::eachHomeRunsItsOwn() {
    TestEnvironment one;
    TestEnvironment other;
    // One user's runtime folder holds the runs of all its homes.
    const QString runtime = VeskBinary::runtimeFolder(one);
    const auto first = VeskBinary::start(one, runtime);
    QTRY_VERIFY_WITH_TIMEOUT(hasStarted(one), Fixtures::kWaitLimitMs);
    const auto second = VeskBinary::start(other, runtime);
    QTRY_VERIFY_WITH_TIMEOUT(hasStarted(other), Fixtures::kWaitLimitMs);
    for (QProcess* vesk : {first.get(), second.get()}) {
        QCOMPARE(vesk->state(), QProcess::Running);
        vesk->terminate();
        QVERIFY(endsWithCodeZero(*vesk));
    }
}

// The user quits and starts Vesk again at once: the new start is not sent to the run that is
// quitting, and runs on the home once that one has ended.
void TestVeskBinary::startRightAfterAQuitRunsOnceTheQuittingRunHasEnded() {
    TestEnvironment env;
    const QString runtime = VeskBinary::runtimeFolder(env);
    const auto first = VeskBinary::start(env, runtime);
    QTRY_VERIFY_WITH_TIMEOUT(hasStarted(env), Fixtures::kWaitLimitMs);
    const QString lockFile = SingleInstanceGuard(env.dataDirectory(), runtime).lockFilePath();
    QVERIFY(VeskBinary::holds(*first, lockFile));

    first->terminate();
    const auto later = VeskBinary::start(env, runtime);
    QVERIFY(endsWithCodeZero(*first));
    QTRY_VERIFY_WITH_TIMEOUT(VeskBinary::holds(*later, lockFile), Fixtures::kWaitLimitMs);
    // It answers the next start, so it has come up whole.
    SingleInstanceGuard next(env.dataDirectory(), runtime,
                             {.answer = std::chrono::milliseconds(Fixtures::kWaitLimitMs)});
    QCOMPARE(next.claim(), SingleInstanceGuard::Claim::forwarded);
    later->terminate();
    QVERIFY(endsWithCodeZero(*later));
}

void TestVeskBinary::homeHeldByARunThatCannotBeAskedIsLeftAlone_data() {
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QStringList>("messages");
    // The system takes the request for it, and nobody answers.
    QTest::newRow("a stopped run") << QStringLiteral("stopped")
                                   << QStringList{"Another Vesk runs on this home and does not "
                                                  "answer; quit it and start Vesk again.\n"};
    // As a run that has begun to quit, and never ends.
    QTest::newRow("a run that does not listen")
        << QStringLiteral("not listening")
        << QStringList{"Vesk is still quitting on this home; waiting for it to end.\n",
                       "Vesk is still quitting on this home; start it again once it has ended.\n"};
    // A cleaner of temporary files removed the socket it listens on.
    QTest::newRow("a run whose socket went")
        << QStringLiteral("socket removed")
        << QStringList{"Another Vesk runs on this home but cannot be reached; it holds the lock "
                       "<lock>. Quit it and start Vesk again.\n"};
}

void TestVeskBinary::homeHeldByARunThatCannotBeAskedIsLeftAlone() {
    QFETCH(QString, holder);
    QFETCH(QStringList, messages);
    TestEnvironment env;
    const QString runtime = VeskBinary::runtimeFolder(env);
    std::unique_ptr<QProcess> stopped;
    // Or this test's own process holds the home, and never listens.
    const SingleInstanceGuard home(env.dataDirectory(), runtime);
    QLockFile held(home.lockFilePath());
    std::unique_ptr<QProcess> running;
    if (holder == u"stopped") {
        stopped = VeskBinary::start(env, runtime);
        QTRY_VERIFY_WITH_TIMEOUT(hasStarted(env), Fixtures::kWaitLimitMs);
        QCOMPARE(::kill(pid_t(stopped->processId()), SIGSTOP), 0);
    } else if (holder == u"socket removed") {
        running = VeskBinary::start(env, runtime);
        QTRY_VERIFY_WITH_TIMEOUT(hasStarted(env), Fixtures::kWaitLimitMs);
        QVERIFY(QFile::remove(home.serverPath()));
    } else {
        QVERIFY(held.tryLock());
    }
    for (QString& message : messages)
        message.replace(QStringLiteral("<lock>"), home.lockFilePath());

    const auto vesk = VeskBinary::start(env, runtime);
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT(
        (errors += vesk->readAllStandardError()).contains(messages.constLast().toUtf8()),
        Fixtures::kWaitLimitMs);
    qsizetype at = 0;
    for (const QString& message : messages) {
        at = errors.indexOf(message.toUtf8(), at);
        QVERIFY2(at >= 0, errors.constData());
    }
    // The message box waits for the user; the model was never made.
    if (!stopped && !running)
        QVERIFY(!hasStarted(env));
    vesk->kill();
    QVERIFY(vesk->waitForFinished(Fixtures::kWaitLimitMs));
    if (running) {
        running->terminate();
        QVERIFY(endsWithCodeZero(*running));
    }
    if (stopped) {
        ::kill(pid_t(stopped->processId()), SIGCONT);
        stopped->terminate();
        QVERIFY(endsWithCodeZero(*stopped));
    }
}

// A lock file that no run holds any more, whatever it holds: the start runs at once, and answers
// the next one.
void TestVeskBinary::leftoverLockThatNoRunHoldsDoesNotKeepTheStartWaiting_data() {
    QTest::addColumn<QByteArray>("leftover");
    QTest::newRow("left empty by a power loss") << QByteArray();
    QTest::newRow("of another host") << QByteArray("4242\nvesk\nanother-host.example\n");
}

void TestVeskBinary::leftoverLockThatNoRunHoldsDoesNotKeepTheStartWaiting() {
    QFETCH(QByteArray, leftover);
    TestEnvironment env;
    const QString runtime = VeskBinary::runtimeFolder(env);
    const QString lockFile = SingleInstanceGuard(env.dataDirectory(), runtime).lockFilePath();
    QFile lock(lockFile);
    QVERIFY(lock.open(QIODevice::WriteOnly));
    QCOMPARE(lock.write(leftover), leftover.size());
    lock.close();

    const auto vesk = VeskBinary::start(env, runtime);
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT(hasStarted(env) || vesk->state() == QProcess::NotRunning ||
                                 (errors += vesk->readAllStandardError()).contains("quitting"),
                             Fixtures::kWaitLimitMs);
    QVERIFY2(hasStarted(env), errors.constData());
    QTRY_VERIFY_WITH_TIMEOUT(VeskBinary::holds(*vesk, lockFile), Fixtures::kWaitLimitMs);
    const auto later = VeskBinary::start(env, runtime);
    QVERIFY(endsWithCodeZero(*later));
    QVERIFY(!(errors + vesk->readAllStandardError()).contains("quitting"));
    vesk->terminate();
    QVERIFY(endsWithCodeZero(*vesk));
}

// Where the file system keeps no locks, a lock is judged by the run it names: a run of this host
// that was killed leaves one that the next start takes over at once; one whose run cannot be
// told is named to the user at once, and left alone.
void TestVeskBinary::leftoverLockOnAFileSystemWithoutLocksIsJudgedByItsRun_data() {
    QTest::addColumn<QString>("leftover");
    QTest::addColumn<QString>("message");
    QTest::newRow("of a run that was killed") << QStringLiteral("killed") << QString();
    QTest::newRow("of another host")
        << QStringLiteral("another host")
        << QStringLiteral("Vesk cannot tell whether another Vesk holds the lock <lock>. Quit any "
                          "Vesk that runs on this home, or remove that file if none does, and "
                          "start Vesk again.\n");
}

void TestVeskBinary::leftoverLockOnAFileSystemWithoutLocksIsJudgedByItsRun() {
    QFETCH(QString, leftover);
    QFETCH(QString, message);
    TestEnvironment env;
    const QString runtime = VeskBinary::runtimeFolder(env);
    const QString lockFile = SingleInstanceGuard(env.dataDirectory(), runtime).lockFilePath();
    message.replace(QStringLiteral("<lock>"), lockFile);
    if (leftover == u"killed") {
        const auto killed = VeskBinary::start(env, runtime, withoutFileLocks());
        QTRY_VERIFY_WITH_TIMEOUT(hasStarted(env) && VeskBinary::holds(*killed, lockFile),
                                 Fixtures::kWaitLimitMs);
        killed->kill();
        QVERIFY(killed->waitForFinished(Fixtures::kWaitLimitMs));
    } else {
        QFile lock(lockFile);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        QVERIFY(lock.write("4242\nvesk\nanother-host.example\n") > 0);
        lock.close();
    }

    const auto vesk = VeskBinary::start(env, runtime, withoutFileLocks());
    QByteArray errors;
    // Until it runs, or says why not.
    QTRY_VERIFY_WITH_TIMEOUT(VeskBinary::holds(*vesk, lockFile) ||
                                 vesk->state() == QProcess::NotRunning ||
                                 (errors += vesk->readAllStandardError()).contains("Vesk again") ||
                                 errors.contains("quitting"),
                             Fixtures::kWaitLimitMs);
    if (!message.isEmpty()) {
        QVERIFY2(errors.contains(message.toUtf8()), errors.constData());
        QVERIFY(!errors.contains("quitting"));
        QVERIFY(QFileInfo::exists(lockFile));
        vesk->kill();
        QVERIFY(vesk->waitForFinished(Fixtures::kWaitLimitMs));
        return;
    }
    QVERIFY2(VeskBinary::holds(*vesk, lockFile), errors.constData());
    const auto later = VeskBinary::start(env, runtime, withoutFileLocks());
    QVERIFY(endsWithCodeZero(*later));
    QVERIFY(!(errors + vesk->readAllStandardError()).contains("quitting"));
    vesk->terminate();
    QVERIFY(endsWithCodeZero(*vesk));
}

// Another data folder whose application folder is a link to this one's writes the same state
// files: a start there shows the run that holds them, rather than run a model of its own.
void TestVeskBinary::dataFolderLinkingToTheApplicationFolderOfARunShowsIt() {
    TestEnvironment env;
    const QString runtime = VeskBinary::runtimeFolder(env);
    const auto first = VeskBinary::start(env, runtime);
    QTRY_VERIFY_WITH_TIMEOUT(hasStarted(env), Fixtures::kWaitLimitMs);
    TestEnvironment other;
    QVERIFY(QDir().mkpath(other.dataDirectory()));
    QVERIFY(QFile::link(env.dataDirectory() + QStringLiteral("/Vesk"),
                        other.dataDirectory() + QStringLiteral("/Vesk")));

    const auto later = VeskBinary::start(other, runtime);
    QVERIFY(endsWithCodeZero(*later));
    QByteArray firstLog;
    QTRY_VERIFY_WITH_TIMEOUT(
        (firstLog += first->readAllStandardError())
            .contains("vesk.shell: A later start on this home asked for the window."),
        Fixtures::kWaitLimitMs);
    first->terminate();
    QVERIFY(endsWithCodeZero(*first));
}

QTEST_GUILESS_MAIN(TestVeskBinary)
#include "tst_veskbinary.moc"
