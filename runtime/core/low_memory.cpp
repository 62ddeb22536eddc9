/*
 * Defines the one zero-initialised array behind the emulated PC memory.
 */
#include "runtime/core/low_memory.h"

EmulatedLowMemory low_memory;
