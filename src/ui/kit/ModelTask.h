#pragma once

#include <qcoro/qcorotask.h>

class AppModel;

// Starts a model operation from a view without waiting for it. A failure that escapes the
// operation becomes the model's error message, so no exception ever reaches the event loop.
void runModelTask(AppModel& model, QCoro::Task<> task);
