// Fuzz target: a data shard file. A file the reader accepts must encode back to the same
// bytes; as a ".dss" file of its key in the shard folder it is loaded (or, for a key
// loaded before, joins its chain), and the function
// is entered with its arguments over guest memory that holds its read bytes, so it is
// replayed: its writes applied, registers restored, cycles charged.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "runtime/machine/cpu_state.h"
#include "runtime/core/data_shards.h"
#include "runtime/core/data_shards_internal.h"
#include "tests/fuzz/section_rig.h"

namespace fs = std::filesystem;

namespace {

// Shards are kept once loaded; each input's are dropped again, so memory stays that of
// one input.
void drop_shards()
{
    for (DsShard*& head : ds_capture::g_buckets)
        while (head) {
            DsShard* next = head->next;
            delete head;
            head = next;
        }
    ds_capture::g_stats.shards = 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ds_init(fuzz::scratch_dir(), "GAME");
    ds_set_enabled(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DsShard shard;
    if (!ds_decode(data, size, &shard))
        return 0;
    if (ds_encode(shard) != std::vector<u8>(data, data + size)) {
        std::fprintf(stderr, "data shard: an accepted file encodes to other bytes\n");
        std::abort();
    }
    CPUState* ctx = section_fuzz::power_on();
    // The bytes the call read, as they were at its entry.
    size_t at = 0;
    for (const DsRange& r : shard.read_ranges)
        for (u32 i = 0; i < r.length; ++i)
            *ds_capture::space_byte(r.offset + i) = shard.read_data[at++];

    const fs::path dir = fs::path(fuzz::scratch_dir()) / "GAME" / "datashards";
    for (const auto& entry : fs::directory_iterator(dir))
        fs::remove(entry.path());
    char name[32];
    std::snprintf(name, sizeof name, "%08X_%08X.dss", shard.key, shard.read_crc);
    {
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    drop_shards();
    // Each key is loaded from its files once per run, so the file is loaded when its key is
    // new and the decoded shard joins its chain directly otherwise.
    ds_load_key(shard.key);
    if (ds_capture::g_stats.shards == 0)
        ds_capture::insert(new DsShard(shard));
    for (u32 i = 0; i < 4; ++i)
        ctx->gpr[kRegA0 + i] = shard.args[i];
    ctx->gpr[kRegRa] = 0x80012340;
    ctx->gpr[kRegSp] = 0x801FFF00;
    if (psx_datashard_enter(ctx, shard.key) == 0) {
        ctx->gpr[kRegRa] = 0x80012340;
        psx_datashard_ret(ctx);
    }
    char json[2048];
    (void)ds_stats_json(json, sizeof json);
    drop_shards();
    return 0;
}

std::vector<fuzz::Seed> fuzz::generated_seeds()
{
    std::vector<fuzz::Seed> out;
    DsShard s;
    s.key = 0x800E0000;
    s.args[0] = 1;
    s.args[1] = 0x80010000;
    s.cycles = 1234;
    s.read_ranges = {{0x10000, 4}, {0x200010, 8}};
    s.read_data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    s.write_ranges = {{0x10004, 4}};
    s.write_data = {0x11, 0x22, 0x33, 0x44};
    for (u32 i = 0; i < kDsRegCount; ++i)
        s.regs[i] = 0x100 * i;
    out.push_back({ds_encode(s), {{0, kDsFixedBytes}}});
    s.read_ranges.clear();
    s.read_data.clear();
    s.write_ranges = {{0x1FFFFC, 4}, {0x2003FC, 4}, {0, 1}};
    s.write_data = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    s.cycles = 100000;
    out.push_back({ds_encode(s), {{0, kDsFixedBytes}}});
    return out;
}
