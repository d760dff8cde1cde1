// The snapshot container: the whole machine in one byte stream (a 36-byte header, then
// sections of 16-byte header and body, zlib-compressed or stored) and back. Save-state
// slots, the rewind ring and the self-check all use it.
//
// A load is all or nothing: every section is framed, size-checked and inflated before the
// first is applied, and should a device still refuse its section, the machine is put back
// from a copy taken just before, so a refused container changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct CPUState;

inline constexpr uint32_t kBootStateMagic = 0x50535842;  // "BXSP"
inline constexpr uint32_t kBootStateVersion = 5;
inline constexpr uint32_t kBootStateCodegenHash = 0xA4319B6F;
inline constexpr uint32_t kBootStateAbiTag = 21;
inline constexpr uint32_t kBootStateCodegenVer = 10;
inline constexpr size_t kBootStateHeaderBytes = 36;
inline constexpr size_t kBootStateSectionHeaderBytes = 16;
inline constexpr size_t kBootStateMaxBytes = 64u << 20;  // whole data, a section, an inflated body

struct BootStateHeader {
    uint32_t magic, version, bios, entry, codegen_hash, abi_tag, codegen_ver, section_count, reserved;
};

struct BootStateSectionHeader {
    uint32_t id, flags;
    uint64_t length;
};

// The output sink: a file, or a buffer that grows on demand.
struct BootStateWriter {
    FILE* file = nullptr;
    uint8_t* data = nullptr;
    size_t used = 0;
    size_t capacity = 0;
    int raw = 0;  // 1: nothing compressed, VRAM through the host mirror
};

int boot_state_save_to(BootStateWriter* writer, CPUState* cpu, uint32_t bios, uint32_t entry);
// Compressed container written to the path; the file is replaced whole or not at all.
int boot_state_save(CPUState* cpu, uint32_t bios, uint32_t entry, const char* path);
// A new block the caller frees with free().
int boot_state_save_buffer(CPUState* cpu, uint32_t bios, uint32_t entry, uint8_t** out_data, size_t* out_size);
int boot_state_save_buffer_raw(CPUState* cpu, uint32_t bios, uint32_t entry, uint8_t** out_data, size_t* out_size);

int boot_state_check_buffer(const void* data, size_t size, uint32_t bios, uint32_t entry, char* reason,
                            size_t reason_size);
int boot_state_load_buffer(const void* data, size_t size, uint32_t bios, uint32_t entry, CPUState* cpu);
int boot_state_load(const char* path, uint32_t bios, uint32_t entry, CPUState* cpu);

// The same, refusing (with nothing applied) a container whose CPU section would resume at
// a PC the scheduler cannot dispatch: the save-state and rewind restores, which resume
// there at once.
int boot_state_load_buffer_resumable(const void* data, size_t size, uint32_t bios, uint32_t entry, CPUState* cpu);
int boot_state_load_resumable(const char* path, uint32_t bios, uint32_t entry, CPUState* cpu);

uint32_t boot_state_last_vram_dirty_rows();
int boot_state_last_vram_incremental();
void boot_state_vram_mirror_reset();

void boot_state_set_capture(const char* path, uint32_t bios, uint32_t entry);
void boot_state_trigger_capture(CPUState* cpu);

// How many loads had a device refuse after others were applied, so the machine was put back.
uint64_t boot_state_rollback_count();

namespace boot_state_detail {
// Whether a section body is compressed: not in a raw container, and only from 256 bytes on.
bool compressed_body(size_t length, bool raw);
// One section: its 16-byte header and body, the body compressed as above (flags 1, a u32 of
// the length in front of the zlib stream), else stored as it is (flags 0).
bool write_section(BootStateWriter* writer, uint32_t id, const uint8_t* bytes, size_t length);
} // namespace boot_state_detail
