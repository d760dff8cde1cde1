// The Game Boy host's eight keyboard keys as "keyboard.<action>.0" lines of its
// runtime_prefs.ini; the file's other preferences are left as they are. Unused by this
// program's PS1 host.
#pragma once

#include <cstdint>

// Actions 0-7: up, down, left, right, a, b, start, select. SDL scancodes (0 = unbound).
void tvx_gb_binds_init(const char* path);
int32_t tvx_gb_binds_get(const char* path, int index);
void tvx_gb_binds_set(const char* path, int index, int32_t scancode);
void tvx_gb_binds_reset(const char* path);

// Forgets what was loaded, so that the next call loads again (for tests).
void tvx_gb_binds_forget();
