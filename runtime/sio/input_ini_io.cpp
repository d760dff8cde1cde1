/*
 * Splits a file into lines for a callback, replaces a whole file by way of a temporary, and
 * cleans, trims and lower-cases single strings. These jobs are independent of one another; the
 * only state kept between calls is the counter that names temporaries.
 */
#include "runtime/sio/input_ini_io.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void input_ini_read_lines(std::FILE* file, size_t max_length, const std::function<void(std::string_view)>& line)
{
    std::string current;
    bool too_long = false;
    char chunk[512];
    for (;;) {
        size_t n = std::fread(chunk, 1, sizeof(chunk), file);
        for (size_t i = 0; i < n; ++i) {
            char c = chunk[i];
            if (c == '\n') {
                if (!too_long)
                    line(current);
                current.clear();
                too_long = false;
            } else if (!too_long) {
                // With max_length 4, "abcd" passes, while the 'e' of "abcde" drops the text and
                // skips to the line feed.
                if (current.size() >= max_length) {
                    too_long = true;
                    current.clear();
                } else {
                    current.push_back(c);
                }
            }
        }
        if (n < sizeof(chunk))
            break;
    }
    // A last line without a line feed still counts, but "a\n" yields no extra empty line.
    if (!too_long && !current.empty())
        line(current);
}

namespace {

bool write_full(int fd, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, or this loop could spin forever.
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

bool input_ini_write_atomically(const std::string& path, std::string_view content)
{
    if (path.empty())
        return false;
    std::string target = path;
    struct stat st {};
    bool exists = false;
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            // Renaming over the link's own name would replace the link, so the file it points to
            // becomes the target.
            char* real = ::realpath(path.c_str(), nullptr);
            if (real) {
                target = real;
                std::free(real);
            }
        }
        // After a link, st describes the link itself; the file's own mode is needed below.
        exists = ::stat(target.c_str(), &st) == 0;
        if (exists && !S_ISREG(st.st_mode))
            return false;
    }

    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);

    static unsigned s_temp_counter = 0;
    std::string temp;
    int fd = -1;
    // Only a name already taken is worth another try with the next counter value.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(s_temp_counter++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return false;
    auto fail = [&] {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    // The umask narrows the mode given to open, so the old permission bits are set explicitly.
    if (exists && ::fchmod(fd, st.st_mode & 07777) != 0)
        return fail();
    // Data must reach the disk before the rename, or a crash could leave the name on an incomplete
    // file.
    if (!write_full(fd, content.data(), content.size()) || ::fsync(fd) != 0)
        return fail();
    int closed = ::close(fd);
    // Keeps fail() from closing the descriptor a second time.
    fd = -1;
    if (closed != 0 || ::rename(temp.c_str(), target.c_str()) != 0)
        return fail();
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        // Some file systems cannot flush a directory; the file itself is in place.
        (void)::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

std::string input_ini_safe_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        // Compared as unsigned, bytes from 0x80 up stay, so UTF-8 names survive.
        if (u < 0x20 || u == 0x7F)
            continue;
        out.push_back(c);
    }
    return out;
}

// The result points into the caller's text and lives no longer than it.
std::string_view input_ini_trim(std::string_view text)
{
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string input_ini_lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}
