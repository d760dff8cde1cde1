// The password some other consoles' games continue a playthrough with, kept with the game:
// either as a checked record inside the game's save file (twelve digits 1-8) or as the one
// line of a text file. The password is the player's secret: it is never written to a log,
// and the files the store creates are readable by their owner only (0600).
#pragma once

#include <cstddef>
#include <cstdint>

struct LauncherModel;

// Where a host keeps a game's password. The save form wins when both paths are given.
struct GamePasswordPlace {
    const char* file_path;  // text file with the password as its first line
    const char* save_path;  // save file holding the record
    int32_t record_offset;  // where the record lies in the save file
    int32_t min_save_size;  // the save file is grown to at least this (2048 when 0 or less)
};

inline constexpr size_t kGamePasswordRecordSize = 22;
inline constexpr size_t kGamePasswordTextSize = 128;

// The record's checksum over twelve digits (each 1-8).
uint8_t game_password_checksum(const uint8_t digits[12]);

// Reads the password into `text` (kGamePasswordTextSize bytes); empty when there is none or
// the record is damaged. A record reads as "1234-5678-1234".
void game_password_read(const GamePasswordPlace& place, char* text);
// Stores a password as the user typed it. The save form takes exactly twelve digits 1-8,
// with spaces, tabs, line ends and "-" between them in any grouping; anything else changes
// nothing and returns false. The text form stores the text as it stands.
bool game_password_write(const GamePasswordPlace& place, const char* typed);

// The model's operations: the place comes from the game-info record; the text is the
// model's `password_text`.
void launcher_model_password_reload(LauncherModel* model);
void launcher_model_password_commit(LauncherModel* model, const char* text);
