/*
 * Formats numbers and escaped text by hand for two sinks: DiagText, which appends to a bounded
 * buffer, and DiagFileOut, which streams to a descriptor. Both build each number in a small stack
 * array through the same helpers and then pass it to their own raw(). DiagText refuses a piece
 * that does not fit, while DiagFileOut flushes and carries on, remembering the first write
 * failure. The file helpers share diag_write_all, which loops until all bytes are out or an error
 * stops it.
 */
#include "runtime/diag/fatal/diag_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Digits of value in the base, most significant first, into out; returns the count.
size_t digits(uint64_t value, unsigned base, bool upper, char* out, size_t min_digits)
{
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // The largest 64-bit value takes 20 decimal or 16 hex digits, so 24 is enough as long as
    // min_digits stays within it.
    char tmp[24];
    size_t n = 0;
    // The test comes last so that zero still yields one digit.
    do {
        tmp[n++] = set[value % base];
        value /= base;
    } while (value != 0);
    // Digits are stored lowest first, so zeros appended here become leading zeros after the
    // reversal below.
    while (n < min_digits)
        tmp[n++] = '0';
    for (size_t i = 0; i < n; ++i)
        out[i] = tmp[n - 1 - i];
    return n;
}

size_t format_u64(uint64_t v, char* out)
{
    return digits(v, 10, false, out, 1);
}

size_t format_i64(int64_t v, char* out)
{
    if (v >= 0)
        return format_u64(uint64_t(v), out);
    out[0] = '-';
    // Negating in unsigned arithmetic keeps the most negative int64_t defined; its magnitude does
    // not fit in the signed type.
    return 1 + format_u64(uint64_t(0) - uint64_t(v), out + 1);
}

size_t format_hex(uint64_t v, size_t min_digits, bool quote, char* out)
{
    size_t n = 0;
    if (quote)
        out[n++] = '"';
    out[n++] = '0';
    out[n++] = 'x';
    n += digits(v, 16, true, out + n, min_digits);
    if (quote)
        out[n++] = '"';
    return n;
}

} // namespace

void DiagText::truncate(size_t length)
{
    if (length < len_) {
        len_ = length;
        terminate();
    }
}

bool DiagText::raw(const char* text, size_t length)
{
    // room() already sets aside the terminator's byte, so an exact fit is accepted.
    if (length > room())
        return false;
    std::memcpy(buf_ + len_, text, length);
    len_ += length;
    terminate();
    return true;
}

bool DiagText::str(const char* text)
{
    return text ? raw(text, std::strlen(text)) : true;
}

bool DiagText::u64(uint64_t value)
{
    char t[24];
    return raw(t, format_u64(value, t));
}

bool DiagText::i64(int64_t value)
{
    char t[24];
    return raw(t, format_i64(value, t));
}

bool DiagText::hex32(uint32_t value)
{
    // Two quotes, the 0x prefix and eight digits take 12 bytes.
    char t[16];
    return raw(t, format_hex(value, 8, true, t));
}

bool DiagText::hex(uint64_t value)
{
    char t[24];
    return raw(t, format_hex(value, 1, true, t));
}

bool DiagText::hex64(uint64_t value)
{
    char t[24];
    return raw(t, format_hex(value, 16, true, t));
}

bool DiagText::bytes_hex(const uint8_t* bytes, size_t count)
{
    // Room is checked once for the whole run, which lets the loop store directly and terminate
    // only at the end.
    if (count * 2 > room())
        return false;
    static const char set[] = "0123456789abcdef";
    for (size_t i = 0; i < count; ++i) {
        buf_[len_++] = set[bytes[i] >> 4];
        buf_[len_++] = set[bytes[i] & 15];
    }
    terminate();
    return true;
}

bool DiagText::fixed1(double value)
{
    const bool negative = value < 0;
    double magnitude = negative ? -value : value;
    // The cap keeps the product below at 1e19, which still fits in 64 unsigned bits.
    if (magnitude > 1e18)
        magnitude = 1e18;
    // Rounds to the nearest tenth: 3.14 gives 31.9, cut to 31 and printed as 3.1.
    const uint64_t tenths = uint64_t(magnitude * 10.0 + 0.5);
    char t[32];
    size_t n = 0;
    // The sign is dropped when the value rounds to zero, so -0.04 prints as 0.0.
    if (negative && tenths != 0)
        t[n++] = '-';
    n += format_u64(tenths / 10, t + n);
    t[n++] = '.';
    t[n++] = char('0' + tenths % 10);
    return raw(t, n);
}

size_t diag_escape(const char* text, char* out, size_t out_size, size_t max_escaped, char control_as)
{
    if (out_size == 0)
        return 0;
    // One byte of out is held back for the terminator, whichever limit is the smaller.
    size_t limit = out_size - 1 < max_escaped ? out_size - 1 : max_escaped;
    size_t n = 0;
    for (const char* p = text ? text : ""; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 32) {
            if (control_as == 0)
                continue;
            if (n + 1 > limit)
                break;
            out[n++] = control_as;
        } else if (c == '"' || c == '\\') {
            // Both bytes of an escape must fit, or the text ends before it; a lone trailing
            // backslash would escape the closing quote.
            if (n + 2 > limit)
                break;
            out[n++] = '\\';
            out[n++] = char(c);
        } else {
            if (n + 1 > limit)
                break;
            out[n++] = char(c);
        }
    }
    out[n] = '\0';
    return n;
}

