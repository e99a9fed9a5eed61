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

namespace {

// The user's runtime folder, private as the session makes it.
QString runtimeFolder(const TestEnvironment& env) {
    const QString runtime = env.root() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return runtime;
}

// A run of the application on the offscreen platform over the home of `env`.
std::unique_ptr<QProcess> startVesk(const TestEnvironment& env, const QString& runtime) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("vesk.shell.info=true"));
    environment.insert(QStringLiteral("HOME"), env.home());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), env.dataDirectory());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), env.root() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), env.gitConfigPath());
    auto vesk = std::make_unique<QProcess>();
    vesk->setProcessEnvironment(environment);
    vesk->start(QStringLiteral(VESK_BINARY), {});
    return vesk;
}

std::unique_ptr<QProcess> startVesk(const TestEnvironment& env) {
    return startVesk(env, runtimeFolder(env));
}

// The first refresh has written the state file, so the run holds its home.
bool hasStarted(const TestEnvironment& env) {
    return QFileInfo::exists(env.dataDirectory() + QStringLiteral("/Vesk/state.json"));
}

bool endsWithCodeZero(QProcess& vesk) {
    if (vesk.state() != QProcess::NotRunning && !vesk.waitForFinished(Fixtures::kWaitLimitMs))
        return false;
    return vesk.exitStatus() == QProcess::NormalExit && vesk.exitCode() == 0;
}

} // namespace

// The application itself: it starts on the offscreen platform against a temporary home, does
// its first refresh, and quits cleanly when asked to. One run holds a home: a later start there
// brings it forward and ends.
class TestVeskBinary : public QObject {
    Q_OBJECT

private slots:
    void startsAndQuitsOnRequest();
    void withoutADisplayItSaysSo();
    void laterStartOnTheSameHomeShowsTheFirstAndEnds();
    void startAfterAKilledRunTakesItsPlace();
    void eachHomeRunsItsOwn();
    void homeHeldByARunThatDoesNotAnswerIsLeftAlone();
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
    const QString runtime = runtimeFolder(one);
    const auto first = startVesk(one, runtime);
    QTRY_VERIFY_WITH_TIMEOUT(hasStarted(one), Fixtures::kWaitLimitMs);
    const auto second = startVesk(other, runtime);
    QTRY_VERIFY_WITH_TIMEOUT(hasStarted(other), Fixtures::kWaitLimitMs);
    for (QProcess* vesk : {first.get(), second.get()}) {
        QCOMPARE(vesk->state(), QProcess::Running);
        vesk->terminate();
        QVERIFY(endsWithCodeZero(*vesk));
    }
}

void TestVeskBinary::homeHeldByARunThatDoesNotAnswerIsLeftAlone() {
    TestEnvironment env;
    const QString runtime = runtimeFolder(env);
    // This test's own process holds the home and never listens.
    QLockFile held(SingleInstanceGuard(env.dataDirectory(), runtime).lockFilePath());
    QVERIFY(held.tryLock());

    const auto vesk = startVesk(env, runtime);
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT((errors += vesk->readAllStandardError())
                                 .contains("Another Vesk runs on this home and does not answer; "
                                           "quit it and start Vesk again.\n"),
                             Fixtures::kWaitLimitMs);
    // The message box waits for the user; the model was never made.
    QVERIFY(!hasStarted(env));
    vesk->kill();
    QVERIFY(vesk->waitForFinished(Fixtures::kWaitLimitMs));
}

QTEST_GUILESS_MAIN(TestVeskBinary)
#include "tst_veskbinary.moc"
