/*
 * Defines the one shared low-memory instance, whose bytes include the text pages.
 */
#include "runtime/lifecycle/low_memory.h"

EmulatedLowMemory low_memory;
