// Memory-card images and their files.
//
// The files hold the player's saves, so three rules run through this module:
// - a card file is only ever replaced whole, through a temporary file beside it that is
//   flushed to disk before it is renamed over the card (a crash leaves the old card);
// - a card file that exists but is not a readable 131,072-byte image is never written,
//   not even to "repair" it: the card is absent and the file stays as the player left it;
// - a failed write keeps the card dirty so the next flush tries again, and is logged and
//   reported through memcard_write_failed; the guest still gets the answer the console
//   would give, since its sector is in the image.
// Replacing the file costs a whole 128 KiB write and a flush to disk, so a run of sector
// writes (one save) is written once, when the run stops, not once per sector.
#include "runtime/sio/memcard.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/platform/host_files.h"
#include "runtime/platform/log.h"
#include "runtime/platform/psx_types.h"

namespace {

struct Card {
    u8 data[MEMCARD_BYTES];
    char path[MEMCARD_PATH_CAP];
    i32 present;
    i32 dirty;
    i32 write_failed;
    i64 idle_left;   // guest cycles until waiting writes go to the file; 0: none wait
};

Card cards[2];

void update_waiting()
{
    g_memcard_writes_waiting = (cards[0].idle_left > 0 || cards[1].idle_left > 0) ? 1 : 0;
}

bool valid_port(int port)
{
    return port == 0 || port == 1;
}

bool set_path(Card& card, const char* path)
{
    size_t n = std::strlen(path);
    if (n >= MEMCARD_PATH_CAP)
        return false;
    std::memcpy(card.path, path, n + 1);
    return true;
}

ssize_t read_full(int fd, u8* out, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, out + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += size_t(n);
    }
    return ssize_t(done);
}

std::string errno_text(int err)
{
    return std::strerror(err);
}

enum class LoadResult { loaded, missing, unusable };

// Reads a whole card image. Anything but a regular file of exactly 131,072 readable
// bytes is unusable, and the file is not touched.
LoadResult load_card_file(const char* path, u8* image, std::string& why)
{
    struct stat st {};
    if (::lstat(path, &st) != 0) {
        if (errno == ENOENT)
            return LoadResult::missing;
        why = errno_text(errno);
        return LoadResult::unusable;
    }
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = "cannot be opened: " + errno_text(errno);
        return LoadResult::unusable;
    }
    LoadResult result = LoadResult::unusable;
    if (::fstat(fd, &st) != 0) {
        why = errno_text(errno);
    } else if (!S_ISREG(st.st_mode)) {
        why = "is not a regular file";
    } else if (st.st_size != off_t(MEMCARD_BYTES)) {
        why = "is " + std::to_string(static_cast<long long>(st.st_size)) + " bytes, not 131072";
    } else {
        ssize_t got = read_full(fd, image, MEMCARD_BYTES);
        if (got == ssize_t(MEMCARD_BYTES))
            result = LoadResult::loaded;
        else
            why = got < 0 ? "cannot be read: " + errno_text(errno) : "could not be read whole";
    }
    ::close(fd);
    return result;
}

// Writes a card's image to its bound file; logs the first failure of a run of failures
// and the recovery after it.
int write_card(int port)
{
    Card& c = cards[port];
    c.idle_left = 0;
    update_waiting();
    std::string why;
    if (host_write_file_atomic(c.path, c.data, MEMCARD_BYTES, &why)) {
        c.dirty = 0;
        if (c.write_failed)
            psx_log_info("memory card %d saved to %s again", port + 1, c.path);
        c.write_failed = 0;
        return 0;
    }
    if (!c.write_failed)
        psx_log_error("memory card %d: cannot save to %s (%s); the card keeps the changes and will try again",
                      port + 1, c.path, why.c_str());
    c.write_failed = 1;
    return -1;
}

void memcard_ensure_dir(const char* dir)
{
    std::string path = dir;
    if (path.size() >= MEMCARD_PATH_CAP) {
        psx_log_error("memory card directory path is too long (%zu characters): %.64s...", path.size(), dir);
        return;
    }
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] == '/')
            ::mkdir(path.substr(0, i).c_str(), 0777);
    }
    ::mkdir(path.c_str(), 0777);
}

