// The process's request to end: Ctrl+C, SIGTERM or a closed terminal asks for it from a
// signal handler, and every loop and wait of the program reads it and ends the orderly way
// (the launcher's frame loop, the file dialogs, the host frame). The request lasts for the
// rest of the process.
#pragma once

#include <atomic>

// Records the signal (a non-zero number) that asks; the first one stays. Safe inside a
// signal handler.
void host_exit_request(int signal_number);
// The signal that asked for the exit, or 0 while none did.
int host_exit_requested();
// The same as a flag, for the waits that take one to give up on (host_process_run's
// cancel, which then kills the child's process group).
const std::atomic<bool>* host_exit_flag();
