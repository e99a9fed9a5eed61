#pragma once

#include <QLoggingCategory>

// The system-log category of the shared workspaces.
Q_DECLARE_LOGGING_CATEGORY(lcWorkspace)
