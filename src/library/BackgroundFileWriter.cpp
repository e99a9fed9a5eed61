#include "library/BackgroundFileWriter.h"

#include "library/FileHelpers.h"
#include "library/VeskError.h"

#include <QPromise>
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
    m_writing = QtConcurrent::run(
        m_pool, [queue = m_queue, file = m_file, context = m_context, failed = m_failed] {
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
                    // The owner waits for this run before it goes, so the context is still there.
                    QMetaObject::invokeMethod(
                        context, [failed, message = error.message()] { failed(message); },
                        Qt::QueuedConnection);
                }
            }
        });
}

QCoro::Task<> BackgroundFileWriter::written() {
    // A named local: g++ 12 mishandles temporaries inside a co_await expression.
    QFuture<void> writing = m_writing;
    co_await writing;
    // A failure is told through the context's event queue before its run ends. A call queued
    // behind it lands after it, so whoever waits here sees the failure already told, also when
    // the run had ended before the wait began.
    auto toldPromise = std::make_shared<QPromise<void>>();
    QFuture<void> told = toldPromise->future();
    toldPromise->start();
    QMetaObject::invokeMethod(
        m_context, [toldPromise] { toldPromise->finish(); }, Qt::QueuedConnection);
    co_await told;
}