bool DiagText::quoted(const char* text, size_t max_escaped, char control_as, const char* empty_as)
{
    char escaped[1024];
    size_t n = diag_escape(text, escaped, sizeof escaped, max_escaped, control_as);
    // The quotes and the body are separate appends, so a failure partway rolls back to this mark
    // and leaves no unclosed string.
    const size_t mark = len_;
    bool ok = ch('"');
    if (n == 0 && empty_as)
        ok = ok && str(empty_as);
    else
        ok = ok && raw(escaped, n);
    ok = ok && ch('"');
    if (!ok)
        truncate(mark);
    return ok;
}

bool diag_write_all(int fd, const void* data, size_t length)
{
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        ssize_t n = ::write(fd, p, length);
        if (n < 0) {
            // A signal that interrupts the write before any byte is transferred is no error; the
            // same range is tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        // A short write advances by what was taken, and the loop sends the rest.
        p += n;
        length -= size_t(n);
    }
    return true;
}

bool diag_write_file_replace(const char* path, const char* data, size_t length)
{
    char tmp[512];
    DiagText name(tmp, sizeof tmp);
    // A path too long for the buffer fails here, before any file is touched.
    if (!name.str(path) || !name.str(".tmp"))
        return false;
    // The temporary name is removed first so that a link planted there is not followed;
    // O_EXCL refuses one planted in between.
    ::unlink(tmp);
    int fd = ::open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return false;
    bool ok = diag_write_all(fd, data, length);
    // close comes first in the expression so that the descriptor is released even after a failed
    // write, and its own error counts too.
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tmp, path) == 0)
        return true;
    ::unlink(tmp);
    return false;
}

void diag_utc_timestamp(int64_t seconds, char* out)
{
    // Civil date from days since 1970-01-01 (proleptic Gregorian); gmtime may take a lock.
    int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    int64_t rem = seconds - days * 86400;
    // Moves day zero from 1970-01-01 to 0000-03-01. With years starting in March, the leap day
    // falls at the end of the year and needs no special case.
    days += 719468;
    // An era is 400 years, or 146097 days; the adjustment makes the division round down for
    // negative days.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    // Removes the leap days accumulated within the era so that the division by 365 gives the year
    // of the era, 0 to 399.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. For second 0, doy is 306, so mp is 10, the day is 1, the month
    // is 1 and the year 1969 + 1 = 1970.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    const int64_t fields[6] = {year, month, day, rem / 3600, rem % 3600 / 60, rem % 60};
    const char seps[6] = {'-', '-', 'T', ':', ':', 'Z'};
    size_t n = 0;
    for (int i = 0; i < 6; ++i) {
        // Negative fields print as 0; the year is padded to four digits and the others to two.
        n += digits(uint64_t(fields[i] < 0 ? 0 : fields[i]), 10, false, out + n, i == 0 ? 4 : 2);
        out[n++] = seps[i];
    }
    out[n] = '\0';
}

void DiagFileOut::raw(const char* text, size_t length)
{
    while (length > 0 && !failed_) {
        // A full buffer is emptied before copying, so text longer than the buffer goes out in
        // pieces. After a failure the remaining text is discarded.
        if (len_ == cap_)
            flush();
        size_t take = cap_ - len_ < length ? cap_ - len_ : length;
        std::memcpy(buf_ + len_, text, take);
        len_ += take;
        text += take;
        length -= take;
    }
}

void DiagFileOut::str(const char* text)
{
    if (text)
        raw(text, std::strlen(text));
}

void DiagFileOut::u64(uint64_t value)
{
    char t[24];
    raw(t, format_u64(value, t));
}

void DiagFileOut::i64(int64_t value)
{
    char t[24];
    raw(t, format_i64(value, t));
}

void DiagFileOut::hex32(uint32_t value)
{
    char t[16];
    raw(t, format_hex(value, 8, true, t));
}

void DiagFileOut::hex64(uint64_t value)
{
    char t[24];
    raw(t, format_hex(value, 16, true, t));
}

void DiagFileOut::bytes_hex(const uint8_t* bytes, size_t count)
{
    static const char set[] = "0123456789abcdef";
    for (size_t i = 0; i < count; ++i) {
        char two[2] = {set[bytes[i] >> 4], set[bytes[i] & 15]};
        raw(two, 2);
    }
}

void DiagFileOut::quoted(const char* text, size_t max_escaped, char control_as)
{
    char escaped[1024];
    size_t n = diag_escape(text, escaped, sizeof escaped, max_escaped, control_as);
    raw("\"", 1);
    raw(escaped, n);
    raw("\"", 1);
}

// No destructor does this, so the caller must flush after the last append and only then check
// failed().
void DiagFileOut::flush()
{
    if (len_ > 0 && !failed_ && !diag_write_all(fd_, buf_, len_))
        failed_ = true;
    // The buffer is emptied even on failure, so raw() has space again and cannot stall.
    len_ = 0;
}

// The name is written without escaping, so it must hold no quotes or backslashes. Append results
// are ignored: a member that runs out of room can be left incomplete.
void diag_kv_u64(DiagText& out, const char* name, uint64_t value, bool first)
{
    if (!first)
        out.ch(',');
    out.ch('"');
    out.str(name);
    out.str("\":");
    out.u64(value);
}

void diag_kv_hex32(DiagText& out, const char* name, uint32_t value, bool first)
{
    if (!first)
        out.ch(',');
    out.ch('"');
    out.str(name);
    out.str("\":");
    out.hex32(value);
}
