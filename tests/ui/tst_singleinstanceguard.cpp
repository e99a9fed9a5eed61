#include "VeskBinary.h"
#include "WidgetTestSupport.h"

#include "support/ModelFixture.h"
#include "support/TaskSupport.h"
#include "support/WaitLimit.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/SingleInstanceGuard.h"
#include "ui/shell/VeskApp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using Claim = SingleInstanceGuard::Claim;
using namespace std::chrono_literals;

namespace {

// Claims as a later start does, from a thread of its own, while this thread's event loop serves
// the run that answers it. Only for claims that end without holding the home: a run that holds
// it listens on the thread that claimed.
Claim claimOnAnotherThread(SingleInstanceGuard& guard) {
    std::optional<Claim> claim;
    std::unique_ptr<QThread> thread(QThread::create([&] { claim = guard.claim(); }));
    thread->start();
    // The claim ends within its own limits; meanwhile this thread's events are served.
    [[maybe_unused]] const bool ended =
        QTest::qWaitFor([&] { return thread->isFinished(); }, Fixtures::kWaitLimitMs);
    thread->wait();
    return *claim;
}

// The id of a process that has ended: a pid that no process has any more.
qint64 endedProcessId() {
    QProcess ended;
    ended.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")});
    if (!ended.waitForStarted(Fixtures::kWaitLimitMs))
        return 0;
    const qint64 id = ended.processId();
    return ended.waitForFinished(Fixtures::kWaitLimitMs) ? id : 0;
}

bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A data folder that refuses new files, as one left owned by another user or restored
// read-only does, while its application folder takes them.
class ReadOnlyDataFolderGuard : public SingleInstanceGuard {
public:
    ReadOnlyDataFolderGuard(const QString& dataFolder, const QString& runtimeFolder, bool readOnly)
        : SingleInstanceGuard(dataFolder, runtimeFolder)
        , m_readOnlyFolder(readOnly ? QFileInfo(dataFolder).canonicalFilePath() : QString()) {}

protected:
    QLockFile::LockError tryLock(QLockFile& lock) override {
        const QString folder =
            QFileInfo(QFileInfo(lock.fileName()).absolutePath()).canonicalFilePath();
        if (!m_readOnlyFolder.isEmpty() && folder == m_readOnlyFolder)
            return QLockFile::PermissionError;
        return SingleInstanceGuard::tryLock(lock);
    }

private:
    QString m_readOnlyFolder;
};

// A start on a file system of the row's kind: one that keeps no locks, as an NFS home without
// its lock daemon does, or keeps flock() as byte-range locks, as one with it does; that holds
// lock files this user cannot open, as a run as root over this user's home leaves them; and on a
// system whose table of locks it cannot read.
class FileSystemGuard : public SingleInstanceGuard {
public:
    struct Faults {
        bool noLocks = false;
        // An exclusive one needs a descriptor open for writing.
        bool byteRangeLocks = false;
        // By device and inode.
        QList<std::pair<dev_t, ino_t>> unopenable;
        bool noTableOfLocks = false;
    };

    using SingleInstanceGuard::SingleInstanceGuard;

    // The file this user cannot open: kept open meanwhile, so that a file made in its place
    // never takes its inode.
    static std::pair<dev_t, ino_t> identity(const QFile& open) {
        struct stat file {};
        ::fstat(open.handle(), &file);
        return {file.st_dev, file.st_ino};
    }

