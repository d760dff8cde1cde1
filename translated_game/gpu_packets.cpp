// Packets and ordering tables: a packet linked behind an entry (or a chain of packets), a
// packet's link set, ended, followed and tested, the semi-transparency and raw-texture bits
// of its command code, the header setters of every primitive kind, the move packet's set-up,
// and the two clears of an ordering table, forward by the CPU and in reverse by the driver's
// DMA operation. Only the low 24 bits of an address are ever stored in a tag.
//
// The library's routines lie back to back, each range running to the next routine's entry;
// where a description's steps account for fewer instructions than that, the rest are charged
// with the routine's set-up and exit.
#include "runtime/core/translated_kit.h"
#include "translated_game/gpu_steps.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kTerminatorLink = kOtTerminator & kPacketLinkMask;

constexpr u32 joined(u32 length_of, u32 link_of)
{
    return (length_of & kPacketLengthMask) | (link_of & kPacketLinkMask);
}

} // namespace

// v0 = the address of the packet p's tag leads to (bit 31 set).
GAME_ROUTINE(kGpuNextPacket, 7)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(r[A0]);
        RUN(6);
        r[V0] = (r[V0] & kPacketLinkMask) | 0x80000000;
        RETURN();
    ROUTINE_END
}

// v0 = 1 when p ends its chain, else 0.
GAME_ROUTINE(kGpuIsEndPacket, 7)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(r[A0]);
        RUN(6);
        r[V0] = (r[V0] & kPacketLinkMask) == kPacketEndMarker ? 1 : 0;
        RETURN();
    ROUTINE_END
}

// q (or the chain whose last packet is `last`) takes over p's link, then p links to the
// first packet; both length bytes stay. v0 = p's new tag.
#define LINK_ROUTINE(entry, last, first)                                                                   \
    GAME_ROUTINE(entry, 15)                                                                                \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            RUN(3);                                                                                        \
            r[V0] = LOAD32(r[last]);                                                                       \
            r[V1] = LOAD32(r[A0]);                                                                         \
            RUN(3);                                                                                        \
            r[V0] = joined(r[V0], r[V1]);                                                                  \
            STORE32(r[last], r[V0]);                                                                       \
            r[V0] = LOAD32(r[A0]);                                                                         \
            RUN(4);                                                                                        \
            r[V0] = joined(r[V0], r[first]);                                                               \
            STORE32(r[A0], r[V0]);                                                                         \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }
LINK_ROUTINE(kGpuLinkPacket, A1, A1)
LINK_ROUTINE(kGpuLinkChain, A2, A1)

// p's link = a1's low 24 bits.
GAME_ROUTINE(kGpuSetLink, 9)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(r[A0]);
        RUN(7);
        r[V0] = joined(r[V0], r[A1]);
        STORE32(r[A0], r[V0]);
        RETURN();
    ROUTINE_END
}

// p ends its chain.
GAME_ROUTINE(kGpuEndPacket, 6)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(r[A0]);
        RUN(4);
        r[V0] |= kPacketEndMarker;
        STORE32(r[A0], r[V0]);
        RETURN();
    ROUTINE_END
}

// A bit of the command code set (a1 non-zero) or cleared; v0 = the new code.
#define CODE_BIT_ROUTINE(entry, set_path, clear_path, store, bit)                                          \
    GAME_ROUTINE(entry, 10, not_taken(set_path), label(clear_path), label(store))                          \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            r[V0] = LOAD8U(r[A0] + kPacketCode);                                                           \
            RUN(2);                                                                                        \
            GOTO_IF(r[A1] == 0, clear_path);                                                               \
        NOT_TAKEN(set_path)                                                                                \
            RUN(3);                                                                                        \
            r[V0] |= bit;                                                                                  \
            GOTO(store);                                                                                   \
        LABEL(clear_path)                                                                                  \
            RUN(1);                                                                                        \
            r[V0] &= 0xFF & ~(bit);                                                                        \
        LABEL(store)                                                                                       \
            STORE8(r[A0] + kPacketCode, r[V0]);                                                            \
            RUN(2);                                                                                        \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }
CODE_BIT_ROUTINE(kGpuSetSemiTransparent, 0x800D31FC, 0x800D3208, 0x800D320C, kCodeSemiTransparent)
CODE_BIT_ROUTINE(kGpuSetRawTexture, 0x800D3224, 0x800D3230, 0x800D3234, kCodeRawTexture)

// A header setter: the length byte, then the command code; v0 = the code.
#define HEADER_SETTER(entry, length, code)                                                                 \
    GAME_ROUTINE(entry, 5)                                                                                 \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            RUN(1);                                                                                        \
            STORE8(r[A0] + kPacketLength, length);                                                         \
            RUN(2);                                                                                        \
            r[V0] = code;                                                                                  \
            STORE8(r[A0] + kPacketCode, r[V0]);                                                            \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }
