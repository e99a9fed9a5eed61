#include "WidgetTestSupport.h"

#include "support/ModelFixture.h"
#include "support/WaitLimit.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/SingleInstanceGuard.h"
#include "ui/shell/VeskApp.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>

using Claim = SingleInstanceGuard::Claim;

// One run per home: a later start on the same data folder finds the run that holds it and asks
// it for its window; another home runs on its own; a lock left by a run that died is taken over.
class TestSingleInstanceGuard : public QObject, public ModelEnvironmentFixture {
    Q_OBJECT

private slots:
    void initTestCase() { WidgetTest::setUpApplication(); }
    void init();
    void cleanup() { tearDownFixture(); }

    void laterStartAsksTheHolderOfItsHome_data();
    void laterStartAsksTheHolderOfItsHome();
    void lockOfARunThatDiedIsTakenOver();
    void waitsForAHolderThatHasNotListenedYet();
    void runsWithoutTheGuardWhenItCannotBeMade_data();
    void runsWithoutTheGuardWhenItCannotBeMade();
    void laterStartBringsTheWindowForward_data();
    void laterStartBringsTheWindowForward();

private:
    QString dataFolder() const { return env->dataDirectory(); }

    QString runtimeFolder;
};

void TestSingleInstanceGuard::init() {
    setUpFixture();
    runtimeFolder = env->path(QStringLiteral("runtime"));
}

void TestSingleInstanceGuard::laterStartAsksTheHolderOfItsHome_data() {
    QTest::addColumn<QString>("laterDataFolder");
    QTest::addColumn<bool>("sameHome");
    QTest::newRow("the same data folder") << QStringLiteral("data") << true;
    QTest::newRow("a link to the data folder") << QStringLiteral("link") << true;
    QTest::newRow("the data folder of another home") << QStringLiteral("other/data") << false;
}

void TestSingleInstanceGuard::laterStartAsksTheHolderOfItsHome() {
    QFETCH(QString, laterDataFolder);
    QFETCH(bool, sameHome);
    QVERIFY(QFile::link(dataFolder(), env->root() + QStringLiteral("/link")));

    SingleInstanceGuard first(dataFolder(), runtimeFolder);
    QSignalSpy firstRequests(&first, &SingleInstanceGuard::windowRequested);
    QCOMPARE(first.claim(), Claim::held);

    SingleInstanceGuard later(env->root() + u'/' + laterDataFolder, runtimeFolder);
    QSignalSpy laterRequests(&later, &SingleInstanceGuard::windowRequested);
    QCOMPARE(later.claim(), sameHome ? Claim::forwarded : Claim::held);
    if (sameHome) {
        QTRY_COMPARE_WITH_TIMEOUT(firstRequests.count(), 1, Fixtures::kWaitLimitMs);
        return;
    }
    // The other home's run answers its own later starts, and only those.
    SingleInstanceGuard third(env->root() + u'/' + laterDataFolder, runtimeFolder);
    QCOMPARE(third.claim(), Claim::forwarded);
    QTRY_COMPARE_WITH_TIMEOUT(laterRequests.count(), 1, Fixtures::kWaitLimitMs);
    QCOMPARE(firstRequests.count(), 0);
}

void TestSingleInstanceGuard::lockOfARunThatDiedIsTakenOver() {
    SingleInstanceGuard guard(dataFolder(), runtimeFolder);
    QVERIFY(QDir().mkpath(runtimeFolder));
    // A lock as a run writes it, naming a process that has ended since.
    QByteArray lockInfo;
    {
        QLockFile own(guard.lockFilePath());
        QVERIFY(own.tryLock());
        QFile written(guard.lockFilePath());
        QVERIFY(written.open(QIODevice::ReadOnly));
        lockInfo = written.readAll();
    }
    QProcess ended;
    ended.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")});
    QVERIFY(ended.waitForStarted(Fixtures::kWaitLimitMs));
    const qint64 endedProcess = ended.processId();
    QVERIFY(ended.waitForFinished(Fixtures::kWaitLimitMs));
    lockInfo = QByteArray::number(endedProcess) + lockInfo.mid(lockInfo.indexOf('\n'));
    QFile lock(guard.lockFilePath());
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(lockInfo);
    lock.close();
    // The run's socket stays where it listened.
    QFile socket(guard.serverPath());
    QVERIFY(socket.open(QIODevice::WriteOnly));
    socket.close();

    QSignalSpy requests(&guard, &SingleInstanceGuard::windowRequested);
    QCOMPARE(guard.claim(), Claim::held);
    SingleInstanceGuard later(dataFolder(), runtimeFolder);
    QCOMPARE(later.claim(), Claim::forwarded);
    QTRY_COMPARE_WITH_TIMEOUT(requests.count(), 1, Fixtures::kWaitLimitMs);
}

