// The CD drive engine's CD-audio volume write: the four bytes of a volume record (left to
// left, left to right, right to right, right to left) to the controller's staging registers
// at indices 2 and 3, then applied with bit 5 of the index-3 request register. Each register
// address is loaded from its pointer word just before its store; the index stays at 3.
#include "runtime/kit/translated_kit.h"
#include "translated_game/cd_addresses.h"
#include "translated_game/cd_engine.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kApplyVolumes = 0x20;

} // namespace

// Record byte i to a staging register (four instructions).
#define RECORD_TO(i, ptr)                                                                                  \
    r[V0] = LOAD8U(r[A0] + (i));                                                                           \
    RUN(1);                                                                                                \
    CD_WRITE(ptr, r[V0])

// One block of 34 instructions; a0 the record (any byte address), v0 = 0.
GAME_ROUTINE(kCdVolumeWrite, 34)
{
    ROUTINE_BEGIN
        RUN(2);
        CD_WRITE(kCdRegPtr0, 2);
        RECORD_TO(0, kCdRegPtr2);
        RECORD_TO(1, kCdRegPtr3);
        RUN(2);
        CD_WRITE(kCdRegPtr0, 3);
        RECORD_TO(2, kCdRegPtr1);
        RECORD_TO(3, kCdRegPtr2);
        RUN(2);
        CD_WRITE(kCdRegPtr3, kApplyVolumes);
        RUN(6);
        r[V0] = 0;  // in the return's delay slot
        RETURN();
    ROUTINE_END
}
