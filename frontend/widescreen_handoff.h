// The game configuration's widescreen members handed to the engine at start-up.
#pragma once

namespace DUREzavorV4 {
struct GameConfig;
}

// Passes every widescreen member of game.toml to the engine once, in the engine's fixed
// order (later setters may depend on what earlier ones switched on). The anchor address,
// the HUD-sprite switch and native-wide stay with the frontend, which passes them with
// every gpu_ws_configure call.
void widescreen_hand_off(const DUREzavorV4::GameConfig& config);