    Faults faults;

protected:
    QLockFile::LockError tryLock(QLockFile& lock) override {
        // QLockFile removes a lock that names a run gone only under a flock() of its own, which
        // such a file system refuses.
        if (faults.noLocks && QFileInfo::exists(lock.fileName()))
            return QLockFile::LockFailedError;
        return SingleInstanceGuard::tryLock(lock);
    }
    int openDescriptor(const QByteArray& path, int flags) override {
        if (faults.noTableOfLocks && path == "/proc/locks")
            return refused(EACCES);
        const int descriptor = SingleInstanceGuard::openDescriptor(path, flags);
        struct stat file {};
        if (descriptor >= 0 && ::fstat(descriptor, &file) == 0 &&
            faults.unopenable.contains(std::pair(file.st_dev, file.st_ino))) {
            ::close(descriptor);
            return refused(EACCES);
        }
        return descriptor;
    }
    int lockDescriptor(int descriptor, int operation) override {
        if (faults.noLocks)
            return refused(ENOLCK);
        if (faults.byteRangeLocks && (operation & LOCK_EX) &&
            (::fcntl(descriptor, F_GETFL) & O_ACCMODE) == O_RDONLY)
            return refused(EBADF);
        return SingleInstanceGuard::lockDescriptor(descriptor, operation);
    }

private:
    static int refused(int error) {
        errno = error;
        return -1;
    }
};

bool showsAMainWindow() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](QWidget* window) { return qobject_cast<MainWindow*>(window); });
}

} // namespace

// One run per home: a later start on the same data folder finds the run that holds it and asks
// it for its window; another home runs on its own; a lock left by a run that died is taken over;
// a run that ends keeps its home until it has ended, and answers nobody meanwhile.
class TestSingleInstanceGuard : public QObject, public ModelEnvironmentFixture {
    Q_OBJECT

private slots:
    void initTestCase() { WidgetTest::setUpApplication(); }
    void init();
    void cleanup() { tearDownFixture(); }

    void laterStartAsksTheHolderOfItsHome_data();
    void laterStartAsksTheHolderOfItsHome();
    void lockOfARunThatDiedIsTakenOver();
    void leftoverLockThatNoRunHoldsIsTakenOverAtOnce_data();
    void leftoverLockThatNoRunHoldsIsTakenOverAtOnce();
    void lockBeingMadeIsLeftToItsMaker_data();
    void lockBeingMadeIsLeftToItsMaker();
    void laterStartThatCannotAskTheHolderNeverGetsTheHome_data();
    void laterStartThatCannotAskTheHolderNeverGetsTheHome();
    void applicationFolderReachedAnotherWayKeepsOneRun_data();
    void applicationFolderReachedAnotherWayKeepsOneRun();
    void laterStartWaitsForAHolderThatDoesNotListen_data();
    void laterStartWaitsForAHolderThatDoesNotListen();
    void holderThatTakesTheRequestButNeverAnswersIsLeftAlone();
    void runOfTheEarlierVersionIsAskedForItsWindow();
    void runsWithoutTheGuardWhenTheLockCannotBeMade();
    void laterStartBringsTheWindowForward_data();
    void laterStartBringsTheWindowForward();
    void startMadeWhileTheRunEndsIsNotForwarded();

private:
    QString dataFolder() const { return env->dataDirectory(); }

    QString runtimeFolder;
};

void TestSingleInstanceGuard::init() {
    setUpFixture();
    runtimeFolder = VeskBinary::runtimeFolder(*env);
}

void TestSingleInstanceGuard::laterStartAsksTheHolderOfItsHome_data() {
    QTest::addColumn<QString>("laterDataFolder");
    QTest::addColumn<bool>("sameHome");
    QTest::addColumn<bool>("laterCannotOpenTheLocks");
    QTest::newRow("the same data folder") << QStringLiteral("data") << true << false;
    QTest::newRow("a link to the data folder") << QStringLiteral("link") << true << false;
    QTest::newRow("the data folder of another home")
        << QStringLiteral("other/data") << false << false;
    // As those of a run as root over this user's home: the system's table of locks names it.
    QTest::newRow("the same data folder, whose locks the later start cannot open")
        << QStringLiteral("data") << true << true;
}