void TestSingleInstanceGuard::waitsForAHolderThatHasNotListenedYet() {
    SingleInstanceGuard later(dataFolder(), runtimeFolder);
    QVERIFY(QDir().mkpath(runtimeFolder));
    // The holder has locked and listens a moment after the later start first asks.
    QLockFile holderLock(later.lockFilePath());
    QVERIFY(holderLock.tryLock());
    std::atomic<bool> laterStartDone = false;
    std::unique_ptr<QThread> holder(QThread::create([&] {
        QThread::msleep(300);
        QLocalServer server;
        server.listen(later.serverPath());
        while (!laterStartDone)
            QThread::msleep(10);
    }));
    holder->start();
    const auto joinHolder = qScopeGuard([&] {
        laterStartDone = true;
        holder->wait();
    });

    QCOMPARE(later.claim(), Claim::forwarded);
}

void TestSingleInstanceGuard::runsWithoutTheGuardWhenItCannotBeMade_data() {
    QTest::addColumn<QString>("unusableRuntimeFolder");
    QTest::newRow("none") << QString();
    QTest::newRow("inside a file") << QStringLiteral("file/runtime");
}

void TestSingleInstanceGuard::runsWithoutTheGuardWhenItCannotBeMade() {
    QFETCH(QString, unusableRuntimeFolder);
    QFile file(env->path(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString folder =
        unusableRuntimeFolder.isEmpty() ? QString() : env->root() + u'/' + unusableRuntimeFolder;

    SingleInstanceGuard first(dataFolder(), folder);
    QCOMPARE(first.claim(), Claim::unguarded);
    SingleInstanceGuard later(dataFolder(), folder);
    QCOMPARE(later.claim(), Claim::unguarded);
}

void TestSingleInstanceGuard::laterStartBringsTheWindowForward_data() {
    QTest::addColumn<QString>("windowState");
    QTest::newRow("behind another window") << QStringLiteral("shown");
    QTest::newRow("hidden") << QStringLiteral("hidden");
    QTest::newRow("minimised") << QStringLiteral("minimised");
}

void TestSingleInstanceGuard::laterStartBringsTheWindowForward() {
    QFETCH(QString, windowState);
    const auto settings = WidgetTest::sceneStorage(*env);
    WidgetTest::completeOnboarding(*env);
    VeskApp app([this] { return makeModel(); }, &WidgetTest::draftingServiceWithoutHelper,
                *settings);
    SingleInstanceGuard first(dataFolder(), runtimeFolder);
    QCOMPARE(first.claim(), Claim::held);
    app.answerLaterStarts(first);

    app.showMainWindow();
    MainWindow& window = app.mainWindow();
    QTRY_VERIFY_WITH_TIMEOUT(window.isActiveWindow(), Fixtures::kWaitLimitMs);
    if (windowState == u"hidden")
        window.hide();
    else if (windowState == u"minimised")
        window.showMinimized();
    QWidget other;
    other.show();
    other.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(other.isActiveWindow(), Fixtures::kWaitLimitMs);

    SingleInstanceGuard later(dataFolder(), runtimeFolder);
    QCOMPARE(later.claim(), Claim::forwarded);
    QTRY_VERIFY_WITH_TIMEOUT(window.isActiveWindow(), Fixtures::kWaitLimitMs);
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());
}

QTEST_MAIN(TestSingleInstanceGuard)
#include "tst_singleinstanceguard.moc"
