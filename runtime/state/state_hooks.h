// Machine state as an owner of the hooks records of the libraries below it.
#pragma once

// Fills machine state's entries of its callers' hooks records with machine state's own
// functions: the self-check switch the machine asks (g_machine_hooks), the requests the
// interrupt check polls (g_core_hooks), the two overlays the GPU's presenter and host
// input's display draw (g_gpu_host_hooks, g_host_osd_overlays) and the pad samples the
// self-check records (g_host_input_hooks). The frontend calls it at start-up; a test that
// wants the real machine state behind the hooks calls it too. What the frontend itself
// calls in machine state it calls by name or through state_entries.h.
void state_install_machine_hooks();
