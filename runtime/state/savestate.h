// Save-state slots: twelve per game, BIOS kind and (for games on several discs) disc, each
// a .pst snapshot container with a .thumb picture beside it; and the request machine that
// saves and loads them on the guest thread at a safe resume point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

struct CPUState;

inline constexpr int kSaveStateSlotCount = 12;
inline constexpr int kThumbWidth = 128;
inline constexpr int kThumbHeight = 96;
inline constexpr uint32_t kThumbMagic = 0x48545350;  // "PSTH"
inline constexpr size_t kThumbFileBytes = 12 + size_t(kThumbWidth) * kThumbHeight * 4;
inline constexpr size_t kSlotFileMaxBytes = 8u << 20;

// ---- Slot files ----
void savestate_set_disc_scope(int disc);
void savestate_configure(const char* dir, uint32_t bios_checksum, uint32_t entry_pc, const char* bios_token,
                         uint32_t virezazi_wordsum);
const char* savestate_dir();
const char* savestate_root_dir();
const char* savestate_bios_token();
uint32_t savestate_virezazi_wordsum();
void savestate_get_integrity(uint32_t* bios_checksum, uint32_t* entry_pc);
int savestate_slot_path(int slot, char* buffer, size_t size);
int savestate_slot_exists(int slot);
int savestate_slot_mtime(int slot, int64_t* out_time);
int savestate_capture_thumb(int slot);
int savestate_read_thumb(int slot, uint32_t* pixels, int width, int height);
int savestate_read_slot(int slot, uint8_t** out_data, size_t* out_size);
int savestate_slot_compatible(int slot, char* reason, size_t reason_size);
int savestate_write_slot(int slot, const void* data, size_t length);

// ---- Requests ----
int savestate_request_save(int slot);
int savestate_request_load(int slot);
int savestate_request_save_protocol(int slot);
int savestate_request_load_protocol(int slot);
int savestate_request_load_blob_protocol(const void* data, size_t length);
int savestate_pending();
void savestate_status_json(char* buffer, size_t size);
int savestate_take_load_completed();
int savestate_take_load_failed();
int savestate_take_save_failed();
uint32_t savestate_last_save_pc();
// Called by the interrupt check; after a successful load it does not return.
void savestate_poll(CPUState* ctx, uint32_t hint);

// For tests: back to the unconfigured start state.
void savestate_reset_for_tests();
