// What the special record's bodies share beside the thrown objects' record-in-s0 forms
// (thrown_object_steps.h): the move to the leave state.
#pragma once

#include "translated_game/guest_frames.h"
#include "translated_game/special_record_addresses.h"
#include "translated_game/thrown_object_steps.h"

// State 6 from the next frame on, its step, flag and contact bytes cleared (four stores; the
// 6 is loaded before).
#define SPECIAL_TO_LEAVE()                                                                                     \
    STORE8(r[S0] + kObjState, kSpecialLeaveState);                                                             \
    STORE8(r[S0] + kObjSubState, 0);                                                                           \
    STORE8(r[S0] + kObjByte3, 0);                                                                              \
    STORE8(r[S0] + kObjByte4, 0)
