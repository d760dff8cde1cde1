// What the debug server's command units share with its core.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/platform/psx_types.h"

struct CPUState;

using DebugHandler = void (*)(int id, const char* request);
struct DebugCommand {
    const char* name;
    DebugHandler handler;
};

// The one command table, in name order (the core checks the order at start-up and searches
// it by halves). The terminating entry has a null name.
extern const DebugCommand g_debug_commands[];
size_t debug_command_count();
// Null when there is no such command.
const DebugCommand* debug_command_find(const char* name);
// True when the names are in strictly increasing order (sorted, no name twice).
bool debug_command_table_is_sorted(const DebugCommand* table, size_t count);

extern CPUState* g_debug_cpu;

// Marks the running command's reply as complete and hands it to its connection (quit does
// this before stopping the server, so its reply still goes out).
void debug_server_finish_command();

// Appends "{"id":N,"ok":false,"error":"TEXT"}" and a line feed.
void debug_reply_error(int id, const char* message);
void debug_reply_ok(int id);

// Appends the printf-formatted text to out, whatever its length (replies build their
// entries with it before the reply's byte budget takes them whole or not at all).
void debug_appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Queues one event line (no line feed) for the next reply while the server runs; false when
// it is not running or 256 lines already wait.
bool debug_server_push_event(const std::string& line);

// A hex string field (optional 0x): false when absent; when present the value is what
// parses of it (0 for text that is not hex).
bool debug_hex_field(const char* request, const char* name, u32* value);

// A reply built in one heap buffer of a size fixed up front: an entry goes in only whole,
// and the closing text always has its room kept.
class DebugReply {
public:
    // Starts as the empty text, so a reply that lists nothing still reads as a string.
    explicit DebugReply(size_t capacity) : cap_(capacity), buf_(static_cast<char*>(std::malloc(capacity)))
    {
        if (buf_ != nullptr && cap_ > 0)
            buf_[0] = '\0';
    }
    ~DebugReply() { std::free(buf_); }
    DebugReply(const DebugReply&) = delete;
    DebugReply& operator=(const DebugReply&) = delete;
    bool ok() const { return buf_ != nullptr; }
    size_t size() const { return len_; }
    // Appends unconditionally (header, closing); cut at the end of the buffer.
    void put(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list ap;
        va_start(ap, format);
        const int n = std::vsnprintf(buf_ + len_, cap_ - len_, format, ap);
        va_end(ap);
        if (n > 0)
            len_ = std::min(len_ + static_cast<size_t>(n), cap_ - 1);
    }
    // Appends text only when it fits with `reserve` bytes left over.
    bool put_whole(const std::string& text, size_t reserve)
    {
        if (len_ + text.size() + reserve >= cap_)
            return false;
        std::memcpy(buf_ + len_, text.data(), text.size());
        len_ += text.size();
        buf_[len_] = '\0';
        return true;
    }
    const char* c_str() const { return buf_; }

private:
    size_t cap_;
    size_t len_ = 0;
    char* buf_;
};
