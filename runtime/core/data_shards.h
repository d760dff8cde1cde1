// Data shards: memoised calls of guest functions whose effect depends only on their
// arguments and the guest memory they read. A shard records one call: a0-a3, the bytes it
// read before writing them (with their values at entry), the bytes it wrote (with their
// values at return), its volatile registers on return and the guest cycles it took. When
// the function is entered again with the same arguments and every recorded byte still
// holds its value, the shard is replayed instead: writes applied, registers restored,
// cycles charged, back to the caller. Shards are kept in memory and as ".dss" files so a
// later run can replay them.
//
// Translated code reaches this through psx_datashard_enter / psx_datashard_ret, allowed
// only once ds_set_enabled(1) (the debug command table) is called; the bus, the
// system-call trap and the overlay loader report to the capture hooks below.
//
// Shard files come from disk and are checked before use: every count, length and the
// cycle count bounded,
// every range inside RAM or the scratchpad, the lengths adding up exactly to the data and
// the data to the file size. A file that fails any check is skipped, so a replay only
// ever writes RAM and scratchpad bytes.
#pragma once

#include <cstddef>
#include <vector>

#include "runtime/machine/data_shards_bus.h"
#include "runtime/platform/psx_types.h"

struct CPUState;

// ---- Tracked space (data_shards_bus.h) and limits ----
inline constexpr u32 kDsBucketCount = 64;
inline constexpr u32 kDsMaxLoadedKeys = 256;
// Replayed cycles reach the clock in pieces of at most this, each with an interrupt check.
inline constexpr u32 kDsReplayChargePiece = 2048;
// The most cycles a shard file may charge (about two minutes of guest time): a replay
// walks its cycles piece by piece, so a larger count read from a file would hold the
// emulation for hours.
inline constexpr u64 kDsMaxCycles = 0xFFFFFFFFull;
inline constexpr u32 kDsRegCount = 19;  // r1-r15, r24, r25, HI, LO

// ---- Shard files ----
inline constexpr u32 kDsMagic = 0x31534450;  // "PDS1"
inline constexpr size_t kDsHeaderBytes = 32;
inline constexpr size_t kDsFixedBytes = 124;  // header, args and registers
inline constexpr size_t kDsRangeBytes = 8;

struct DsRange {
    u32 offset;  // tracked-space offset
    u32 length;
};

struct DsShard {
    DsShard* next = nullptr;  // the next shard of the same bucket
    u32 key = 0;
    u32 args[4] = {};
    u32 read_crc = 0;
    std::vector<DsRange> read_ranges;
    std::vector<u8> read_data;  // the read bytes at entry, range after range
    std::vector<DsRange> write_ranges;
    std::vector<u8> write_data;  // the written bytes at return
    u32 regs[kDsRegCount] = {};
    u64 cycles = 0;
    u32 replays = 0;
};

// ---- Set-up and entry points ----
// The shard directory "<cache_root>/<game_id>/datashards", created with its parents (the
// overlay loader's start-up). Null arguments, a game id that is not one plain name, or a
// path over 1,023 characters leave shards in memory only.
void ds_init(const char* cache_root, const char* game_id);
void ds_set_enabled(u32 flag);
// 1: a shard was replayed (pc slot = ra; skip the function); 0: run the function.
int psx_datashard_enter(CPUState* ctx, u32 key);
// At the function's return: completes the capture armed by the matching entry.
void psx_datashard_ret(CPUState* ctx);
// Loads the shard files of a key (once per key for the first 256 keys).
void ds_load_key(u32 key);
// Writes the shard's file "<dir>/<key>_<read_crc>.dss" (nothing without a directory).
void ds_persist(const DsShard* shard);
// Back to the state at program start: no capture recording, no shard in memory, no key
// loaded, no directory, every counter zero and entry switched off. Shards and counters last
// the whole process otherwise (a replay checks its bytes, so a shard stays good); for tests.
void ds_reset_for_tests();

// ---- Files ----
// The file's bytes for a shard, and the shard a file's bytes describe: false (and *out
// untouched) for anything but a complete, consistent "PDS1" file of exactly that size.
std::vector<u8> ds_encode(const DsShard& shard);
bool ds_decode(const u8* data, size_t size, DsShard* out);

// ---- Statistics: JSON fields without braces; the result is snprintf's ----
int ds_stats_json(char* buffer, size_t size);
