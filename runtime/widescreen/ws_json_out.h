// The bounded text appender of the widescreen engine's JSON read-outs: it never writes past
// the caller's buffer and always leaves it terminated; a piece that does not fit is cut.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstdio>

class WsJsonOut {
public:
    WsJsonOut(char* buf, int size) : buf_(buf), size_(buf && size > 0 ? size : 0)
    {
        if (size_ > 0)
            buf_[0] = '\0';
    }
    void add(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        if (len_ + 1 >= size_)
            return;
        va_list args;
        va_start(args, fmt);
        const int n = std::vsnprintf(buf_ + len_, size_t(size_ - len_), fmt, args);
        va_end(args);
        if (n > 0)
            len_ = std::min(len_ + n, size_ - 1);
    }
    // Bytes left, the terminator included.
    int remaining() const { return size_ - len_; }
    int length() const { return len_; }

private:
    char* buf_;
    int size_;
    int len_ = 0;
};
