/*
 * Defines the single flag object the runtime's threads share.
 */
#include "runtime/lifecycle/shared_flags.h"

SharedFlags shared_flags;
