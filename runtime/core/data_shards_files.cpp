// Shard files and the shard chains: the directory, loading a key's files once, writing a
// shard's file, and the file format with its checks. Nothing here reaches the rest of the
// machine, so linking it (for its library code) never drags the bus along.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "runtime/core/data_shards.h"
#include "runtime/core/data_shards_internal.h"
#include "runtime/disc/crc32.h"
#include "runtime/platform/byte_io.h"
#include "runtime/platform/host_files.h"

namespace {

namespace fs = std::filesystem;
using namespace ds_capture;

constexpr size_t kMaxDirChars = 1023;
// The largest file a shard can have: every byte of the space read and written, one range
// per byte.
constexpr u64 kMaxFileBytes = kDsFixedBytes + 2ull * kDsSpaceBytes * (kDsRangeBytes + 1);

std::string s_cache_dir;  // empty: none
u32 s_loaded_keys[kDsMaxLoadedKeys];
u32 s_loaded_n = 0;

bool range_ok(const DsRange& r)
{
    if (r.length == 0)
        return false;
    const u64 end = u64(r.offset) + r.length;
    if (r.offset < kDsRamBytes)
        return end <= kDsRamBytes;
    return r.offset < kDsSpaceBytes && end <= kDsSpaceBytes;
}

bool key_loaded(u32 key)
{
    for (u32 i = 0; i < s_loaded_n; ++i)
        if (s_loaded_keys[i] == key)
            return true;
    return false;
}

bool one_plain_name(const char* text)
{
    const std::string name(text);
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

// The whole file, or false when it cannot be read or is larger than any shard file.
bool read_whole_file(const fs::path& path, std::vector<u8>* out)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return false;
    const auto size = fs::file_size(path, ec);
    if (ec || size > kMaxFileBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out->resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(out->data()), static_cast<std::streamsize>(size));
    return in.gcount() == static_cast<std::streamsize>(size);
}

bool decode_ranges(LeReader& in, u32 count, std::vector<DsRange>* out, u64* sum)
{
    out->resize(count);
    *sum = 0;
    for (DsRange& r : *out) {
        r.offset = in.u32();
        r.length = in.u32();
        if (!range_ok(r))
            return false;
        *sum += r.length;
    }
    return true;
}

} // namespace

namespace ds_capture {

DsShard* g_buckets[kDsBucketCount] = {};

void insert(DsShard* s)
{
    DsShard*& head = g_buckets[ds_bucket_of(s->key)];
    s->next = head;
    head = s;
    ++g_stats.shards;
}

void forget_shards()
{
    for (DsShard*& head : g_buckets)
        while (head != nullptr) {
            DsShard* next = head->next;
            delete head;
            head = next;
        }
    s_loaded_n = 0;
    s_cache_dir.clear();
}

} // namespace ds_capture

void ds_init(const char* cache_root, const char* game_id)
{
    if (cache_root == nullptr || game_id == nullptr || !one_plain_name(game_id))
        return;
    std::string dir = std::string(cache_root) + "/" + game_id + "/datashards";
    if (dir.size() > kMaxDirChars)
        return;
    std::error_code ec;
    fs::create_directories(dir, ec);
    s_cache_dir = std::move(dir);
}

void ds_load_key(u32 key)
{
    // Past the remembered keys a key is not loaded at all: scanning again at every entry
    // would add its shards once more each time.
    if (key_loaded(key) || s_loaded_n >= kDsMaxLoadedKeys)
        return;
    s_loaded_keys[s_loaded_n++] = key;
    if (s_cache_dir.empty())
        return;
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%08X_", key);
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(s_cache_dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > 9 + 4 && name.compare(0, 9, prefix) == 0 && name.compare(name.size() - 4, 4, ".dss") == 0)
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    std::vector<u8> bytes;
    for (const fs::path& path : files) {
        auto s = std::make_unique<DsShard>();
        if (!read_whole_file(path, &bytes) || !ds_decode(bytes.data(), bytes.size(), s.get()) || s->key != key)
            continue;
        insert(s.release());
    }
}

void ds_persist(const DsShard* shard)
{
    if (shard == nullptr || s_cache_dir.empty())
        return;
    char name[32];
    std::snprintf(name, sizeof name, "/%08X_%08X.dss", shard->key, shard->read_crc);
    const std::vector<u8> bytes = ds_encode(*shard);
    host_write_file_atomic(s_cache_dir + name, bytes.data(), bytes.size());
}

// ---- Files ----

std::vector<u8> ds_encode(const DsShard& s)
{
    const size_t size = kDsFixedBytes + kDsRangeBytes * s.read_ranges.size() + s.read_data.size() +
                        kDsRangeBytes * s.write_ranges.size() + s.write_data.size();
    // (Never below the fixed part, which the sum always holds; said as well for GCC, which
    // with the runtime's profile otherwise sees a path on which the vector has no room.)
    std::vector<u8> out(std::max(size, kDsFixedBytes));
    LeWriter w(out.data());
    w.u32(kDsMagic);
    w.u32(s.key);
    w.u64(s.cycles);
    w.u32(static_cast<u32>(s.read_ranges.size()));
    w.u32(static_cast<u32>(s.write_ranges.size()));
    w.u32(static_cast<u32>(s.read_data.size()));
    w.u32(static_cast<u32>(s.write_data.size()));
    for (u32 a : s.args)
        w.u32(a);
    for (u32 r : s.regs)
        w.u32(r);
    for (const DsRange& r : s.read_ranges) {
        w.u32(r.offset);
        w.u32(r.length);
    }
    if (!s.read_data.empty())  // an empty vector's data() may be null
        w.bytes(s.read_data.data(), s.read_data.size());
    for (const DsRange& r : s.write_ranges) {
        w.u32(r.offset);
        w.u32(r.length);
    }
    if (!s.write_data.empty())
        w.bytes(s.write_data.data(), s.write_data.size());
    return out;
}

bool ds_decode(const u8* data, size_t size, DsShard* out)
{
    if (data == nullptr || size < kDsFixedBytes)
        return false;
    LeReader in(data);
    if (in.u32() != kDsMagic)
        return false;
    DsShard s;
    s.key = in.u32();
    s.cycles = in.u64();
    if (s.cycles > kDsMaxCycles)
        return false;
    const u32 read_count = in.u32();
    const u32 write_count = in.u32();
    const u32 read_len = in.u32();
    const u32 write_len = in.u32();
    // Each range holds at least one byte, so no count exceeds its length, and no length
    // exceeds the tracked space; then the parts must add up to the file exactly.
    if (read_len > kDsSpaceBytes || write_len > kDsSpaceBytes || read_count > read_len || write_count > write_len)
        return false;
    const u64 expected = kDsFixedBytes + u64(kDsRangeBytes) * read_count + read_len +
                         u64(kDsRangeBytes) * write_count + write_len;
    if (expected != size)
        return false;
    for (u32& a : s.args)
        a = in.u32();
    for (u32& r : s.regs)
        r = in.u32();
    u64 sum = 0;
    if (!decode_ranges(in, read_count, &s.read_ranges, &sum) || sum != read_len)
        return false;
    s.read_data.resize(read_len);
    if (read_len != 0)
        in.bytes(s.read_data.data(), read_len);
    if (!decode_ranges(in, write_count, &s.write_ranges, &sum) || sum != write_len)
        return false;
    s.write_data.resize(write_len);
    if (write_len != 0)
        in.bytes(s.write_data.data(), write_len);
    s.read_crc = crc32_compute(s.read_data.data(), s.read_data.size());
    *out = std::move(s);
    return true;
}