// A polyline's setter: also the terminator in its last word.
#define POLYLINE_SETTER(entry, length, code)                                                               \
    GAME_ROUTINE(entry, 8)                                                                                 \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            RUN(1);                                                                                        \
            STORE8(r[A0] + kPacketLength, length);                                                         \
            RUN(1);                                                                                        \
            r[V0] = code;                                                                                  \
            STORE8(r[A0] + kPacketCode, r[V0]);                                                            \
            RUN(3);                                                                                        \
            r[V1] = kPolylineTerminator;                                                                   \
            STORE32(r[A0] + 4 * (length), r[V1]);                                                          \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }

GPU_HEADER_SETTERS(HEADER_SETTER, POLYLINE_SETTER)

// The move packet's fixed words: length 5, the cache flush's code (its parameter bytes
// kept), the VRAM copy command; v0 = that command.
GAME_ROUTINE(kGpuSetMovePacket, 7)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE8(r[A0] + kPacketLength, 5);
        RUN(1);
        STORE8(r[A0] + kPacketCode, 0x01);
        RUN(2);
        r[V0] = 0x80000000;
        STORE32(r[A0] + 8, r[V0]);
        RETURN();
    ROUTINE_END
}

// Forward clear: a0 table, a1 entries n. Entry i links to entry i + 1 with length 0, the
// last to `ot_terminator`; v0 = the last entry. A table of no entries is left alone (the
// count would otherwise run down from -1 over all of RAM) and v0 = the table.
GAME_ROUTINE(kGpuClearTable, 46, not_taken(0x800D403C), 0x800D405C, not_taken(0x800D4068), label(0x800D4070),
             label(0x800D40A4), label(0x800D40B0))
{
    ROUTINE_BEGIN
        GPU_FRAME(32, 16, 2);
        RUN(2);
        r[S0] = r[A0];
        r[S1] = r[A1];
        GPU_TRACE_TEST(0x800D405C);
    NOT_TAKEN(0x800D403C)
        RUN(2);
        r[A1] = r[S0];
        r[A2] = r[S1];
        GPU_TRACE_CALL(kGpuClearTableTrace, 0x800D405C);
    RESUME(0x800D405C)
        RUN(3);
        r[T0] = r[S0];
        r[T1] = r[S1] - 1;
        GOTO_IF(r[S1] == 0, 0x800D40B0);
    NOT_TAKEN(0x800D4068)
        RUN(2);
        GOTO_IF(r[T1] == 0, 0x800D40A4);
    LABEL(0x800D4070)
        RUN(1);
        r[T1] -= 1;
        STORE8(r[T0] + kPacketLength, 0);
        r[V0] = LOAD32(r[T0]);
        RUN(7);
        r[V0] = joined(r[V0], r[T0] + 4);
        STORE32(r[T0], r[V0]);
        RUN(2);
        r[T0] += 4;
        GOTO_IF(r[T1] != 0, 0x800D4070);
    LABEL(0x800D40A4)
        RUN(2);
        STORE32(r[T0], kTerminatorLink);
    LABEL(0x800D40B0)
        RUN(1);
        r[V0] = r[T0];
        GPU_FRAME_RETURN(32, 16, 2);
    ROUTINE_END
}

// Reverse clear: a0 table, a1 entries n. The driver's ordering-table operation (slot +44)
// writes every entry as a link to the one below it, then entry 0 links to `ot_terminator`;
// v0 = the table. A table of no entries is left alone (the DMA channel would take a count
// of 0 as 65536 entries below the table).
GAME_ROUTINE(kGpuClearTableReverse, 38, not_taken(0x800D40F4), 0x800D4114, not_taken(0x800D4120), 0x800D413C,
             label(0x800D4148))
{
    ROUTINE_BEGIN
        GPU_FRAME(32, 16, 2);
        RUN(2);
        r[S0] = r[A0];
        r[S1] = r[A1];
        GPU_TRACE_TEST(0x800D4114);
    NOT_TAKEN(0x800D40F4)
        RUN(2);
        r[A1] = r[S0];
        r[A2] = r[S1];
        GPU_TRACE_CALL(kGpuClearTableReverseTrace, 0x800D4114);
    RESUME(0x800D4114)
        RUN(3);
        GOTO_IF(r[S1] == 0, 0x800D4148);
    NOT_TAKEN(0x800D4120)
        RUN(1);
        r[V0] = GPU_SLOT(kSlotOtClear);
        RUN(4);
        r[A0] = r[S0];
        r[A1] = r[S1];
        CALL(r[V0], 0x800D413C);
    RESUME(0x800D413C)
        RUN(2);
        STORE32(r[S0], kTerminatorLink);
    LABEL(0x800D4148)
        RUN(1);
        r[V0] = r[S0];
        GPU_FRAME_RETURN(32, 16, 2);
    ROUTINE_END
}
