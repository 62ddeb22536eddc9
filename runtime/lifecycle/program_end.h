#pragma once
// END: the prompt on the bottom row, a key wait, then the normal shutdown.

// The END statement; never returns.
[[noreturn]] void rt_end();
