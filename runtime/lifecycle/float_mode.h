#pragma once
// Floating-point set-up that the program's entry makes before its first
// statement.

// Sets the x87 precision to 64-bit mantissas, once per process, so extended
// arithmetic keeps full precision.
void rt_set_float_precision();

// Installs the floating-point signal handler: the signal becomes the
// critical error 11, "Division by zero", shown by a reporter thread of its
// own while the faulting thread waits for the end. Once per process.
void rt_install_float_signal_handler();
