// The game-controller maps the launcher remembers, kept in input.ini: for each controller
// (by SDL GUID text) a display name, whether the user named it, a dead zone and the
// controller input that presses each of the 24 PS1 inputs; and the [mapping] section that
// seeds every new map. The runtime reads the same file ([controller], [mapping] and
// [mapping.<guid>]); [gamepads] and the deadzone, name and name_custom keys are the
// launcher's. A null path stands for "input.ini".
#pragma once

#include <cstddef>

extern const char* const kPsxPadKeyName[24];
extern const char* const kPsxPadDefaults[24];

// The operations that change a map write the whole file and return 1, or 0 when the map
// could not be made (sixteen controllers are remembered already, or no GUID).
void tvx_psx_pad_binds_init(const char* path);
// kind 1: an SDL controller button code; kind 2: an SDL axis code with the direction's sign.
int tvx_psx_pad_binds_set(const char* path, const char* guid, int index, int kind, int code, int direction);
int tvx_psx_pad_binds_remember(const char* path, const char* guid, const char* name, int deadzone);
int tvx_psx_pad_binds_save_profile(const char* path, const char* guid, const char* name, int custom, int deadzone);
int tvx_psx_pad_binds_rename(const char* path, const char* guid, const char* name);
int tvx_psx_pad_binds_delete(const char* path, const char* guid);
int tvx_psx_pad_binds_reset(const char* path, const char* guid);
void tvx_psx_pad_binds_label(const char* path, const char* guid, int index, char* out, size_t out_size);
int tvx_psx_pad_binds_known_count(const char* path);
int tvx_psx_pad_binds_known_at(const char* path, int i, char* guid_out, size_t guid_size, char* name_out,
                               size_t name_size);
void tvx_psx_pad_binds_name(const char* path, const char* guid, char* out, size_t out_size);
int tvx_psx_pad_binds_name_is_custom(const char* path, const char* guid);
int tvx_psx_pad_binds_deadzone(const char* path, const char* guid);
