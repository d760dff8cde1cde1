// The runtime's log lines. Information goes to standard output, rejected settings and
// errors to standard error; every line carries the prefix "durezavor: " unless the
// caller names another one (the guest-run milestones use "durezavor runtime: ").
#pragma once

#include <atomic>

#define PSX_PRINTF_LIKE(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))

inline constexpr const char* kLogPrefix = "durezavor: ";
inline constexpr const char* kLogRuntimePrefix = "durezavor runtime: ";

// One line: prefix, the formatted text, and a line feed when the text has none.
void psx_log_info(const char* fmt, ...) PSX_PRINTF_LIKE(1, 2);
void psx_log_error(const char* fmt, ...) PSX_PRINTF_LIKE(1, 2);
// to_stderr picks the stream; prefix may be "" for a bare line.
void psx_log_line(bool to_stderr, const char* prefix, const char* fmt, ...) PSX_PRINTF_LIKE(3, 4);

// Set up standard output and standard error as the program wants them from its first
// statement: line-buffered, 512-byte buffers.
void psx_log_setup_streams();

// For conditions that come from guest data and may repeat every frame: the first
// occurrence at this site is logged, the rest only counted by the caller.
#define PSX_LOG_ERROR_ONCE(...)                                                      \
    do {                                                                             \
        static std::atomic<bool> psx_log_once_done_{false};                          \
        if (!psx_log_once_done_.exchange(true, std::memory_order_relaxed))           \
            psx_log_error(__VA_ARGS__);                                              \
    } while (0)

#define PSX_LOG_INFO_ONCE(...)                                                       \
    do {                                                                             \
        static std::atomic<bool> psx_log_once_done_{false};                          \
        if (!psx_log_once_done_.exchange(true, std::memory_order_relaxed))           \
            psx_log_info(__VA_ARGS__);                                               \
    } while (0)
