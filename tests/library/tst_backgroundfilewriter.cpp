/*
 * Tests a writer that builds file contents on a thread pool and writes them to one file. `write()`
 * takes a function that returns the bytes, and `written()` yields a task the test awaits. Failures
 * reach a callback that records the message and the thread it ran on. `init` gives each test a
 * fresh environment and clears the recorded failures. `makeWriter` ties every writer to the member
 * pool and to that recording callback. The cases cover requests made while a write is running, a
 * failure followed by a write that lands, and destroying the writer with writes still pending.
 */
#include "library/BackgroundFileWriter.h"
#include "library/FileHelpers.h"

#include "support/Fixtures.h"
#include "support/TaskSupport.h"
#include "support/TestEnvironment.h"
#include "support/WaitLimit.h"

#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <memory>

using Fixtures::awaitTask;
using Fixtures::readFile;

class TestBackgroundFileWriter : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void writesAskedForMeanwhileLandAfterTheRunningOne();
    void failedWriteIsReportedOnTheOwnersThread();
    void destroyingTheWriterKeepsTheLastWrite();

private:
    std::unique_ptr<BackgroundFileWriter> makeWriter(const QString& file);

    std::unique_ptr<TestEnvironment> env;
    // Writers run their work here; the failure test calls waitForDone on it so the write has ended
    // before anything waits on written().
    QThreadPool pool;
    QStringList failures;
    // Kept in step with failures: one entry per reported message, compared against thread() to see
    // where the callback ran.
    QList<QThread*> failureThreads;
};

void TestBackgroundFileWriter::init() {
    env = std::make_unique<TestEnvironment>();
    failures.clear();
    failureThreads.clear();
}

void TestBackgroundFileWriter::cleanup() {
    env.reset();
}

// The test object goes in as the owner, and the lambda as the failure callback that fills both
// lists.
std::unique_ptr<BackgroundFileWriter> TestBackgroundFileWriter::makeWriter(const QString& file) {
    return std::make_unique<BackgroundFileWriter>(
        file, &pool, this, [this](const QString& failure) {
            failures.append(failure);
            failureThreads.append(QThread::currentThread());
        });
}

// The first write is held inside its encoding while two more are asked for: the file ends with
// the last one, never with the write that finished last.
void TestBackgroundFileWriter::writesAskedForMeanwhileLandAfterTheRunningOne() {
    const QString file = env->path("state/state.json");
    auto writer = makeWriter(file);
    // Shared pointers are captured by the encoding lambda, so both semaphores live as long as any
    // copy of it that the pool still holds.
    auto encoding = std::make_shared<QSemaphore>();
    auto release = std::make_shared<QSemaphore>();
    // The first encoder signals that it has started, then blocks until released, so the next two
    // requests arrive while it is still running.
    writer->write([encoding, release] {
        encoding->release();
        release->acquire();
        return QByteArray("first");
    });
    // Waiting with a limit fails the test instead of hanging if the first encoding never starts.
    QVERIFY(encoding->tryAcquire(1, Fixtures::kWaitLimitMs));
    writer->write([] { return QByteArray("second"); });
    writer->write([] { return QByteArray("third"); });
    // Only now can the first write finish; the file must still end up holding "third".
    release->release();

    awaitTask(writer->written());
    QCOMPARE(readFile(file), QByteArray("third"));
    QVERIFY(failures.isEmpty());
}

void TestBackgroundFileWriter::failedWriteIsReportedOnTheOwnersThread() {
    const QString folder = env->path("state");
    // A regular file sits where the parent folder must be created, so the write fails. The
    // expected message is that folder's path followed by the system's "Not a directory" text.
    Fixtures::writeFile(folder, "a file where the folder belongs");
    auto writer = makeWriter(folder + "/state.json");

    writer->write([] { return QByteArray("lost"); });
    // Even when the write has ended before anyone waits, its failure is told by then.
    pool.waitForDone();
    awaitTask(writer->written());
    QCOMPARE(failures, QStringList({folder + ": Not a directory"}));
    // Exactly one report, and it ran on the test object's own thread, not on a pool thread.
    QCOMPARE(failureThreads, QList<QThread*>({thread()}));

    // The next write that can land does.
    removeItemIfPresent(folder);
    writer->write([] { return QByteArray("kept"); });
    awaitTask(writer->written());
    QCOMPARE(readFile(folder + "/state.json"), QByteArray("kept"));
    // The count stays at 1: a write that lands reports nothing.
    QCOMPARE(failures.size(), 1);
}

void TestBackgroundFileWriter::destroyingTheWriterKeepsTheLastWrite() {
    const QString file = env->path("state/state.json");
    auto writer = makeWriter(file);
    writer->write([] { return QByteArray("first"); });
    writer->write([] { return QByteArray("last"); });
    // The file is read right after destruction, with nothing awaited, so destroying the writer
    // must itself leave "last" on disk.
    writer.reset();
    QCOMPARE(readFile(file), QByteArray("last"));
}

QTEST_GUILESS_MAIN(TestBackgroundFileWriter)
#include "tst_backgroundfilewriter.moc"
