/*
 * Defines the logging category the workspace code writes its warnings to.
 */
#include "workspace/WorkspaceLogging.h"

Q_LOGGING_CATEGORY(lcWorkspace, "vesk.workspace")
