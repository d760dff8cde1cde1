/*
 * Holds one process-wide volume percentage, clamped when stored.
 */
#include "runtime/sound_host/host_volume.h"

#include <algorithm>

namespace {
int s_volume = 100;
}

int host_volume_get()
{
    return s_volume;
}

void host_volume_set(int volume)
{
    s_volume = std::clamp(volume, 0, 100);
}
