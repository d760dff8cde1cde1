// Machine state as an owner of the machine's hooks record.
#pragma once

// Fills the machine-state entries of g_machine_hooks with machine state's own functions:
// the requests the interrupt check polls, the slots and the save-state menu, the rewind
// browser, the self-check and the two overlays. The frontend calls it at start-up; a test
// that wants the real machine state behind the hooks calls it too.
void state_install_machine_hooks();
