// The file numbers of the synthetic game disc: the entries of the game's file table its files
// fill. The disc builder (game_disc.h) and the stage it carries (stage_content.h) both name
// their files by these, so that the tables the game's code reads them from (the stage start's
// request tables, the code modules' file table) and the file table agree.
#pragma once

#include "runtime/platform/psx_types.h"

namespace gametest::disc_file {

// The request numbers the game's code itself starts (the movies, the sound start-up, the
// resource load, the title, the between-stages screen, the data read before every stage's first part, the
// stage select).
inline constexpr u32 kStartupMovie = 2;    // the root task's movie: movie 2 is file 2
inline constexpr u32 kSceneMovie = 3;      // front-end scene 0's movie
inline constexpr u32 kNewGameMovie = 4;    // the new game's movie
inline constexpr u32 kLaterMovie = 5;
inline constexpr u32 kSoundSecond = 23;    // the sound start-up's two files, in the order loaded
inline constexpr u32 kSoundFirst = 93;
inline constexpr u32 kResource = 103;
inline constexpr u32 kTitle = 106;
inline constexpr u32 kMenu = 107;          // the between-stages screen's data
inline constexpr u32 kCommon = 113;
inline constexpr u32 kSelect = 114;
// The game's code reads these from the game's data tables (the music pieces' files, the
// stages' requests, the modules' files): plain choices, written into the tables that name them.
inline constexpr u32 kTitleMusic = 44;     // every music piece plays the one tune, file 44
inline constexpr u32 kTitleMusicPiece = 16;
inline constexpr u32 kStageBase = 60;      // stage s's data (its first part) is file 60 + s
inline constexpr u32 kDemo = 70;           // every attract demo plays the one recording, file 70
inline constexpr u32 kStageSecondBase = 80;  // stage s's second part's is file 80 + s
inline constexpr u32 kModuleBase = 120;    // code module m is file 120 + m
inline constexpr u32 kCount = 139;         // the file table's entries, up to the part handlers

} // namespace gametest::disc_file
