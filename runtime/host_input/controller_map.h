// Controller maps: which host game-controller sources press each of the pad's 24 slots
// (16 buttons and the four directions of each stick), the input.ini file that configures
// them, and the conversion of a controller's state into the pad's button word and stick
// bytes. One default map serves every controller; a [mapping.<guid>] section gives one
// device a map of its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/host_input/player_input.h"
#include "runtime/platform/psx_types.h"

struct _SDL_GameController;

// A host source: a controller button, or an axis pushed past the threshold.
enum : i32 {
    SOURCE_BUTTON = 1,
    SOURCE_AXIS_POSITIVE = 2, // axis above +threshold
    SOURCE_AXIS_NEGATIVE = 3, // axis below -threshold
};

struct PsxSourceItem {
    i32 kind; // SOURCE_*
    i32 code; // SDL game-controller button or axis number
    bool operator==(const PsxSourceItem&) const = default;
};

// One pad slot of a controller map.
struct PsxButtonMap {
    u16 mask;                     // pad bit the slot presses; 0 for stick directions
    const char* name;                  // slot name, the key in input.ini
    std::vector<PsxSourceItem> sources;
    u16 digital_alt_mask;         // d-pad bit a left-stick direction presses on a digital pad
};

constexpr int CONTROLLER_MAP_SLOTS = 24;
using ControllerMap = std::array<PsxButtonMap, CONTROLLER_MAP_SLOTS>;

// Slot indices of the stick directions (the buttons come first, in input.ini order).
enum : int {
    SLOT_LS_UP = 16,
    SLOT_LS_DOWN = 17,
    SLOT_LS_LEFT = 18,
    SLOT_LS_RIGHT = 19,
    SLOT_RS_UP = 20,
    SLOT_RS_DOWN = 21,
    SLOT_RS_LEFT = 22,
    SLOT_RS_RIGHT = 23,
};

// Axis threshold and stick dead zone for players without one of their own (input.ini
// sets it while loading; the frontend's own setting then wins), and the smallest stick
// deflection sent once the dead zone is passed (from the game configuration).
extern i32 controller_deadzone;
extern i32 controller_anti_deadzone;

// (Re)builds every map from input.ini beside the executable (writing the default file
// when there is none), then loads the keyboard binds from keybinds.ini beside it.
void load_input_config(const char* program_path);

// A source list ("a, rightshoulder", "lefty-", "none") as items; unknown names are skipped.
std::vector<PsxSourceItem> parse_source_list(std::string_view text);

// Replaces the default map's sources of one slot (unknown slot names change nothing).
void apply_sources_to_map(const char* slot_name, std::string_view source_text);

// The map for a player's controller: its device's own map when input.ini has one, else
// the default map. Points at CONTROLLER_MAP_SLOTS entries, valid until the next load.
const PsxButtonMap* controller_map_for(const PlayerInput& player);
const PsxButtonMap* controller_map_for_guid(std::string_view guid);

// Active-low pad word from a controller's state (0xFFFF for no controller). In analog
// mode the sticks only feed the stick bytes; in digital mode the left stick presses the
// d-pad. A dead zone of 0 or less means controller_deadzone.
u16 controller_pad_buttons(const PsxButtonMap* map, _SDL_GameController* controller, int analog,
                                i32 deadzone);

// Left x, left y, right x, right y of the player's controller (centred without one).
void pad_sticks_for(const PlayerInput& player, u8 out[4]);

// Where load_input_config looks for input.ini.
std::string input_ini_path(const char* program_path);
