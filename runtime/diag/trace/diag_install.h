// Start-up wiring of the diagnostics.
#pragma once

// Fills the diagnostics' entries of the hooks records below (the machine's, the run
// layer's, the GPU's, the CD-ROM's and the serial port's) with the real
// recorders: the frontend calls it where it installs the crash handlers, before the machine
// runs; a test calls it when it wants the real recorders rather than its own doubles.
void diag_install_machine_hooks();
