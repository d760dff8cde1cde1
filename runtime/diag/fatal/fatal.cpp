#include "runtime/diag/fatal/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/platform/host_files.h"
#include "runtime/platform/log.h"

const char* volatile g_psx_fatal_reason = nullptr;

namespace {

int s_halted = 0;
PsxFatalReporter s_reporter = nullptr;
// The reason must outlive the caller's buffer: a formatted message lives on its stack.
char s_reason[512];

} // namespace

void psx_fatal_set_reporter(PsxFatalReporter reporter)
{
    s_reporter = reporter;
}

bool psx_crash_file_write(const char* message)
{
    // The file is replaced, never opened in place: a link planted under its name would
    // otherwise have the report truncate whatever file it points to.
    std::string text = message ? message : "(fatal)";
    text += '\n';
    std::string error;
    if (host_write_file_atomic("psx_crash.txt", text, &error, HostLinks::replace))
        return true;
    psx_log_error("cannot write the crash file: %s", error.c_str());
    return false;
}

void psx_fatal_halt(const char* message)
{
    if (!s_halted) {
        s_halted = 1;
        std::snprintf(s_reason, sizeof s_reason, "%s", message ? message : "(fatal)");
        g_psx_fatal_reason = s_reason;
        psx_log_error("fatal: %s", s_reason);
        if (s_reporter)
            s_reporter(s_reason);
    }
    std::exit(1);
}

void trap_crash(const char* message)
{
    psx_crash_file_write(message);
    psx_fatal_halt(message);
}

void trap_crashf(const char* fmt, ...)
{
    char message[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(message, sizeof message, fmt, args);
    va_end(args);
    trap_crash(message);
}
