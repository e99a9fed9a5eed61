/*
 * Defines the model core's system-log category that the header declares.
 */
#include "model/ModelLogging.h"

Q_LOGGING_CATEGORY(lcModel, "vesk.model")
