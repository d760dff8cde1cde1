// The synthetic game disc: what the whole-game tests boot in place of the player's disc.
// An ISO 9660 image (xorriso), the same sectors as a cue sheet with a raw 2352-byte Mode 2
// bin, and a CHD chdman makes of that cue, each holding:
//   - SYSTEM.CNF, naming the executable and the kernel's threads, events and stack;
//   - the executable laid out as the game's: its PS-X EXE header, the game's load address and
//     text up to the image's end, the bytes being the synthetic game image (game_image.h:
//     filler at every translated routine's range but the vertical-sync wait's poll loop,
//     laid out as its instructions so that its passes are counted as the game's own text lets
//     them be, as on the player's disc) with the data tables the game's code reads
//     at their addresses (the scene and mode handler tables, the file table, the module
//     tables, the CD part handlers, the sound and movie tables, the stage select's cursor
//     tables, the attract demos' requests, music and modules);
//   - the files the game loads by number through its file table: the movies, the sound
//     start-up's two files, the title's music, the title's, the between-stages screen's, the
//     common and the stage select's requests (a header sector listing typed parts, then the
//     parts), the code modules, the stage's files (its two parts' data files) and the
//     attract demo's request (the stage's first part with the demo's recording).
// The file table's sectors and sizes are the ISO's own: the image is made, the files' first
// sectors read back from its directory, written into the executable's file table and the
// image made again (the same sizes, so the same layout; the builder checks that it is).
//
// Where no description of the game gives a value (pictures, palettes, tunes, the numbers of
// files the game's own data chooses), the builder chooses a plain one of its own; each such
// choice is marked "plain" where it is made. Nothing here comes from the game's own disc.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "runtime/platform/psx_types.h"
#include "tests/translated_game/game_disc_numbers.h"
#include "tests/translated_game/game_image.h"
#include "tests/translated_game/movie_oracle.h"

namespace gametest {

class GameMachine;

// The executable's name (the game's serial in its file-name form) and SYSTEM.CNF.
inline constexpr const char* kGameExeName = "SLUS_871.06";
inline constexpr const char* kGameSystemCnf =
    "BOOT = cdrom:\\SLUS_871.06;1\r\nTCB = 6\r\nEVENT = 16\r\nSTACK = 801FFF00\r\n";


// Module 0's frame routine (the title scene calls it every frame) and its two words.
inline constexpr u32 kTitleModuleFrame = 0x801D8000;

// The logo's sprite, as the attract demo's request lays bank 144's entries (plain): the
// stage's sprite sheet's cell at row 3, column 8 (a border of colour 1 round colour 5), in the
// sprite palette row 0x22, the stage banks' frames (one 16 x 16 piece centred on the sprite).
inline constexpr u16 kLogoSpriteSlot = 0x0600 + 0x30 + 8;
inline constexpr u8 kLogoSpritePalette = 0x22;
inline constexpr u32 kLogoSpriteBorder = 1, kLogoSpriteInside = 5;

// Frame n of movie `movie` as the disc's stream carries it (the tests' own encoder), and the
// frames each movie runs over: the start-up movie (file 2) from 2 to 113, the listed ones from 1 to 5.
movie::EncodedFrame game_movie_frame(u32 movie, u32 n);
inline constexpr u32 kStartupMovieFirstFrame = 2, kStartupMovieEndFrame = 113, kListedMovieFrames = 5;
inline constexpr u16 kGameMovieWidth = 32, kGameMovieHeight = 32;

// A file of the disc: its number in the file table (none for SYSTEM.CNF and the
// executable), its path on the disc and its bytes.
struct GameDiscFile {
    u32 number;
    std::string path;
    std::string bytes;
};
inline constexpr u32 kNotInTable = 0xFFFFFFFF;

// The files the game loads, by number (SYSTEM.CNF and the executable are not among them).
std::vector<GameDiscFile> game_disc_files();

// Where the ISO put a file: its first sector and its size.
struct Placed {
    u32 sector = 0, size = 0;
    bool operator==(const Placed&) const = default;
};
using Placement = std::map<u32, Placed>;  // by file number

// The game image of the disc: GameImage::standard() with the game's tables laid out, the
// file table's entries from `placed` (entries of files not placed stay 0).
GameImage game_disc_image(const Placement& placed);

// The save file's name, title and icon in the game's data (plain: the names and bytes of the
// builder's own), which the card screens write into the file they save.
inline constexpr const char* kGameSaveFileName = "BESLUS-0000SV";
std::string game_save_title();  // 18 bytes
std::string game_save_icon();   // the palette and three frames

// The image an executable carries: its text from the load address on, as the boot loads it.
GameImage game_image_of_exe(const std::string& exe);
// The image of the executable a disc image (ISO, cue sheet or CHD) carries, read through the
// program's disc reader; throws std::runtime_error when it cannot be read.
GameImage game_image_of_disc(const std::filesystem::path& image);

struct GameDisc {
    std::filesystem::path iso, cue, bin, chd;
};
// The disc's three images written into `dir` (made if missing); throws std::runtime_error
// with the reason when a tool fails or the second image's layout differs from the first's.
GameDisc build_game_disc(const std::filesystem::path& dir);
// The paths build_game_disc writes in `dir`.
GameDisc game_disc_paths(const std::filesystem::path& dir);

// The disc booted on `g` (GameMachine's disc form) as a player's console boots the game: the
// kernel's caller inspection, which hashes the code behind the game's request for a kernel
// table and knows the game's own sequences, finds the synthetic text's filler there instead;
// the kernel word that lets an unknown caller go on is set once the executable is entered
// (the boot having laid the kernel's RAM out), and the start goes on as with the game's code.
void let_unknown_callers_pass(GameMachine& g);

// The executable as the disc carries it (header and text) for a placement.
std::string game_exe(const Placement& placed);

} // namespace gametest