void TestSingleInstanceGuard::laterStartAsksTheHolderOfItsHome() {
    QFETCH(QString, laterDataFolder);
    QFETCH(bool, sameHome);
    QFETCH(bool, laterCannotOpenTheLocks);
    QVERIFY(QFile::link(dataFolder(), env->root() + QStringLiteral("/link")));

    SingleInstanceGuard first(dataFolder(), runtimeFolder);
    QSignalSpy firstRequests(&first, &SingleInstanceGuard::windowRequested);
    QCOMPARE(first.claim(), Claim::held);

    FileSystemGuard later(env->root() + u'/' + laterDataFolder, runtimeFolder);
    if (laterCannotOpenTheLocks) {
        for (const QString& lockFile :
             {first.lockFilePath(), dataFolder() + QStringLiteral("/Vesk/Vesk.lock")}) {
            QFile lock(lockFile);
            QVERIFY(lock.open(QIODevice::ReadOnly));
            later.faults.unopenable.append(FileSystemGuard::identity(lock));
        }
    }
    QSignalSpy laterRequests(&later, &SingleInstanceGuard::windowRequested);
    if (sameHome) {
        QCOMPARE(claimOnAnotherThread(later), Claim::forwarded);
        QCOMPARE(firstRequests.count(), 1);
        return;
    }
    QCOMPARE(later.claim(), Claim::held);
    // The other home's run answers its own later starts, and only those.
    SingleInstanceGuard third(env->root() + u'/' + laterDataFolder, runtimeFolder);
    QCOMPARE(claimOnAnotherThread(third), Claim::forwarded);
    QCOMPARE(laterRequests.count(), 1);
    QCOMPARE(firstRequests.count(), 0);
}

void TestSingleInstanceGuard::lockOfARunThatDiedIsTakenOver() {
    SingleInstanceGuard guard(dataFolder(), runtimeFolder);
    // A lock as a run writes it, naming a process that has ended since.
    QByteArray lockInfo;
    {
        QLockFile own(guard.lockFilePath());
        QVERIFY(own.tryLock());
        QFile written(guard.lockFilePath());
        QVERIFY(written.open(QIODevice::ReadOnly));
        lockInfo = written.readAll();
    }
    const qint64 endedProcess = endedProcessId();
    QVERIFY(endedProcess > 0);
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
    QCOMPARE(claimOnAnotherThread(later), Claim::forwarded);
    QCOMPARE(requests.count(), 1);
}

// Whatever is left in the lock file, or beside it, once no process holds it: a power loss in
// the first moments of a run leaves it empty, a home shared with another host holds that host's
// lock, and a run as root over this user's home leaves one this user cannot open. The start holds
// the home at once and answers the next one. Where the file system keeps no locks, the lock is
// judged by the run it names; one whose holder cannot be told is named to the user at once, and
// left alone.
void TestSingleInstanceGuard::leftoverLockThatNoRunHoldsIsTakenOverAtOnce_data() {
    QTest::addColumn<QByteArray>("leftover");
    QTest::addColumn<bool>("staleNote");
    QTest::addColumn<bool>("inTheApplicationFolderToo");
    QTest::addColumn<QString>("access");
    QTest::addColumn<bool>("fileSystemLocks");
    QTest::addColumn<Claim>("claim");
    // Each on a file system with flock(), and on one without.
    const auto addRows = [](const char* name, const QByteArray& leftover, bool staleNote,
                            bool inTheApplicationFolderToo, const QString& access, Claim withLocks,
                            Claim withoutLocks) {
        QTest::newRow(name) << leftover << staleNote << inTheApplicationFolderToo << access << true
                            << withLocks;
        QTest::addRow("%s, on a file system without locks", name)
            << leftover << staleNote << inTheApplicationFolderToo << access << false
            << withoutLocks;
    };
    const QString cannotOpen = QStringLiteral("cannot open");
    const QString noTable = QStringLiteral("cannot open, no table of locks");
    addRows("empty", {}, false, false, {}, Claim::held, Claim::unknownHolder);
    addRows("not a lock", "\xff\xfe no lock here\n\n", false, false, {}, Claim::held,
            Claim::unknownHolder);
    addRows("a pid that has ended on this host", "<ended>\nvesk\n<host>\n", false, false, {},
            Claim::held, Claim::held);
    addRows("a run of this host before its last boot",
            "<self>\n<program>\n<host>\n<machine>\n00000000-0000-0000-0000-000000000000\n", false,
            false, {}, Claim::held, Claim::held);
    addRows("a pid that another program has taken since",
            "<self>\nanother-program\n<host>\n<machine>\n<boot>\n", false, false, {}, Claim::held,
            Claim::held);
    addRows("another host's", "4242\nvesk\nanother-host.example\n", false, false, {}, Claim::held,
            Claim::unknownHolder);
    addRows("another host's, with a note of a socket that is gone",
            "4242\nvesk\nanother-host.example\n", true, false, {}, Claim::held,
            Claim::unknownHolder);
    addRows("empty, in the application folder too", {}, true, true, {}, Claim::held,
            Claim::unknownHolder);
    addRows("a lock this user cannot open, no process holds it", {}, false, true, cannotOpen,
            Claim::held, Claim::unknownHolder);
    addRows("a lock this user cannot open, and no table of locks to read", {}, false, true, noTable,
            Claim::unknownHolder, Claim::unknownHolder);
}