void bind_and_load(int port, const char* path)
{
    Card& c = cards[port];
    if (!set_path(c, path)) {
        psx_log_error("memory card %d: the path is too long (%zu characters); the card is absent", port + 1,
                      std::strlen(path));
        return;
    }
    // A run killed while it saved this card may have left its temporary file beside it.
    host_remove_stale_temporaries(c.path);
    std::string why;
    switch (load_card_file(c.path, c.data, why)) {
    case LoadResult::loaded:
        c.present = 1;
        return;
    case LoadResult::missing:
        memcard_format(c.data);
        if (host_write_file_atomic(c.path, c.data, MEMCARD_BYTES, &why)) {
            c.present = 1;
        } else {
            psx_log_error("memory card %d: cannot create %s (%s); the card is absent", port + 1, c.path,
                          why.c_str());
        }
        return;
    case LoadResult::unusable:
        memcard_format(c.data);
        psx_log_error("memory card %d: %s %s; the file is left untouched and the card is absent", port + 1,
                      c.path, why.c_str());
        return;
    }
}

// Whatever the guest was told is saved reaches the file when the process ends, also when
// nobody flushes the cards on the way out.
void flush_at_exit()
{
    memcard_flush_all();
}

// The path names the file the card is bound to (under another spelling, or through a link).
bool same_file(const char* a, const char* b)
{
    struct stat sa {}, sb {};
    return ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

int g_memcard_writes_waiting = 0;

void memcard_format(u8 image[MEMCARD_BYTES])
{
    constexpr int F = MEMCARD_SECTOR_BYTES;
    std::memset(image, 0x00, 64 * F);
    std::memset(image + 64 * F, 0xFF, MEMCARD_BYTES - 64 * F);
    auto frame = [&](int n) { return image + n * F; };
    frame(0)[0] = 'M';
    frame(0)[1] = 'C';
    for (int n = 1; n <= 15; ++n) {
        u8* f = frame(n);
        f[0] = 0xA0; // free block
        f[8] = 0xFF; // no next block
        f[9] = 0xFF;
    }
    for (int n = 16; n <= 35; ++n) {
        u8* f = frame(n);
        std::memset(f, 0xFF, 4); // no bad sector
        f[8] = 0xFF;
        f[9] = 0xFF;
    }
    for (int n = 0; n <= 35; ++n) {
        u8* f = frame(n);
        u8 x = 0;
        for (int i = 0; i < F - 1; ++i)
            x ^= f[i];
        f[F - 1] = x;
    }
    std::memcpy(frame(63), frame(0), F);
}

void memcard_init_slots(const char* card_dir, const MemcardConfig* config)
{
    static const bool s_exit_flush = std::atexit(flush_at_exit) == 0;
    (void)s_exit_flush;
    // Writes of the cards bound until now are the guest's saves: they go to their files
    // before the cards are built again.
    memcard_flush_all();
    std::memset(cards, 0, sizeof(cards));
    update_waiting();
    bool have_dir = card_dir && *card_dir;
    if (have_dir)
        memcard_ensure_dir(card_dir);
    for (int port = 0; port < 2; ++port) {
        if (config && !config->card[port].enabled)
            continue;
        const char* configured = config ? config->card[port].path : nullptr;
        if (configured && *configured) {
            bind_and_load(port, configured);
        } else if (have_dir) {
            std::string path = std::string(card_dir) + "/card" + std::to_string(port + 1) + ".mcd";
            bind_and_load(port, path.c_str());
        }
    }
}

void memcard_init(const char* card_dir)
{
    memcard_init_slots(card_dir, nullptr);
}

int memcard_is_present(int port)
{
    return valid_port(port) && cards[port].present ? 1 : 0;
}

int memcard_read_sector(int port, int sector, u8 out[MEMCARD_SECTOR_BYTES])
{
    if (!valid_port(port) || !cards[port].present || sector < 0 || sector >= MEMCARD_SECTORS || !out)
        return -1;
    std::memcpy(out, cards[port].data + size_t(sector) * MEMCARD_SECTOR_BYTES, MEMCARD_SECTOR_BYTES);
    return 0;
}

int memcard_write_sector(int port, int sector, const u8 in[MEMCARD_SECTOR_BYTES])
{
    if (!valid_port(port) || !cards[port].present || sector < 0 || sector >= MEMCARD_SECTORS || !in)
        return -1;
    std::memcpy(cards[port].data + size_t(sector) * MEMCARD_SECTOR_BYTES, in, MEMCARD_SECTOR_BYTES);
    cards[port].dirty = 1;
    cards[port].idle_left = MEMCARD_FLUSH_IDLE_CYCLES;
    g_memcard_writes_waiting = 1;
    return 0;
}

void memcard_advance(i64 cycles)
{
    if (cycles <= 0)
        return;
    for (int port = 0; port < 2; ++port) {
        Card& c = cards[port];
        if (c.idle_left <= 0)
            continue;
        c.idle_left -= cycles;
        if (c.idle_left <= 0)
            memcard_flush(port);
    }
    update_waiting();
}

int memcard_flush(int port)
{
    if (!valid_port(port))
        return -1;
    Card& c = cards[port];
    if (!c.dirty || !c.path[0]) {
        c.idle_left = 0;
        update_waiting();
        return 0;
    }
    return write_card(port);
}

int memcard_flush_all()
{
    int a = memcard_flush(0);
    int b = memcard_flush(1);
    return (a == 0 && b == 0) ? 0 : -1;
}

int memcard_write_failed(int port)
{
    return valid_port(port) ? cards[port].write_failed : 0;
}

int memcard_format_file(const char* path)
{
    if (!path || !*path)
        return -1;
    u8* image = new (std::nothrow) u8[MEMCARD_BYTES];
    if (!image)
        return -1;
    memcard_format(image);
    std::string why;
    int rc = host_write_file_atomic(path, image, MEMCARD_BYTES, &why) ? 0 : -1;
    delete[] image;
    if (rc != 0)
        psx_log_error("cannot write a new memory card to %s (%s)", path, why.c_str());
    return rc;
}

int memcard_summary_path(const char* path, MemcardSummary* out)
{
    if (!out)
        return -1;
    std::memset(out, 0, sizeof(*out));
    out->total_blocks = MEMCARD_BLOCKS;
    if (!path || !*path)
        return 0;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    out->present = 1;
    u8* image = new (std::nothrow) u8[MEMCARD_BYTES];
    if (!image) {
        ::close(fd);
        return 0;
    }
    struct stat st {};
    bool have_stat = ::fstat(fd, &st) == 0;
    ssize_t got = read_full(fd, image, MEMCARD_BYTES);
    out->bytes_read = got > 0 ? u64(got) : 0;
    // Formatted only when the runtime would load it: a regular file of exactly 128 KiB.
    bool whole = have_stat && S_ISREG(st.st_mode) && st.st_size == off_t(MEMCARD_BYTES) &&
                 got == ssize_t(MEMCARD_BYTES);
    if (whole && image[0] == 'M' && image[1] == 'C') {
        out->formatted = 1;
        for (int n = 1; n <= MEMCARD_BLOCKS; ++n) {
            bool used = (image[n * MEMCARD_SECTOR_BYTES] & 0xF0) == 0x50;
            out->used[n - 1] = used ? 1 : 0;
            out->used_blocks += used ? 1 : 0;
        }
    }
    if (have_stat)
        out->modified_time = i64(st.st_mtime);
    delete[] image;
    ::close(fd);
    return 0;
}

int memcard_export_raw(int port, u8 out[MEMCARD_BYTES])
{
    if (!valid_port(port) || !out || !cards[port].present)
        return -1;
    std::memcpy(out, cards[port].data, MEMCARD_BYTES);
    return 0;
}

int memcard_import_raw(int port, const u8 in[MEMCARD_BYTES])
{
    if (!valid_port(port) || !in || !cards[port].path[0])
        return -1;
    Card& c = cards[port];
    std::memcpy(c.data, in, MEMCARD_BYTES);
    c.present = 1;
    c.dirty = 1;
    return write_card(port);
}

int memcard_rebind_dir(const char* card_dir)
{
    if (!card_dir || !*card_dir)
        return -1;
    memcard_ensure_dir(card_dir);
    int result = 0;
    for (int port = 0; port < 2; ++port) {
        Card& c = cards[port];
        if (!c.present && !c.path[0])
            continue;
        std::string path = std::string(card_dir) + "/card" + std::to_string(port + 1) + ".mcd";
        struct stat st {};
        if (path != c.path && ::lstat(path.c_str(), &st) == 0) {
            // Another card already lives there; moving this one over it would lose it.
            psx_log_error("memory card %d: %s already exists; the card stays at %s", port + 1, path.c_str(),
                          c.path);
            result = -1;
            continue;
        }
        if (!set_path(c, path.c_str())) {
            psx_log_error("memory card %d: the path is too long (%zu characters)", port + 1, path.size());
            result = -1;
            continue;
        }
        // A failed write leaves the card dirty at its new place; the next flush retries.
        c.dirty = 1;
        if (write_card(port) != 0)
            result = -1;
    }
    return result;
}

int memcard_rebind_paths(const char* path1, const char* path2)
{
    const char* paths[2] = {path1, path2};
    int result = 0;
    for (int port = 0; port < 2; ++port) {
        const char* path = paths[port];
        Card& c = cards[port];
        if (!path || !*path || std::strcmp(path, c.path) == 0)
            continue;
        struct stat st {};
        if (::lstat(path, &st) == 0 && !(c.path[0] && same_file(path, c.path))) {
            // Another card (or any other file) already lives there; this card's next write
            // would replace it whole.
            psx_log_error("memory card %d: %s already exists; the card stays at %s", port + 1, path,
                          c.path[0] ? c.path : "no file");
            result = -1;
            continue;
        }
        if (std::strlen(path) >= MEMCARD_PATH_CAP) {
            psx_log_error("memory card %d: the path is too long (%zu characters)", port + 1, std::strlen(path));
            result = -1;
            continue;
        }
        // Writes the guest made belong to the file they were made on.
        memcard_flush(port);
        set_path(c, path);
    }
    return result;
}

int memcard_reload_bound()
{
    static u8 scratch[MEMCARD_BYTES];
    for (int port = 0; port < 2; ++port) {
        Card& c = cards[port];
        if (!c.path[0])
            continue;
        // Saves still waiting are the guest's: they reach the file before it is read back.
        memcard_flush(port);
        std::string why;
        if (load_card_file(c.path, scratch, why) == LoadResult::loaded) {
            std::memcpy(c.data, scratch, MEMCARD_BYTES);
            c.present = 1;
        } else {
            c.present = 0;
        }
        c.dirty = 0;
        c.write_failed = 0;
        c.idle_left = 0;
    }
    return 0;
}

int memcard_debug_info(int port, char* out_path, size_t out_path_size, u8 out_first_bytes[2],
                       int* out_present, int* out_dirty)
{
    if (!valid_port(port))
        return -1;
    const Card& c = cards[port];
    if (out_path && out_path_size > 0)
        std::snprintf(out_path, out_path_size, "%s", c.path);
    if (out_first_bytes) {
        out_first_bytes[0] = c.data[0];
        out_first_bytes[1] = c.data[1];
    }
    if (out_present)
        *out_present = c.present;
    if (out_dirty)
        *out_dirty = c.dirty;
    return 0;
}

size_t memcard_debug_read_buffer(int port, u32 offset, u32 length, u8* out)
{
    if (!valid_port(port) || !cards[port].present || !out || length == 0 || offset >= MEMCARD_BYTES)
        return 0;
    size_t n = std::min<size_t>(length, MEMCARD_BYTES - offset);
    std::memcpy(out, cards[port].data + offset, n);
    return n;
}
