/*
 * Wraps a view's model task in a coroutine that awaits it. A VeskError or a standard exception
 * becomes the model's error message, and the finished callback then runs.
 */
#include "ui/kit/ModelTask.h"

#include "library/VeskError.h"
#include "model/AppModel.h"

#include <QPointer>

#include <exception>

namespace {

// Model and context are guarded pointers, checked after the await, so either one destroyed while
// the task ran is not touched.
QCoro::Task<> reportingFailure(QPointer<AppModel> model, QCoro::Task<> task,
                               QPointer<QObject> context, std::function<void()> finished) {
    try {
        co_await std::move(task);
    } catch (const VeskError& error) {
        if (model)
            model->setErrorMessage(error.message());
    } catch (const std::exception& error) {
        if (model)
            model->setErrorMessage(QString::fromUtf8(error.what()));
    }
    // This runs after success and after a caught failure alike.
    if (finished && context)
        finished();
}

} // namespace

void runModelTask(AppModel& model, QCoro::Task<> task) {
    runModelTask(model, std::move(task), nullptr, {});
}

void runModelTask(AppModel& model, QCoro::Task<> task, QObject* context,
                  std::function<void()> finished) {
    // The task runs on: a QCoro task is started at once and ends by itself.
    (void)reportingFailure(&model, std::move(task), context, std::move(finished));
}
