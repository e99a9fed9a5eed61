#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

class AppModel;
class QObject;

// Starts a model operation from a view without waiting for it. A failure that escapes the
// operation becomes the model's error message, so no exception ever reaches the event loop.
void runModelTask(AppModel& model, QCoro::Task<> task);
// The same; `finished` runs when the operation has ended, however it ended, unless `context`
// is gone by then. A view uses it to keep a button disabled while its operation runs.
void runModelTask(AppModel& model, QCoro::Task<> task, QObject* context,
                  std::function<void()> finished);
