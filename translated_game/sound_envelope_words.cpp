// A tone's volume envelope between the two 16-bit words the SPU's voice envelope registers
// take and nine separate fields, for the tone attribute setter. The unpacked mode fields hold
// the masked bits themselves; the pack counts any non-zero mode as set, never writes bit 5
// (the release mode) or bit 13 of the high word, and keeps each field's low bits only.
#include "runtime/kit/translated_kit.h"
#include "translated_game/sound_addresses.h"

using namespace kit;
using namespace game;

// Unpack: a0 the low word, a1 the high word, a2 the `envelope_params`; nine halfword stores
// in the order below.
GAME_ROUTINE(kEnvelopeUnpack, 23)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE16(r[A2] + kEpAttackMode, r[A0] & 0x8000);
        RUN(1);
        STORE16(r[A2] + kEpSustainMode, r[A1] & 0x8000);
        RUN(1);
        STORE16(r[A2] + kEpSustainDirection, r[A1] & 0x4000);
        RUN(1);
        STORE16(r[A2] + kEpReleaseMode, r[A1] & 0x20);
        RUN(2);
        STORE16(r[A2] + kEpAttackRate, ((r[A0] & 0xFFFF) >> 8) & 0x7F);
        RUN(2);
        STORE16(r[A2] + kEpDecayRate, ((r[A0] & 0xFFFF) >> 4) & 0xF);
        RUN(1);
        STORE16(r[A2] + kEpSustainLevel, r[A0] & 0xF);
        RUN(2);
        STORE16(r[A2] + kEpSustainRate, (r[A1] >> 6) & 0x7F);
        RUN(3);
        STORE16(r[A2] + kEpReleaseRate, r[A1] & 0x1F);
        RETURN();
    ROUTINE_END
}

// Pack: a0 the `envelope_params`, a1 and a2 where the low and the high word go.
GAME_ROUTINE(kEnvelopePack, 35)
{
    ROUTINE_BEGIN
        r[T0] = LOAD16S(r[A0] + kEpSustainMode);
        r[T1] = LOAD16S(r[A0] + kEpSustainDirection);
        r[T2] = LOAD16S(r[A0] + kEpAttackMode);
        RUN(6);
        r[V1] = (r[T0] != 0 ? 0x8000u : 0) | (r[T1] != 0 ? 0x4000u : 0);
        r[T3] = LOAD16U(r[A0] + kEpAttackRate);
        r[T4] = LOAD16U(r[A0] + kEpDecayRate);
        r[T5] = LOAD16U(r[A0] + kEpSustainLevel);
        RUN(13);
        r[V0] = (r[T2] != 0 ? 0x8000u : 0) | ((r[T3] & 0x7F) << 8) | ((r[T4] & 0xF) << 4) | (r[T5] & 0xF);
        STORE16(r[A1], r[V0]);
        r[T3] = LOAD16U(r[A0] + kEpSustainRate);
        r[T4] = LOAD16U(r[A0] + kEpReleaseRate);
        RUN(5);
        STORE16(r[A2], r[V1] | ((r[T3] & 0x7F) << 6) | (r[T4] & 0x1F));
        RUN(1);
        RETURN();
    ROUTINE_END
}
