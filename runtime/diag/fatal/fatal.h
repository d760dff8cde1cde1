// The stop for conditions the machine cannot continue from.
//
// A fatal site writes its one-line message to psx_crash.txt in the working directory
// (trap_crash does both steps) and calls psx_fatal_halt, which records the reason, lets
// the registered crash reporter write its report once, and ends the process with
// exit status 1.
#pragma once

// Null while the run is healthy; set once, by the first fatal stop.
extern const char* volatile g_psx_fatal_reason;

// Writes the message and a line feed to psx_crash.txt in the working directory, replacing
// an older file (a link of that name is replaced, what it names is never touched).
// Returns false, with a message, when the file could not be written.
bool psx_crash_file_write(const char* message);

// Never returns. A null message stands for "(fatal)".
[[noreturn]] void psx_fatal_halt(const char* message);

// psx_crash_file_write, then psx_fatal_halt with the same message.
[[noreturn]] void trap_crash(const char* message);

// printf-style trap_crash.
[[noreturn]] void trap_crashf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The diagnostics module installs the writer of its run report and freeze dump here;
// it runs once, on the first fatal stop, with the recorded reason.
using PsxFatalReporter = void (*)(const char* reason);
void psx_fatal_set_reporter(PsxFatalReporter reporter);
