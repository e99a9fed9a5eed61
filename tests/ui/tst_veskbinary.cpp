#include "support/TestEnvironment.h"
#include "support/WaitLimit.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>

// The application itself: it starts on the offscreen platform against a temporary home, does
// its first refresh, and quits cleanly when asked to.
class TestVeskBinary : public QObject {
    Q_OBJECT

private slots:
    void startsAndQuitsOnRequest();
    void withoutADisplayItSaysSo();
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

QTEST_GUILESS_MAIN(TestVeskBinary)
#include "tst_veskbinary.moc"
