// Guest addresses of the scene task and its scene-state routines: the state bytes and the two
// handler tables of the game's data they index, the scene bytes and words every start clears,
// and the loaded module's entry word the frame calls. The single place for these: the
// routines, their rows and their tests read them from here.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/game_main_addresses.h"  // `scene_task`'s entry, which the root task chains to
#include "translated_game/renderer_addresses.h"   // `obj_draw_all`, which the frame calls
#include "translated_game/tile_map_addresses.h"   // `tile_layers_draw`, which the frame calls

namespace game {

inline constexpr u32 kSceneTaskAfterHandler = 0x800FEAE4;
inline constexpr u32 kSceneTaskAfterSleep = 0x800FEAF0;
#define GAME_ENTRY_kSceneMovieStep GAME_AT(800FEB10)
inline constexpr u32 kSceneMovieStep = GAME_ENTRY(kSceneMovieStep);  // `scene_movie_step`
inline constexpr u32 kSceneMovieAfterPlay = 0x800FEB24;
#define GAME_ENTRY_kSceneFrame GAME_AT(800FEB44)
inline constexpr u32 kSceneFrame = GAME_ENTRY(kSceneFrame);          // `scene_frame`
inline constexpr u32 kSceneFrameAfterHandler = 0x800FEB70;
inline constexpr u32 kSceneFrameAfterClear = 0x800FEB94;
inline constexpr u32 kSceneFrameAfterModule = 0x800FEBA8;
inline constexpr u32 kSceneFrameAfterObjects = 0x800FEBD0;
inline constexpr u32 kSceneFrameAfterLayers = 0x800FEBD8;

inline constexpr u32 kSceneState = 0x801CF840;          // `scene_state`: signed byte
inline constexpr u32 kSceneSubstate = 0x801CF844;       // `scene_substate`: signed byte
inline constexpr u32 kSceneStateTable = 0x8013791C;     // `scene_state_table`: code addresses
inline constexpr u32 kSceneSubstateTable = 0x80137930;  // `scene_substate_table`: code addresses
inline constexpr u32 kSceneBytes[] = {0x801D284C, 0x801D1848};
inline constexpr u32 kSceneWords[] = {0x801B2944, 0x801B2940, 0x801B293C, 0x801B2938};  // in the order cleared
// `module_entry` (kModuleEntry), the loaded module's routine, is the code-module loader's (cd_request_addresses.h).
inline constexpr u32 kPaletteDirty = 0x8016CA90;        // `palette_dirty`: byte
inline constexpr u32 kSceneMovie = 3;
inline constexpr i32 kCameraXWrap = 1280, kCameraXBack = 1024;

} // namespace game
