/*
 * Defines the single set of flags the runtime's threads share.
 */
#include "runtime/core/shared_flags.h"

SharedFlags shared_flags;
