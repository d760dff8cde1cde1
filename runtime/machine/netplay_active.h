// Whether a netplay session runs. The frontend's netplay layer answers it; the machine core,
// the GPU and host input all ask, through this one declaration.
#pragma once

#include "runtime/platform/psx_types.h"

i32 psx_netplay_active();
