// The PlayStation keyboard bindings as the launcher edits them: five players, 24 inputs,
// a primary and an alternate key (or mouse button 513-517) each, kept in memory and in
// keybinds.ini, which is rewritten whole (atomically) after every change. The runtime's
// own reader (runtime/sio/psx_keybinds) reads every file written here. The tables are
// loaded by the first call and then shared by every path. Players are 0-4 here, 1-5 in
// the file.
#pragma once

#include <cstdint>

// Key names of the launcher's input order (up, down, left, right, triangle, circle, cross,
// square, l1, l2, r1, r2, l3, r3, start, select, then the two sticks' directions).
extern const char* const kPsxKbKeyName[24];

void tvx_psx_binds_init(const char* path);
int32_t tvx_psx_binds_get_slot(const char* path, int player, int index, int slot);
void tvx_psx_binds_set_slot(const char* path, int player, int index, int slot, int32_t code);
void tvx_psx_binds_reset(const char* path, int player);
void tvx_psx_binds_save(const char* path);
int32_t tvx_psx_binds_get(const char* path, int player, int index);
void tvx_psx_binds_set(const char* path, int player, int index, int32_t code);
// Writes the whole file from the tables.
void psx_kb_write_ini(const char* path);
// The short names a file may use besides SDL's ("lshift", "mouse1", "lmb"...); 0 unknown.
int32_t psx_kb_name_to_scancode(const char* name);
// The text a code is shown and written as ("None" for 0, "Mouse1".."Mouse5").
const char* tvx_psx_binds_code_name(int32_t code);
