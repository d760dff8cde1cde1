// The C interface of the plugins compiled into the program: registration under a plugin
// id, the reads a plugin makes of the running mod plan, guest memory, the display, and
// hooks on guest function entries. Plain C, so a plugin written in C can include it.
#pragma once

#include <stdint.h>

struct CPUState;

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*PsxModPluginFn)(void);
typedef void (*PsxModFunctionEntryFn)(struct CPUState* ctx, uint32_t address);

// 1 when stored, 0 for a null id or function, an id that breaks the identifier rule
// (1 to 96 bytes of a-z, 0-9, '-', '.', '_', not beginning or ending with '.') or a
// function already registered for that id.
int psx_mod_register_activation_plugin(const char* id, PsxModPluginFn function);
int psx_mod_register_vblank_plugin(const char* id, PsxModPluginFn function);

// The value of an option of the committed plan's selection (the user's choice, else the
// option's default). 1 with the value and its NUL copied; 0 with an empty buffer when the
// runtime is not active with a committed plan, or the value is empty or does not fit.
int psx_mod_option_value(const char* package_id, const char* feature_id, const char* option_id, char* out,
                         uint32_t capacity);

// The path (UTF-8) of a resource the user chose for the package and feature of the
// plugin being invoked; only meaningful inside a plugin's callback.
int psx_mod_current_resource_path(const char* resource_id, char* out, uint32_t capacity);

// Whether the game proper has started (its entry was dispatched).
int psx_mod_game_started(void);

// Guest memory exactly as a guest load or store sees it (I/O side effects included).
uint8_t psx_mod_read_byte(uint32_t address);
uint16_t psx_mod_read_half(uint32_t address);
uint32_t psx_mod_read_word(uint32_t address);
void psx_mod_write_byte(uint32_t address, uint8_t value);
void psx_mod_write_half(uint32_t address, uint16_t value);
void psx_mod_write_word(uint32_t address, uint32_t value);
// A store of an instruction word: the dispatcher stops trusting the translation there.
void psx_mod_write_code_word(uint32_t address, uint32_t value);

// A zero-filled block of the 1 MiB mod memory area (0x9F000000 up), or of the 1 MiB area
// the GPU's DMA reaches (0x80F00000 up); 0 when it does not fit, the length is 0 or the
// alignment is no power of two up to 4096 (0 counts as 1).
uint32_t psx_mod_alloc_guest_memory(uint32_t length, uint32_t alignment);
uint32_t psx_mod_alloc_gpu_dma_memory(uint32_t length, uint32_t alignment);

// The widescreen engine's extra columns on each side, and the displayed area's size.
int psx_mod_widescreen_x_margin(void);
int psx_mod_display_width(void);
int psx_mod_display_height(void);

// Calls `callback` whenever the interpreter enters the guest function at `address`
// (exactly that address). 0 for an empty name, address 0, no callback, or a name already
// registered at that address.
int psx_mod_register_function_entry_plugin(const char* name, uint32_t address, PsxModFunctionEntryFn callback);

#ifdef __cplusplus
}
#endif
