/*
 * Defines the installs logging category, named "vesk.installs".
 */
#include "installs/InstallsLogging.h"

Q_LOGGING_CATEGORY(lcInstalls, "vesk.installs")
