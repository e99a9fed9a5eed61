#pragma once

#include <QLoggingCategory>

// The system-log category of the Codex helper and the drafting service.
Q_DECLARE_LOGGING_CATEGORY(lcCodex)
