// Text building and file writing for the diagnostic reports.
//
// The reports are written from signal handlers (a crash, an abort) and from the heartbeat
// thread while the main thread may be stopped anywhere, holding any lock: so nothing here
// allocates, takes a lock or goes through stdio. Text goes into a caller's fixed buffer
// (an append that does not fit is dropped whole) and reaches the disk through open, write
// and rename alone.
#pragma once

#include <cstddef>
#include <cstdint>

class DiagText {
public:
    DiagText(char* buffer, size_t capacity) : buf_(buffer), cap_(capacity) { terminate(); }

    const char* data() const { return buf_; }
    size_t size() const { return len_; }
    size_t room() const { return len_ + 1 < cap_ ? cap_ - len_ - 1 : 0; }
    // Cuts the text back to `length` bytes (no effect beyond the current end).
    void truncate(size_t length);

    // Each returns false, leaving the text as it was, when the piece does not fit.
    bool raw(const char* text, size_t length);
    bool str(const char* text);  // null counts as ""
    bool ch(char c) { return raw(&c, 1); }
    bool u64(uint64_t value);
    bool i64(int64_t value);
    // "0x%08X", quoted.
    bool hex32(uint32_t value);
    // 0x followed by upper-case digits without padding, quoted ("0x%X").
    bool hex(uint64_t value);
    // "0x%016llX", quoted.
    bool hex64(uint64_t value);
    // Two lower-case digits per byte, unquoted.
    bool bytes_hex(const uint8_t* bytes, size_t count);
    // Microseconds with one decimal ("%.1f").
    bool fixed1(double value);
    // A quoted text escaped for JSON: a quote or backslash gets a backslash; a control
    // character is dropped, or becomes `control_as` when that is not 0. At most
    // `max_escaped` bytes of escaped text are kept (never cutting an escape in two); text
    // that comes out empty is written as `empty_as` (when given).
    bool quoted(const char* text, size_t max_escaped, char control_as = 0, const char* empty_as = nullptr);

private:
    void terminate()
    {
        if (cap_ > 0)
            buf_[len_ < cap_ ? len_ : cap_ - 1] = '\0';
    }
    char* buf_;
    size_t cap_;
    size_t len_ = 0;
};

// Escapes `text` into out (NUL-terminated, at most out_size - 1 bytes): quote and backslash
// get a backslash, control characters (1-31) are dropped or become `control_as`. Returns
// the length.
size_t diag_escape(const char* text, char* out, size_t out_size, size_t max_escaped, char control_as);

// One JSON member "name":value, after a comma unless it is the first of its object.
void diag_kv_u64(DiagText& out, const char* name, uint64_t value, bool first = false);
void diag_kv_hex32(DiagText& out, const char* name, uint32_t value, bool first = false);

// Writes all of data to fd, retrying short and interrupted writes; false on an error.
bool diag_write_all(int fd, const void* data, size_t length);
// Writes the text to `path` through `path`.tmp and a rename, so a reader never sees half a
// file; a link planted under either name is replaced, never written through. False when
// any step failed (the old file then stays).
bool diag_write_file_replace(const char* path, const char* data, size_t length);

// Seconds since the epoch as "%Y-%m-%dT%H:%M:%SZ" (UTC), into out (at least 21 bytes).
void diag_utc_timestamp(int64_t seconds, char* out);

// A writer that streams text to a file descriptor through a fixed buffer: the dump files are
// larger than any buffer the writers keep.
class DiagFileOut {
public:
    DiagFileOut(int fd, char* buffer, size_t capacity) : fd_(fd), buf_(buffer), cap_(capacity) {}
    void raw(const char* text, size_t length);
    void str(const char* text);
    void u64(uint64_t value);
    void i64(int64_t value);
    void hex32(uint32_t value);
    void hex64(uint64_t value);
    void bytes_hex(const uint8_t* bytes, size_t count);
    void quoted(const char* text, size_t max_escaped, char control_as = 0);
    void flush();
    // True once a write failed.
    bool failed() const { return failed_; }

private:
    int fd_;
    char* buf_;
    size_t cap_;
    size_t len_ = 0;
    bool failed_ = false;
};
