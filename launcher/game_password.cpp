#include "launcher/game_password.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/launcher_files.h"
#include "launcher/launcher_model.h"
#include "runtime/platform/host_files.h"

namespace {

constexpr char kLmQmvPassMagic[8] = {'Q', 'M', 'V', 'P', 'A', 'S', 'S', '\0'};
constexpr uint8_t kChecksumStart = 0xA5;
constexpr uint8_t kChecksumMultiplier = 0x1F;
// A save file larger than this is not one of the cartridge saves the record lives in;
// the store refuses to rewrite it rather than read gigabytes into memory.
constexpr long long kMaxSaveSize = 64ll << 20;

// A file the store is about to create is made first, empty and for its owner only, so the
// writer (which keeps an existing file's permission bits) never leaves the secret
// readable by others, not even for a moment.
void create_private(const char* path)
{
    int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

bool write_private(const char* path, const void* data, size_t size)
{
    create_private(path);
    return host_write_file_atomic(path, data, size);
}

}  // namespace

uint8_t game_password_checksum(const uint8_t digits[12])
{
    uint8_t value = uint8_t(digits[0] ^ kChecksumStart);
    for (int i = 1; i < 12; ++i)
        value = uint8_t(uint8_t(value * kChecksumMultiplier) ^ digits[i]);
    return value;
}

void game_password_read(const GamePasswordPlace& place, char* text)
{
    text[0] = '\0';
    if (!lm_empty(place.save_path)) {
        std::FILE* f = std::fopen(place.save_path, "rb");
        if (!f)
            return;
        uint8_t record[kGamePasswordRecordSize];
        bool ok = (place.record_offset <= 0 || std::fseek(f, place.record_offset, SEEK_SET) == 0) &&
                  std::fread(record, 1, sizeof record, f) == sizeof record;
        std::fclose(f);
        if (!ok || std::memcmp(record, kLmQmvPassMagic, 8) != 0 || record[8] != 1)
            return;
        const uint8_t* digits = record + 9;
        for (int i = 0; i < 12; ++i)
            if (digits[i] < 1 || digits[i] > 8)
                return;
        if (game_password_checksum(digits) != record[21])
            return;
        std::snprintf(text, kGamePasswordTextSize, "%u%u%u%u-%u%u%u%u-%u%u%u%u", digits[0], digits[1], digits[2],
                      digits[3], digits[4], digits[5], digits[6], digits[7], digits[8], digits[9], digits[10],
                      digits[11]);
        return;
    }
    if (!lm_empty(place.file_path)) {
        std::FILE* f = std::fopen(place.file_path, "r");
        if (!f)
            return;
        if (!std::fgets(text, int(kGamePasswordTextSize), f))
            text[0] = '\0';
        std::fclose(f);
        size_t n = std::strlen(text);
        while (n && (text[n - 1] == '\n' || text[n - 1] == '\r'))
            text[--n] = '\0';
    }
}

bool game_password_write(const GamePasswordPlace& place, const char* typed)
{
    if (!lm_empty(place.save_path)) {
        if (lm_empty(typed))
            return false;
        uint8_t digits[12];
        int count = 0;
        for (const char* p = typed; *p; ++p) {
            const char c = *p;
            if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '-')
                continue;
            if (c < '1' || c > '8' || count == 12)
                return false;
            digits[count++] = uint8_t(c - '0');
        }
        if (count < 12)
            return false;

        const size_t offset = place.record_offset > 0 ? size_t(place.record_offset) : 0;
        const size_t minimum = place.min_save_size > 0 ? size_t(place.min_save_size) : 2048;
        const size_t required = std::max(minimum, offset + kGamePasswordRecordSize);

        // The save's other bytes are kept as they are: the file is read whole, the record
        // placed into it and the result written back in one replacement.
        std::string bytes;
        if (lm_file_opens(place.save_path)) {
            const long long size = lm_file_size(place.save_path);
            if (size < 0 || size > kMaxSaveSize)
                return false;
            uint8_t* data = nullptr;
            size_t length = 0;
            if (!lm_read_whole_file(place.save_path, &data, &length))
                return false;  // never replace a save that could not be read
            bytes.assign(reinterpret_cast<const char*>(data), length);
            std::free(data);
        } else if (::access(place.save_path, F_OK) == 0) {
            return false;  // there, but not readable: leave it alone
        }
        if (bytes.size() < required)
            bytes.resize(required, '\0');
        char record[kGamePasswordRecordSize];
        std::memcpy(record, kLmQmvPassMagic, 8);
        record[8] = 1;
        std::memcpy(record + 9, digits, 12);
        record[21] = char(game_password_checksum(digits));
        bytes.replace(offset, kGamePasswordRecordSize, record, kGamePasswordRecordSize);
        return write_private(place.save_path, bytes.data(), bytes.size());
    }
    if (!lm_empty(place.file_path)) {
        std::string line = typed ? typed : "";
        line += '\n';
        return write_private(place.file_path, line.data(), line.size());
    }
    return false;
}

namespace {

GamePasswordPlace model_place(const LauncherModel* m)
{
    GamePasswordPlace place{};
    place.save_path = m->info.password_save_path;
    place.record_offset = int32_t(std::min<size_t>(m->info.password_save_offset, INT32_MAX));
    // The record names no text file and no minimum size: the save form with its default.
    place.file_path = nullptr;
    place.min_save_size = 0;
    return place;
}

}  // namespace

void launcher_model_password_reload(LauncherModel* m)
{
    if (!m)
        return;
    game_password_read(model_place(m), m->password_text);
}

void launcher_model_password_commit(LauncherModel* m, const char* text)
{
    if (!m)
        return;
    if (game_password_write(model_place(m), text))
        launcher_model_password_reload(m);
}
