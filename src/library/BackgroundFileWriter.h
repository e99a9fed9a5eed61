#pragma once

#include <QByteArray>
#include <QFuture>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QThreadPool;

// Replaces one file atomically on a worker pool, so the thread that asks never waits for the
// disk. Writes run one at a time in the order asked for; a write asked for while another runs
// replaces any write still waiting, so the file always ends with the last content asked for.
class BackgroundFileWriter {
public:
    // A failed write's message goes to `failed`, called on the thread of `context`, which must
    // outlive the writer (its owner, typically).
    BackgroundFileWriter(QString file, QThreadPool* pool, QObject* context,
                         std::function<void(const QString&)> failed);
    // Waits for the writes asked for to end, so none is lost when the program ends.
    ~BackgroundFileWriter();
    BackgroundFileWriter(const BackgroundFileWriter&) = delete;
    BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

    // `encode` gives the file's content; it runs on the worker, so it must own what it reads.
    void write(std::function<QByteArray()> encode);
    // Ends once every write asked for so far has ended, its failure, if any, told. Awaited on
    // the context's thread.
    QCoro::Task<> written();

private:
    struct Queue {
        QMutex mutex;
        // The content of the next write; empty when none waits.
        std::function<QByteArray()> waiting;
        bool writing = false;
        // Failures not told yet.
        QStringList failures;
    };

    // Tells the failures not told yet, while the context is there to hear them.
    static void tellFailures(Queue& queue, const QPointer<QObject>& context,
                             const std::function<void(const QString&)>& failed);

    const QString m_file;
    QThreadPool* const m_pool;
    QObject* const m_context;
    const std::function<void(const QString&)> m_failed;
    const std::shared_ptr<Queue> m_queue = std::make_shared<Queue>();
    // The run that writes until nothing waits; only the asking thread touches it.
    QFuture<void> m_writing;
};
