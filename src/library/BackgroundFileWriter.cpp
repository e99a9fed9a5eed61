#include "library/BackgroundFileWriter.h"

#include "library/FileHelpers.h"
#include "library/VeskError.h"

#include <QThreadPool>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

BackgroundFileWriter::BackgroundFileWriter(QString file, QThreadPool* pool, QObject* context,
                                           std::function<void(const QString&)> failed)
    : m_file(std::move(file))
    , m_pool(pool)
    , m_context(context)
    , m_failed(std::move(failed)) {}

BackgroundFileWriter::~BackgroundFileWriter() {
    m_writing.waitForFinished();
}

void BackgroundFileWriter::write(std::function<QByteArray()> encode) {
    {
        const QMutexLocker locked(&m_queue->mutex);
        m_queue->waiting = std::move(encode);
        if (std::exchange(m_queue->writing, true))
            return;
    }
    m_writing =
        QtConcurrent::run(m_pool, [queue = m_queue, file = m_file,
                                   context = QPointer<QObject>(m_context), failed = m_failed] {
            for (;;) {
                std::function<QByteArray()> next;
                {
                    const QMutexLocker locked(&queue->mutex);
                    if (!queue->waiting) {
                        queue->writing = false;
                        return;
                    }
                    next = std::exchange(queue->waiting, nullptr);
                }
                try {
                    writeFileAtomically(file, next());
                } catch (const VeskError& error) {
                    {
                        const QMutexLocker locked(&queue->mutex);
                        queue->failures.append(error.message());
                    }
                    // Told on the context's thread by this call or by a wait for the writes,
                    // whichever comes first. The owner waits for this run before it goes, so
                    // the context is still there.
                    QMetaObject::invokeMethod(
                        context.data(),
                        [queue, context, failed] { tellFailures(*queue, context, failed); },
                        Qt::QueuedConnection);
                }
            }
        });
}

QCoro::Task<> BackgroundFileWriter::written() {
    // The writer may go while this waits, so what the end needs is held here.
    const std::shared_ptr<Queue> queue = m_queue;
    const QPointer<QObject> context = m_context;
    const std::function<void(const QString&)> failed = m_failed;
    // A named local: g++ 12 mishandles temporaries inside a co_await expression.
    QFuture<void> writing = m_writing;
    co_await writing;
    tellFailures(*queue, context, failed);
}

void BackgroundFileWriter::tellFailures(Queue& queue, const QPointer<QObject>& context,
                                        const std::function<void(const QString&)>& failed) {
    QStringList failures;
    {
        const QMutexLocker locked(&queue.mutex);
        failures = std::exchange(queue.failures, {});
    }
    if (!context)
        return;
    for (const QString& failure : std::as_const(failures))
        failed(failure);
}
