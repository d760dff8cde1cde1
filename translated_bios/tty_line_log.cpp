#include "translated_bios/tty_line_log.h"

#include "runtime/platform/log.h"

namespace virezazi {

namespace {

constexpr size_t kKeptBytes = 64 * 1024;
constexpr size_t kLongestLine = 256;  // a longer run without a line feed is logged in pieces

std::string s_written;
std::string s_line;
u64 s_dropped = 0;

void flush_line()
{
    psx_log_info("tty: %s", s_line.c_str());
    s_line.clear();
}

} // namespace

void tty_line_note(u8 byte, bool sent)
{
    if (!sent) {
        if (s_dropped == 0)
            psx_log_info("tty: the expansion-port serial line never reports its transmitter ready; "
                         "its bytes go to this log only");
        ++s_dropped;
    }
    if (s_written.size() >= kKeptBytes)
        s_written.erase(0, s_written.size() - kKeptBytes / 2);
    const bool after_cr = !s_written.empty() && s_written.back() == '\r';
    s_written.push_back(static_cast<char>(byte));
    // The console writes a line end as a single CR; a CR LF pair ends one line, not two.
    if (byte == '\r' || (byte == '\n' && !after_cr)) {
        flush_line();
        return;
    }
    if (byte == '\n')
        return;
    // Guest bytes are data: anything but printable ASCII is shown as '.'.
    s_line.push_back(byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.');
    if (s_line.size() >= kLongestLine)
        flush_line();
}

const std::string& tty_line_written()
{
    return s_written;
}

u64 tty_line_dropped()
{
    return s_dropped;
}

void tty_line_clear()
{
    s_written.clear();
    s_line.clear();
    s_dropped = 0;
}

} // namespace virezazi
