/*
 * Formats each log line into a fixed stack buffer, then writes and flushes it in one go. The
 * public functions differ only in the stream and prefix they pass on; longer text is cut, but the
 * line feed is kept.
 */
#include "runtime/platform/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

void write_line(FILE* stream, const char* prefix, const char* fmt, va_list args)
{
    // Format first and write once, so lines from two threads do not interleave.
    char buffer[2048];
    size_t used = 0;
    if (prefix) {
        size_t n = std::strlen(prefix);
        if (n >= sizeof buffer)
            n = sizeof buffer - 1;
        std::memcpy(buffer, prefix, n);
        used = n;
    }
    int n = std::vsnprintf(buffer + used, sizeof buffer - used, fmt, args);
    // vsnprintf returns the length it wanted, not what fitted. With an 11-byte prefix and 3000
    // bytes of text, 2037 bytes are free, so used grows by 2036 to 2047.
    if (n > 0)
        used += size_t(n) < sizeof buffer - used ? size_t(n) : sizeof buffer - used - 1;
    if (used == 0 || buffer[used - 1] != '\n') {
        // In a full buffer the line feed replaces the last text byte.
        if (used >= sizeof buffer - 1)
            used = sizeof buffer - 2;
        buffer[used++] = '\n';
    }
    std::fwrite(buffer, 1, used, stream);
    std::fflush(stream);
}

} // namespace

void psx_log_info(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    write_line(stdout, kLogPrefix, fmt, args);
    va_end(args);
}

void psx_log_error(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    write_line(stderr, kLogPrefix, fmt, args);
    va_end(args);
}

void psx_log_line(bool to_stderr, const char* prefix, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    write_line(to_stderr ? stderr : stdout, prefix, fmt, args);
    va_end(args);
}

void psx_log_setup_streams()
{
    // Static because the streams keep using these buffers after the function returns.
    static char out_buffer[512];
    static char err_buffer[512];
    std::setvbuf(stdout, out_buffer, _IOLBF, sizeof out_buffer);
    std::setvbuf(stderr, err_buffer, _IOLBF, sizeof err_buffer);
}
