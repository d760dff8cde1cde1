// The two memory cards as 128 KiB raw images, one per controller port, each bound to a
// file on the host ("card1.mcd" and "card2.mcd" in the card directory unless configured
// otherwise). Cards are the player's saves, so files are only ever replaced whole: the
// new image goes to a temporary file beside the card, is flushed to disk and renamed over
// it. A card file that exists but is not a readable 131,072-byte image is never touched;
// that card is absent to the guest. Main thread only.
//
// A save is a run of sector writes, each acknowledged to the guest at once; the file is
// replaced once the run stops (no sector write for MEMCARD_FLUSH_IDLE_CYCLES of guest
// time), and whatever is still waiting is written at process exit, before a card moves
// to another file or is read again from its file, and by memcard_flush.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/platform/psx_types.h"

constexpr size_t MEMCARD_BYTES = 131072;
constexpr int MEMCARD_SECTOR_BYTES = 128;
constexpr int MEMCARD_SECTORS = 1024;
constexpr int MEMCARD_BLOCKS = 15; // user blocks after the directory block
constexpr size_t MEMCARD_PATH_CAP = 512;

// Card configuration: for card 1 then card 2, an optional path and an enable flag.
struct MemcardSlotConfig {
    const char* path;
    i32 enabled;
};
struct MemcardConfig {
    MemcardSlotConfig card[2];
};

// A quarter of a second of guest time (33,868,800 cycles a second).
constexpr i64 MEMCARD_FLUSH_IDLE_CYCLES = 33868800 / 4;

// Set exactly while a card holds sector writes that wait for the idle time; lets the
// serial port skip memcard_advance with one test.
extern int g_memcard_writes_waiting;

struct MemcardSummary {
    i32 present;      // the file could be opened
    i32 formatted;    // exactly 131,072 bytes were read and they begin with "MC"
    i32 used_blocks;
    i32 total_blocks; // always 15
    u8 used[MEMCARD_BLOCKS]; // per directory frame 1-15
    i64 modified_time;        // seconds; 0 when unknown
    u64 bytes_read;
};

// Start-up: creates the directory when given, then loads or creates both cards.
void memcard_init_slots(const char* card_dir, const MemcardConfig* config);
void memcard_init(const char* card_dir);

int memcard_is_present(int port);
// Sector access for the card protocol: 0, or -1 for an unknown port, an absent card or a
// sector above 1023 (nothing read or stored).
int memcard_read_sector(int port, int sector, u8 out[MEMCARD_SECTOR_BYTES]);
int memcard_write_sector(int port, int sector, const u8 in[MEMCARD_SECTOR_BYTES]);

// Guest time passing for the waiting writes: a card whose last sector write is
// MEMCARD_FLUSH_IDLE_CYCLES old is written to its file (a failure keeps it dirty until
// the next write or exit). Called by the serial port with the cycles elapsed.
void memcard_advance(i64 cycles);

// Writes a dirty card to its file: 0 when the file is up to date (or nothing is bound),
// -1 when the write failed; the card then stays dirty and the failure is logged.
int memcard_flush(int port);
// Card 1 then card 2; -1 when either failed.
int memcard_flush_all();
// 1 while the last attempt to write that card's file failed (for the on-screen display).
int memcard_write_failed(int port);

void memcard_format(u8 image[MEMCARD_BYTES]);
// 0 on success; -1 for an empty path, no memory or a failed write.
int memcard_format_file(const char* path);
// Fills the summary of a card file; -1 only when `out` is null.
int memcard_summary_path(const char* path, MemcardSummary* out);

int memcard_export_raw(int port, u8 out[MEMCARD_BYTES]);
// Replaces the image and writes the file; -1 for an unknown port, no data, no bound path
// or a failed write (the card then stays dirty with the new image).
int memcard_import_raw(int port, const u8 in[MEMCARD_BYTES]);
// Moves both cards to a new directory and writes them there; -1 for an empty directory
// or when a card could not be written.
int memcard_rebind_dir(const char* card_dir);
// Binds the cards whose argument is non-empty to those paths, touching no file but the
// old one (writes still waiting go there first). A path where something other than the
// card's own file already exists is refused: the card's next write would replace it.
// -1 when a path was refused or too long.
int memcard_rebind_paths(const char* path1, const char* path2);
// Reads both cards again from their bound files (writes still waiting are saved first).
int memcard_reload_bound();

int memcard_debug_info(int port, char* out_path, size_t out_path_size, u8 out_first_bytes[2],
                       int* out_present, int* out_dirty);
size_t memcard_debug_read_buffer(int port, u32 offset, u32 length, u8* out);
