// The host output volume, 0-100, that the audio pump applies to every delivered frame.
// The volume hotkeys change it through host_volume_adjust (runtime/host_input/host_osd.h), the
// frontend sets the saved value at start-up and reads it back when it saves settings.
// Guest thread only.
#pragma once

// Starts at 100.
int host_volume_get();
// Stores the value clamped to 0-100.
void host_volume_set(int volume);
