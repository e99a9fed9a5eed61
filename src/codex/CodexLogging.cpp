/*
 * Defines the logging category declared in the header, named "vesk.codex".
 */
#include "codex/CodexLogging.h"

Q_LOGGING_CATEGORY(lcCodex, "vesk.codex")
