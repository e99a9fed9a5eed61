#pragma once

#include <QLoggingCategory>

// The system-log category of the model core, "vesk.model".
Q_DECLARE_LOGGING_CATEGORY(lcModel)