void TestSingleInstanceGuard::leftoverLockThatNoRunHoldsIsTakenOverAtOnce() {
    QFETCH(QByteArray, leftover);
    QFETCH(bool, staleNote);
    QFETCH(bool, inTheApplicationFolderToo);
    QFETCH(QString, access);
    QFETCH(bool, fileSystemLocks);
    QFETCH(Claim, claim);
    const qint64 ended = endedProcessId();
    QVERIFY(ended > 0);
    leftover.replace("<ended>", QByteArray::number(ended))
        .replace("<self>", QByteArray::number(QCoreApplication::applicationPid()))
        .replace("<program>",
                 QFile::encodeName(QFileInfo(QCoreApplication::applicationFilePath()).fileName()))
        .replace("<host>", QSysInfo::machineHostName().toUtf8())
        .replace("<machine>", QSysInfo::machineUniqueId())
        .replace("<boot>", QSysInfo::bootUniqueId());
    // Waiting at all for a holder would end the claim unheld.
    FileSystemGuard guard(dataFolder(), runtimeFolder, {.holderEnding = 0ms});
    guard.faults.noLocks = !fileSystemLocks;
    guard.faults.noTableOfLocks = access == u"cannot open, no table of locks";
    QStringList lockFiles = {guard.lockFilePath()};
    if (inTheApplicationFolderToo) {
        QVERIFY(QDir().mkpath(dataFolder() + QStringLiteral("/Vesk")));
        lockFiles.append(dataFolder() + QStringLiteral("/Vesk/Vesk.lock"));
    }
    std::vector<std::unique_ptr<QFile>> unopenable;
    for (const QString& lockFile : std::as_const(lockFiles)) {
        QVERIFY(writeFile(lockFile, leftover));
        if (staleNote)
            QVERIFY(writeFile(lockFile + QStringLiteral(".socket-path"),
                              QFile::encodeName(runtimeFolder + QStringLiteral("/gone.socket"))));
        if (!access.isEmpty()) {
            unopenable.push_back(std::make_unique<QFile>(lockFile));
            QVERIFY(unopenable.back()->open(QIODevice::ReadOnly));
            guard.faults.unopenable.append(FileSystemGuard::identity(*unopenable.back()));
        }
    }
    // The socket of the run that left it stays where it listened.
    if (staleNote)
        QVERIFY(writeFile(guard.serverPath(), {}));

    QSignalSpy waiting(&guard, &SingleInstanceGuard::waitingForTheHolderToEnd);
    QSignalSpy requests(&guard, &SingleInstanceGuard::windowRequested);
    QCOMPARE(guard.claim(), claim);
    QCOMPARE(waiting.count(), 0);
    if (claim == Claim::unknownHolder) {
        // Named to the user, and left for them to judge.
        QCOMPARE(guard.holderLockFilePath(), guard.lockFilePath());
        for (const QString& lockFile : std::as_const(lockFiles))
            QVERIFY(QFileInfo::exists(lockFile));
        return;
    }
    FileSystemGuard later(dataFolder(), runtimeFolder);
    later.faults = guard.faults;
    QCOMPARE(claimOnAnotherThread(later), Claim::forwarded);
    QCOMPARE(requests.count(), 1);
}

