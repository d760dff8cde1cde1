// Guest addresses of the routines the game's sequence runners share: the front sequence's
// message printing and message wait, its effect placement, the id list's search, the
// effect pool's update through the effect routine table, and the tile layers' reset and
// sideways scrolling. The single place for these: the routines, their rows and their tests
// read them from here.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"

namespace game {

#define GAME_ENTRY_kSeqMessagePrint GAME_AT(8011EDB0)
inline constexpr u32 kSeqMessagePrint = GAME_ENTRY(kSeqMessagePrint);  // `seq_message_print`: a0 message
#define GAME_ENTRY_kSeqAwaitMessage GAME_AT(8011EE14)
inline constexpr u32 kSeqAwaitMessage = GAME_ENTRY(kSeqAwaitMessage);  // `seq_await_message`: a0 record, a1 state
#define GAME_ENTRY_kSeqFxSpawn GAME_AT(8011EE24)
inline constexpr u32 kSeqFxSpawn = GAME_ENTRY(kSeqFxSpawn);            // `seq_fx_spawn`: a0 variant, a1 parameter, a2 x, a3 y
#define GAME_ENTRY_kIdListFind GAME_AT(8011EED8)
inline constexpr u32 kIdListFind = GAME_ENTRY(kIdListFind);            // `id_list_find`: a0 id
// `fx_update_all` is kFxUpdateAll (game_mode_addresses.h).
#define GAME_ENTRY_kTileLayerReset GAME_AT(8011EFE0)
inline constexpr u32 kTileLayerReset = GAME_ENTRY(kTileLayerReset);    // `tile_layer_reset`: a0 layer, a1 parameter
#define GAME_ENTRY_kLayersAutoScroll GAME_AT(8011F024)
inline constexpr u32 kLayersAutoScroll = GAME_ENTRY(kLayersAutoScroll);  // `layers_auto_scroll`

// `front_seq_record`: the state, the cursor, the message layout byte and the return state.
inline constexpr u32 kFrontSeqRecord = 0x801D2850;
inline constexpr u32 kSeqState = 0, kSeqCursor = 4, kSeqMessageLayout = 10, kSeqReturnState = 12;
inline constexpr u8 kSeqMessageWait = 2;  // the message-wait state
inline constexpr u32 kSeqLowMessages = 6;  // messages below this take layout 2, the rest 3
inline constexpr u8 kSeqLayoutLow = 2, kSeqLayoutHigh = 3;
// `message_print`'s window values for the front sequence's messages.
inline constexpr u32 kSeqMessageColour = 12, kSeqMessageX = 24, kSeqMessageY = 61;

// The effects the front sequence places: kind 41, the cursor byte watched by variants 0 and 1.
inline constexpr u8 kSeqFxKind = 41;
inline constexpr u32 kSeqFxWatchingVariants = 2;

// `id_list`: eight entries of id + 1 from `progress_record` + 2, 0 an empty entry.
inline constexpr u32 kIdList = 0x8016D2F2;
inline constexpr u32 kIdListEntries = 8;
inline constexpr u32 kIdListHasIt = 0xFFFFFFFF;

// `fx_update_index`, the effect pool update's loop index kept in memory, is kFxUpdateIndex
// (thrown_object_addresses.h).

// The sideways scroll of layers 1 and 2.
inline constexpr i32 kLayer1XWrap = 1536, kLayer2XWrap = 2560;
inline constexpr u16 kLayerXRestart = 256;
inline constexpr u16 kLayerStepToggle = 3;

} // namespace game
