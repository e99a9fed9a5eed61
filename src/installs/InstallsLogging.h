#pragma once

#include <QLoggingCategory>

// The system-log category of the managed installs and the GitHub sources.
Q_DECLARE_LOGGING_CATEGORY(lcInstalls)