// A start makes its lock file and then locks it, inside the folder's gate: a start that comes
// in between finds a lock that nobody holds yet, and leaves it to its maker, on a file system
// that keeps flock() as byte-range locks too, where a folder opened for reading takes none.
void TestSingleInstanceGuard::lockBeingMadeIsLeftToItsMaker_data() {
    QTest::addColumn<bool>("byteRangeLocks");
    QTest::newRow("flock") << false;
    QTest::newRow("flock kept as byte-range locks") << true;
}

void TestSingleInstanceGuard::lockBeingMadeIsLeftToItsMaker() {
    QFETCH(bool, byteRangeLocks);
    FileSystemGuard later(dataFolder(), runtimeFolder, {.holderEnding = 0ms});
    later.faults.byteRangeLocks = byteRangeLocks;
    // The gate of the start that makes the lock, as it holds it.
    const QByteArray gate = QFile::encodeName(
        byteRangeLocks ? dataFolder() + QStringLiteral("/Vesk.lock.gate") : dataFolder());
    const int maker = ::open(
        gate.constData(),
        byteRangeLocks ? O_RDWR | O_CREAT | O_CLOEXEC : O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0600);
    QVERIFY(maker >= 0);
    QCOMPARE(::flock(maker, LOCK_EX | LOCK_NB), 0);
    QVERIFY(writeFile(later.lockFilePath(), {}));

    const Claim claim = later.claim();
    ::close(maker);
    QVERIFY(claim != Claim::held);
    QVERIFY(QFileInfo::exists(later.lockFilePath()));
}

// The lock lives beside the data: a run that cannot be asked, because it listens in another
// runtime folder, in none, or its socket went, still keeps a later start off its home. A run that
// listens nowhere the start can reach is reported with its lock, so that the user can end it; a
// run that has begun to end is waited for, and given up at the limit.
void TestSingleInstanceGuard::laterStartThatCannotAskTheHolderNeverGetsTheHome_data() {
    QTest::addColumn<QString>("firstRuntime");
    QTest::addColumn<QString>("laterRuntime");
    QTest::addColumn<QString>("holder");
    QTest::addColumn<Claim>("claim");
    // Forwarded when the holder listens anywhere, as it notes where beside the lock.
    QTest::newRow("another runtime folder")
        << QStringLiteral("runtime") << QStringLiteral("other-runtime") << QStringLiteral("runs")
        << Claim::forwarded;
    QTest::newRow("none for the later")
        << QStringLiteral("runtime") << QString() << QStringLiteral("runs") << Claim::forwarded;
    QTest::newRow("none for the first")
        << QString() << QStringLiteral("runtime") << QStringLiteral("runs") << Claim::unreachable;
    QTest::newRow("one that cannot be made")
        << QStringLiteral("file/runtime") << QStringLiteral("runtime") << QStringLiteral("runs")
        << Claim::unreachable;
    // As a cleaner of temporary files does.
    QTest::newRow("its socket removed") << QStringLiteral("runtime") << QStringLiteral("runtime")
                                        << QStringLiteral("socket removed") << Claim::unreachable;
    QTest::newRow("the first has begun to end")
        << QStringLiteral("runtime") << QStringLiteral("other-runtime") << QStringLiteral("ending")
        << Claim::stillQuitting;
    QTest::newRow("the first, listening nowhere, has begun to end")
        << QString() << QStringLiteral("runtime") << QStringLiteral("ending")
        << Claim::stillQuitting;
}

