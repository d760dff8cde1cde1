#include "runtime/core/data_shards.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "runtime/core/cpu_state.h"
#include "runtime/core/data_shards_capture.h"
#include "runtime/core/memory.h"
#include "runtime/core/psx_cycles.h"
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

// Maximal runs of flagged offsets over the touched pages in ascending order. A run goes on
// into the next page when that page follows directly, but never across the end of RAM:
// a range is either RAM or scratchpad, so its replay never wraps around RAM's mirrors.
std::vector<DsRange> collect_runs(const u8* flags, const u32* pages, u32 npages)
{
    std::vector<DsRange> runs;
    bool open = false;
    u32 prev_page = 0;
    for (u32 i = 0; i < npages; ++i) {
        const u32 page = pages[i];
        if (open && page != prev_page + 1)
            open = false;
        for (u32 off = page * kPageBytes; off < page_end(page); ++off) {
            if (off == kDsScratchpadOffset)
                open = false;
            if (!flags[off]) {
                open = false;
                continue;
            }
            if (open) {
                ++runs.back().length;
            } else {
                runs.push_back(DsRange{off, 1});
                open = true;
            }
        }
        prev_page = page;
    }
    return runs;
}

bool range_ok(const DsRange& r)
{
    if (r.length == 0)
        return false;
    const u64 end = u64(r.offset) + r.length;
    if (r.offset < kDsRamBytes)
        return end <= kDsRamBytes;
    return r.offset < kDsSpaceBytes && end <= kDsSpaceBytes;
}

void insert(DsShard* s)
{
    DsShard*& head = g_buckets[ds_bucket_of(s->key)];
    s->next = head;
    head = s;
    ++g_stats.shards;
}

DsShard* build_shard(CPUState* ctx)
{
    std::sort(g_cap.pages, g_cap.pages + g_cap.npages);
    auto* s = new DsShard;
    s->key = g_cap.arm_key;
    std::memcpy(s->args, g_cap.arm_args, sizeof s->args);
    s->read_ranges = collect_runs(g_cap.rd_flag.get(), g_cap.pages, g_cap.npages);
    for (const DsRange& r : s->read_ranges)
        s->read_data.insert(s->read_data.end(), g_cap.rd_orig.get() + r.offset, g_cap.rd_orig.get() + r.offset + r.length);
    s->write_ranges = collect_runs(g_cap.wr_flag.get(), g_cap.pages, g_cap.npages);
    for (const DsRange& r : s->write_ranges)
        s->write_data.insert(s->write_data.end(), space_byte(r.offset), space_byte(r.offset) + r.length);
    s->read_crc = crc32_compute(s->read_data.data(), s->read_data.size());
    for (u32 i = 0; i < 15; ++i)
        s->regs[i] = ctx->gpr[1 + i];
    s->regs[15] = ctx->gpr[24];
    s->regs[16] = ctx->gpr[25];
    s->regs[17] = ctx->hi;
    s->regs[18] = ctx->lo;
    s->cycles = psx_get_cycle_count() - g_cap.arm_cyc0;
    return s;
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

u32 g_enabled = 0;
DsShard* g_buckets[kDsBucketCount] = {};

bool arm(CPUState* ctx, u32 key)
{
    if (!g_cap.rd_flag) {
        g_cap.rd_flag.reset(new (std::nothrow) u8[kDsSpaceBytes]());
        g_cap.wr_flag.reset(new (std::nothrow) u8[kDsSpaceBytes]());
        g_cap.rd_orig.reset(new (std::nothrow) u8[kDsSpaceBytes]());
        if (!g_cap.rd_flag || !g_cap.wr_flag || !g_cap.rd_orig) {
            g_cap.rd_flag.reset();
            g_cap.wr_flag.reset();
            g_cap.rd_orig.reset();
            return false;
        }
    }
    clear();
    g_cap.arm_cpu = ctx;
    g_cap.arm_key = key;
    for (u32 i = 0; i < 4; ++i)
        g_cap.arm_args[i] = ctx->gpr[kRegA0 + i];
    g_cap.arm_ra = ctx->gpr[kRegRa];
    g_cap.arm_sp = ctx->gpr[kRegSp];
    g_cap.arm_cyc0 = psx_get_cycle_count();
    ++g_stats.captures_armed;
    g_ds_recording = 1;
    return true;
}

} // namespace ds_capture

// ---- Set-up and entry points ----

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

void ds_set_enabled(u32 flag)
{
    g_enabled = flag != 0 ? 1 : 0;
}

void psx_datashard_ret(CPUState* ctx)
{
    if (!g_ds_recording || ctx != g_cap.arm_cpu || ctx->gpr[kRegSp] != g_cap.arm_sp || ctx->gpr[kRegRa] != g_cap.arm_ra)
        return;
    g_ds_recording = 0;
    if (!g_cap.poisoned) {
        DsShard* s = build_shard(ctx);
        ++g_stats.captures_ok;
        insert(s);
        ds_persist(s);
    }
    clear();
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
    std::vector<u8> out(size);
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
    w.bytes(s.read_data.data(), s.read_data.size());
    for (const DsRange& r : s.write_ranges) {
        w.u32(r.offset);
        w.u32(r.length);
    }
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
    in.bytes(s.read_data.data(), read_len);
    if (!decode_ranges(in, write_count, &s.write_ranges, &sum) || sum != write_len)
        return false;
    s.write_data.resize(write_len);
    in.bytes(s.write_data.data(), write_len);
    s.read_crc = crc32_compute(s.read_data.data(), s.read_data.size());
    *out = std::move(s);
    return true;
}

// ---- Statistics ----

int ds_stats_json(char* buffer, size_t size)
{
    using ull = unsigned long long;
    return std::snprintf(
        buffer, size,
        "\"enabled\":%d,\"enters\":%llu,\"replays\":%llu,\"captures_armed\":%llu,\"captures_ok\":%llu,"
        "\"captures_poisoned\":%llu,\"verify_fail\":%llu,\"shards\":%u,\"bytes_replayed\":%llu,\"cyc_credited\":%llu,"
        "\"recording\":%d,\"last_key\":\"0x%08X\",\"last_poison_key\":\"0x%08X\",\"poison_mmio\":%u,"
        "\"poison_dma\":%u,\"poison_thread\":%u,\"poison_budget\":%u,\"poison_stale\":%u",
        static_cast<int>(g_enabled), ull(g_stats.enters), ull(g_stats.replays), ull(g_stats.captures_armed),
        ull(g_stats.captures_ok), ull(g_stats.captures_poisoned), ull(g_stats.verify_fail), g_stats.shards,
        ull(g_stats.bytes_replayed), ull(g_stats.cyc_credited), static_cast<int>(g_ds_recording), g_stats.last_key,
        g_stats.last_poison_key, g_stats.poison_mmio, g_stats.poison_dma, g_stats.poison_thread, g_stats.poison_budget,
        g_stats.poison_stale);
}
