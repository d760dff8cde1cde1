// The plugins the program carries for itself: "psx.fast-loading" and "psx.cd-speed",
// "psx.pgxp" and "psx.bezel". Each is an activation function only; each unit registers
// its plugins during static initialisation through the registration functions below.
#pragma once

namespace DUREzavorV4 {

void builtin_cd_speed_activate();
void builtin_fast_loading_activate();
void builtin_pgxp_activate();
void builtin_bezel_activate();

// Register "psx.fast-loading" then "psx.cd-speed"; "psx.pgxp"; "psx.bezel".
void psx_register_builtin_speed_plugins();
void psx_register_builtin_pgxp_plugin();
void psx_register_builtin_bezel_plugin();

} // namespace DUREzavorV4