void TestSingleInstanceGuard::laterStartThatCannotAskTheHolderNeverGetsTheHome() {
    QFETCH(QString, firstRuntime);
    QFETCH(QString, laterRuntime);
    QFETCH(QString, holder);
    QFETCH(Claim, claim);
    QFile file(env->path(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const auto folder = [this](const QString& name) {
        return name.isEmpty() ? QString() : env->root() + u'/' + name;
    };

    SingleInstanceGuard first(dataFolder(), folder(firstRuntime));
    QSignalSpy requests(&first, &SingleInstanceGuard::windowRequested);
    QCOMPARE(first.claim(), Claim::held);
    if (holder == u"socket removed")
        QVERIFY(QFile::remove(first.serverPath()));
    else if (holder == u"ending")
        first.stopAnswering();
    // A run that is ending is given up at once; any other is told apart without a wait.
    const auto holderEnding = claim == Claim::stillQuitting ? 0ms : 30s;
    SingleInstanceGuard later(dataFolder(), folder(laterRuntime), {.holderEnding = holderEnding});
    QSignalSpy waiting(&later, &SingleInstanceGuard::waitingForTheHolderToEnd);
    QCOMPARE(claimOnAnotherThread(later), claim);
    QCOMPARE(requests.count(), claim == Claim::forwarded ? 1 : 0);
    if (claim == Claim::unreachable) {
        // Never said to be quitting.
        QCOMPARE(waiting.count(), 0);
        QCOMPARE(later.holderLockFilePath(), first.lockFilePath());
    }
}

// The run also locks inside the application folder, where its state is written: a data folder
// that refuses the lock beside it is guarded there, and a data folder that reaches the same
// application folder through a link is the same home.
void TestSingleInstanceGuard::applicationFolderReachedAnotherWayKeepsOneRun_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("laterThroughALink");
    QTest::newRow("a read-only data folder") << true << false;
    QTest::newRow("another data folder linking to the application folder") << false << true;
    QTest::newRow("both") << true << true;
}

void TestSingleInstanceGuard::applicationFolderReachedAnotherWayKeepsOneRun() {
    QFETCH(bool, readOnly);
    QFETCH(bool, laterThroughALink);
    const QString application = dataFolder() + QStringLiteral("/Vesk");
    QVERIFY(QDir().mkpath(application));
    QString laterDataFolder = dataFolder();
    if (laterThroughALink) {
        laterDataFolder = env->root() + QStringLiteral("/other-data");
        QVERIFY(QDir().mkpath(laterDataFolder));
        QVERIFY(QFile::link(application, laterDataFolder + QStringLiteral("/Vesk")));
    }

    ReadOnlyDataFolderGuard first(dataFolder(), runtimeFolder, readOnly);
    QSignalSpy requests(&first, &SingleInstanceGuard::windowRequested);
    QCOMPARE(first.claim(), Claim::held);
    ReadOnlyDataFolderGuard later(laterDataFolder, runtimeFolder, readOnly);
    QCOMPARE(claimOnAnotherThread(later), Claim::forwarded);
    QCOMPARE(requests.count(), 1);
}

// The holder has locked but does not listen, as a run that has begun to end, or one that has
// only just started: the later start says it waits, and takes the home once the holder lets it
// go, or asks the holder once it listens.
void TestSingleInstanceGuard::laterStartWaitsForAHolderThatDoesNotListen_data() {
    QTest::addColumn<bool>("holderListensAtLast");
    QTest::newRow("the holder ends") << false;
    QTest::newRow("the holder listens at last") << true;
}

void TestSingleInstanceGuard::laterStartWaitsForAHolderThatDoesNotListen() {
    QFETCH(bool, holderListensAtLast);
    SingleInstanceGuard later(dataFolder(), runtimeFolder);
    std::atomic<bool> waiting = false;
    connect(
        &later, &SingleInstanceGuard::waitingForTheHolderToEnd, this,
        [&waiting] { waiting = true; }, Qt::DirectConnection);
    std::atomic<bool> laterDone = false;
    std::atomic<bool> lockedByTheHolder = false;
    QByteArray request;
    std::unique_ptr<QThread> holder(QThread::create([&] {
        QLockFile lock(later.lockFilePath());
        lockedByTheHolder = lock.tryLock();
        // Goes on once the later start says it waits, or once the wait limit has passed.
        [[maybe_unused]] const bool saidSo =
            QTest::qWaitFor([&] { return waiting.load(); }, Fixtures::kWaitLimitMs);
        if (!holderListensAtLast)
            return;
        QLocalServer server;
        if (!server.listen(later.serverPath()) ||
            !server.waitForNewConnection(Fixtures::kWaitLimitMs))
            return;
        QLocalSocket* connection = server.nextPendingConnection();
        while (!connection->canReadLine() && connection->waitForReadyRead(Fixtures::kWaitLimitMs))
            ;
        request = connection->readLine();
        connection->write("window-shown\n");
        connection->waitForBytesWritten(Fixtures::kWaitLimitMs);
        // Holds the home until the later start has gone.
        [[maybe_unused]] const bool gone =
            QTest::qWaitFor([&] { return laterDone.load(); }, Fixtures::kWaitLimitMs);
    }));
    holder->start();
    QTRY_VERIFY_WITH_TIMEOUT(lockedByTheHolder || holder->isFinished(), Fixtures::kWaitLimitMs);
    QVERIFY(lockedByTheHolder);

    const Claim claim = later.claim();
    laterDone = true;
    holder->wait();
    QVERIFY(waiting);
    if (holderListensAtLast) {
        QCOMPARE(claim, Claim::forwarded);
        QCOMPARE(request, QByteArray("show-window\n"));
        return;
    }
    QCOMPARE(claim, Claim::held);
    // It answers later starts of its own.
    QSignalSpy requests(&later, &SingleInstanceGuard::windowRequested);
    SingleInstanceGuard third(dataFolder(), runtimeFolder);
    QCOMPARE(claimOnAnotherThread(third), Claim::forwarded);
    QCOMPARE(requests.count(), 1);
}

// As a run that is stopped or whose event loop hangs: the system takes the connection and the
// request, and nobody answers.
void TestSingleInstanceGuard::holderThatTakesTheRequestButNeverAnswersIsLeftAlone() {
    SingleInstanceGuard later(dataFolder(), runtimeFolder, {.answer = 200ms});
    QLockFile held(later.lockFilePath());
    QVERIFY(held.tryLock());
    QLocalServer server;
    QVERIFY(server.listen(later.serverPath()));

    QCOMPARE(later.claim(), Claim::unanswered);
}

// The version before this one locked in the runtime folder only; its run listens on the same
// socket and shows its window for a connection.
void TestSingleInstanceGuard::runOfTheEarlierVersionIsAskedForItsWindow() {
    SingleInstanceGuard later(dataFolder(), runtimeFolder);
    QLocalServer earlierRun;
    QVERIFY(earlierRun.listen(later.serverPath()));
    QSignalSpy connections(&earlierRun, &QLocalServer::newConnection);

    QCOMPARE(claimOnAnotherThread(later), Claim::forwarded);
    QTRY_COMPARE_WITH_TIMEOUT(connections.count(), 1, Fixtures::kWaitLimitMs);
    // The home stays the earlier run's.
    QLockFile lock(later.lockFilePath());
    QVERIFY(lock.tryLock());
}

void TestSingleInstanceGuard::runsWithoutTheGuardWhenTheLockCannotBeMade() {
    QFile file(env->path(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString unusableDataFolder = env->root() + QStringLiteral("/file/data");

    SingleInstanceGuard first(unusableDataFolder, runtimeFolder);
    QCOMPARE(first.claim(), Claim::unguarded);
    SingleInstanceGuard later(unusableDataFolder, runtimeFolder);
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
    QCOMPARE(claimOnAnotherThread(later), Claim::forwarded);
    // Shown before the answer went.
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());
    QTRY_VERIFY_WITH_TIMEOUT(window.isActiveWindow(), Fixtures::kWaitLimitMs);
}

// The user quits while a refresh runs and starts Vesk again at once: the ending run waits for
// the refresh and answers nobody meanwhile, builds no window, and keeps the home until it has
// ended; the new start then runs on it.
void TestSingleInstanceGuard::startMadeWhileTheRunEndsIsNotForwarded() {
    const auto settings = WidgetTest::sceneStorage(*env);
    WidgetTest::completeOnboarding(*env);
    auto first = std::make_unique<SingleInstanceGuard>(dataFolder(), runtimeFolder);
    const QString lockFile = first->lockFilePath();
    QSignalSpy requests(first.get(), &SingleInstanceGuard::windowRequested);
    QCOMPARE(first->claim(), Claim::held);

    std::unique_ptr<VeskApp> app;
    VeskApp* ending = nullptr;
    bool armed = false;
    std::unique_ptr<QProcess> later;
    QByteArray laterErrors;
    bool laterWaitedOrEnded = false;
    // Every worker of the model is held until the app has begun to end, so that the scan is
    // still under way then: a scan that ends at once leaves the refresh nothing to wait for.
    QSemaphore workersHeld;
    int heldWorkers = 0;
    const auto hook = [&](RefreshStep step) {
        if (armed && step == RefreshStep::scanRoots) {
            armed = false;
            ending = app.get();
            QThreadPool* workers = AppModel::workerThreads();
            heldWorkers = workers->maxThreadCount();
            for (int worker = 0; worker < heldWorkers; ++worker)
                workers->start([&workersHeld] { workersHeld.acquire(); });
            QMetaObject::invokeMethod(
                this,
                [&] {
                    QTimer::singleShot(0, this, [&] { workersHeld.release(heldWorkers); });
                    app.reset();
                },
                Qt::QueuedConnection);
        }
        // The refresh goes on while the model ends.
        if (ending && !app && !later && step == RefreshStep::stampRoots) {
            later = VeskBinary::start(*env, runtimeFolder);
            laterWaitedOrEnded = QTest::qWaitFor(
                [&] {
                    laterErrors += later->readAllStandardError();
                    return later->state() == QProcess::NotRunning ||
                           laterErrors.contains("waiting for it to end");
                },
                Fixtures::kWaitLimitMs);
            // As a request that got in some other way would.
            ending->showMainWindow();
        }
    };
    app = std::make_unique<VeskApp>([&] { return makeModel(300s, false, hook); },
                                    &WidgetTest::draftingServiceWithoutHelper, *settings);
    app->answerLaterStarts(*first);
    app->showMainWindow();
    QTRY_VERIFY_WITH_TIMEOUT(app->model().hasCompletedInitialRefresh(), Fixtures::kWaitLimitMs);

    armed = true;
    Fixtures::awaitTask(app->model().refreshAll());

    QVERIFY(!app);
    QVERIFY(later);
    QVERIFY(laterWaitedOrEnded);
    QVERIFY(!showsAMainWindow());
    QCOMPARE(requests.count(), 0);
    QCOMPARE(later->state(), QProcess::Running);
    QVERIFY(laterErrors.contains("Vesk is still quitting on this home; waiting for it to end.\n"));

    first.reset();
    QTRY_VERIFY_WITH_TIMEOUT(VeskBinary::holds(*later, lockFile), Fixtures::kWaitLimitMs);
    SingleInstanceGuard asking(dataFolder(), runtimeFolder,
                               {.answer = std::chrono::milliseconds(Fixtures::kWaitLimitMs)});
    QCOMPARE(claimOnAnotherThread(asking), Claim::forwarded);
    later->terminate();
    QVERIFY(later->waitForFinished(Fixtures::kWaitLimitMs));
    QCOMPARE(later->exitStatus(), QProcess::NormalExit);
    QCOMPARE(later->exitCode(), 0);
}

QTEST_MAIN(TestSingleInstanceGuard)
#include "tst_singleinstanceguard.moc"
