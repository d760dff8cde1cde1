// The movie-decoder library: the MDEC reset with or without the upload of its quantisation
// and scale tables, a run-level buffer sent by DMA channel 0, decoded pixels received by DMA
// channel 1, bounded waits on either side whose time-out prints the DMA and decoder state
// and resets the decoder, the tables copied out and in, and the channels' completion
// callbacks registered with the interrupt-callback manager. Every device register is
// reached through its slot in the game's table of register addresses, loaded again for
// every access.
#include "runtime/kit/translated_kit.h"
#include "translated_game/interrupt_addresses.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/movie_decoder_addresses.h"
#include "translated_game/one_call_routine.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kMdecReset = 0x80000000;
constexpr u32 kMdecDmaEnables = 0x60000000;
constexpr u32 kMdecBusy = 0x20000000;
constexpr u32 kDpcrMdecChannels = 0x88;
constexpr u32 kDmaToDevice = 0x01000201;
constexpr u32 kDmaFromDevice = 0x01000200;

constexpr u32 block_control(u32 words)
{
    return ((words >> 5) << 16) | 0x20;
}

constexpr u32 bit(u32 value, u32 n)
{
    return (value >> n) & 1;
}

} // namespace

// A register through its slot: the slot's word, then the register (two instructions).
#define IO_WRITE(slot, value)                                                                              \
    r[V1] = LOAD32(slot);                                                                                  \
    STORE32(r[V1], value)
#define IO_READ(slot) (r[V1] = LOAD32(slot), LOAD32(r[V1]))

// A channel's completion callback through the manager: a0 callback; v0 the one before.
#define CALLBACK_SETTER(entry, resume, channel)                                                            \
    ONE_CALL_ROUTINE(entry, 9, resume, kSetDmaCallback, 3, r[A1] = r[A0]; r[A0] = channel, 3, )

// Reset entry: mode 0 installs the callback manager first; then the decoder reset.
GAME_ROUTINE(kMovieReset, 14, 0x800D7910, 0x800D7918, 0x800D7920)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(2);
        r[S0] = r[A0];  // in the branch's delay slot
        GOTO_IF(r[A0] != kMovieResetFull, 0x800D7918);
    RESUME(0x800D7910)
        RUN(2);
        r[A0] = 0;
        CALL(kInstallCallbackManager, 0x800D7918);
    RESUME(0x800D7918)
        RUN(2);
        r[A0] = r[S0];
        CALL(kMovieDecoderReset, 0x800D7920);
    RESUME(0x800D7920)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// A copy loop: the word at t0 to t1, both advanced, t2 counted down to -1.
#define COPY_WORDS(head)                                                                                   \
    r[T3] = LOAD32(r[T0]);                                                                                 \
    RUN(1);                                                                                                \
    STORE32(r[T1], r[T3]);                                                                                 \
    RUN(3);                                                                                                \
    r[T0] += 4;                                                                                            \
    r[T1] += 4;                                                                                            \
    r[T2] -= 1;                                                                                            \
    GOTO_IF(r[T2] != 0xFFFFFFFF, head)

// A span's set-up (its table in `pointer`, the count) and its copy loop.
#define COPY_SPAN(setup, pointer, table, words, loop)                                                      \
    RESUME(setup)                                                                                          \
        RUN(5);                                                                                            \
        r[pointer] = table;                                                                                \
        r[T2] = (words) - 1;                                                                               \
    RESUME(loop)                                                                                           \
        COPY_WORDS(loop);

// Both table packets to the decoder, one call each: the quantisation tables, then (from
// `between`) the scale table; on at `after`.
#define SEND_BOTH_PACKETS(run, between, after)                                                             \
        RUN(run);                                                                                          \
        r[A0] = kMdecQuantPacket;                                                                          \
        r[A1] = kMdecPacketDataWords;                                                                      \
        CALL(kMovieSendPacket, between);                                                                   \
    RESUME(between)                                                                                        \
        RUN(4);                                                                                            \
        r[A0] = kMdecScalePacket;                                                                          \
        r[A1] = kMdecPacketDataWords;                                                                      \
        CALL(kMovieSendPacket, after);

// Both quantisation tables and the scale table (256 bytes) to a0; v0 = a0.
GAME_ROUTINE(kMovieCopyTables, 35, 0x800D7948, 0x800D7960, 0x800D7974, 0x800D798C, 0x800D79A0, 0x800D79B8)
{
    ROUTINE_BEGIN
        RUN(5);
        r[V0] = r[A0];
        r[T0] = kMdecQuantLuma;
        r[T1] = r[A0];
        r[T2] = 15;
    RESUME(0x800D7948)
        COPY_WORDS(0x800D7948);
    COPY_SPAN(0x800D7960, T0, kMdecQuantChroma, 16, 0x800D7974)
    COPY_SPAN(0x800D798C, T0, kMdecScaleTable, 32, 0x800D79A0)
    RESUME(0x800D79B8)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Two quantisation tables (128 bytes) from a0 into the packet, then both packets sent;
// v0 = a0.
GAME_ROUTINE(kMovieSetQuantTables, 39, 0x800D79E0, 0x800D79F8, 0x800D7A0C, 0x800D7A24, 0x800D7A34, 0x800D7A44)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(5);
        r[S0] = r[A0];
        r[T0] = r[A0];
        r[T1] = kMdecQuantLuma;
        r[T2] = 15;
    RESUME(0x800D79E0)
        COPY_WORDS(0x800D79E0);
    COPY_SPAN(0x800D79F8, T1, kMdecQuantChroma, 16, 0x800D7A0C)
    RESUME(0x800D7A24)
        SEND_BOTH_PACKETS(4, 0x800D7A34, 0x800D7A44)
    RESUME(0x800D7A44)
        RUN(1);
        r[V0] = r[S0];
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// v0 = the run-level buffer's data length in words (its first half-word).
GAME_ROUTINE(kMovieBufferLength, 3)
{
    ROUTINE_BEGIN
        r[V0] = LOAD16U(r[A0]);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Sends the run-level buffer at a0: command bit 27 cleared by mode bit 0 (else set), bit 25
// set by mode bit 1 (else cleared), each a read, change and write of the word.
GAME_ROUTINE(kMovieSend, 31, 0x800D7A78, 0x800D7A8C, 0x800D7A98, 0x800D7AA8, 0x800D7AB4, 0x800D7AC4, 0x800D7AD4)
{
    ROUTINE_BEGIN
        RUN(3);
        r[SP] -= 24;
        r[V0] = r[A1] & 1;
        STORE32(r[SP] + 16, r[RA]);  // in the branch's delay slot
        GOTO_IF(r[V0] == 0, 0x800D7A8C);
    RESUME(0x800D7A78)
        r[V0] = LOAD32(r[A0]);
        RUN(4);
        r[V1] = ~kRlDepthLowBit;
        r[V0] &= r[V1];
        GOTO(0x800D7A98);
    RESUME(0x800D7A8C)
        r[V0] = LOAD32(r[A0]);
        RUN(2);
        r[V0] |= kRlDepthLowBit;
    RESUME(0x800D7A98)
        STORE32(r[A0], r[V0]);
        RUN(3);
        r[V0] = r[A1] & 2;
        GOTO_IF(r[V0] == 0, 0x800D7AB4);
    RESUME(0x800D7AA8)
        r[V0] = LOAD32(r[A0]);
        RUN(2);
        r[V0] |= kRlBit15;
        GOTO(0x800D7AC4);
    RESUME(0x800D7AB4)
        r[V0] = LOAD32(r[A0]);
        RUN(3);
        r[V0] &= ~kRlBit15;
    RESUME(0x800D7AC4)
        STORE32(r[A0], r[V0]);
        RUN(2);
        r[A1] = LOAD16U(r[A0]);  // in the call's delay slot
        CALL(kMovieSendPacket, 0x800D7AD4);
    RESUME(0x800D7AD4)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

FORWARDER(kMovieReceive, 0x800D7AF4, kMovieStartOutput)
FORWARDER(kMovieInputWait, 0x800D7B14, kMovieInputWaitBody)
FORWARDER(kMovieOutputWait, 0x800D7B34, kMovieOutputWaitBody)
CALLBACK_SETTER(kMovieInputCallback, 0x800D7B58, 0)
CALLBACK_SETTER(kMovieOutputCallback, 0x800D7B7C, 1)

// The reset that keeps the decoder's tables: decoder reset, both channels stopped, one
// discarded read of channel 1's control, both DMA requests enabled (16 instructions).
#define RESET_KEEPING_TABLES()                                                                             \
    RUN(2);                                                                                                \
    IO_WRITE(kIoMdecControl, kMdecReset);                                                                  \
    RUN(1);                                                                                                \
    IO_WRITE(kIoDma0Control, 0);                                                                           \
    RUN(1);                                                                                                \
    IO_WRITE(kIoDma1Control, 0);                                                                           \
    r[V0] = IO_READ(kIoDma1Control);                                                                       \
    RUN(2);                                                                                                \
    IO_WRITE(kIoMdecControl, kMdecDmaEnables)

// The decoder reset: mode 0 resets, stops both channels, enables both DMA requests and sends
// both table packets; mode 1 the same without the packets (with one discarded read of
// channel 1's control); any other mode prints its message and touches nothing.
GAME_ROUTINE(kMovieDecoderReset, 63, 0x800D7B9C, 0x800D7BA8, 0x800D7BB0, 0x800D7BFC, 0x800D7C0C, 0x800D7C14, 0x800D7C68,
             0x800D7C78)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(2);
        GOTO_IF(r[A0] == kMovieResetFull, 0x800D7BB0);
    RESUME(0x800D7B9C)
        RUN(3);
        r[V0] = kMovieResetKeepTables;
        GOTO_IF(r[A0] == r[V0], 0x800D7C14);
    RESUME(0x800D7BA8)
        RUN(2);
        GOTO(0x800D7C68);
    RESUME(0x800D7BB0)
        RUN(2);
        IO_WRITE(kIoMdecControl, kMdecReset);
        RUN(2);
        IO_WRITE(kIoDma0Control, 0);
        RUN(2);
        IO_WRITE(kIoDma1Control, 0);
        RUN(2);
        IO_WRITE(kIoMdecControl, kMdecDmaEnables);
        SEND_BOTH_PACKETS(3, 0x800D7BFC, 0x800D7C0C)
    RESUME(0x800D7C0C)
        RUN(2);
        GOTO(0x800D7C78);
    RESUME(0x800D7C14)
        RUN(3);
        RESET_KEEPING_TABLES();
        RUN(2);
        GOTO(0x800D7C78);
    RESUME(0x800D7C68)
        RUN(4);
        r[A0] = kMovieBadModeText;
        CALL(kPrintfStub, 0x800D7C78);
    RESUME(0x800D7C78)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// A frame of 32 bytes with s0 and s1 (the arguments) and ra, and the wait before the
// transfer.
#define TRANSFER_PROLOGUE(wait, resume)                                                                    \
    RUN(1);                                                                                                \
    r[SP] -= 32;                                                                                           \
    STORE32(r[SP] + 16, r[S0]);                                                                            \
    STORE32(r[SP] + 20, r[S1]);                                                                            \
    RUN(3);                                                                                                \
    r[S0] = r[A0];                                                                                         \
    r[S1] = r[A1];                                                                                         \
    STORE32(r[SP] + 24, r[RA]);                                                                            \
    CALL(wait, resume)
#define TRANSFER_EPILOGUE()                                                                                \
    r[RA] = LOAD32(r[SP] + 24);                                                                            \
    r[S1] = LOAD32(r[SP] + 20);                                                                            \
    r[S0] = LOAD32(r[SP] + 16);                                                                            \
    RUN(2);                                                                                                \
    r[SP] += 32;                                                                                           \
    RETURN()
// DPCR |= the enables of channels 0 and 1: read, OR, write (five instructions).
#define ENABLE_MDEC_CHANNELS()                                                                             \
    r[V0] = IO_READ(kIoDmaControl);                                                                        \
    RUN(1);                                                                                                \
    r[V0] |= kDpcrMdecChannels;                                                                            \
    IO_WRITE(kIoDmaControl, r[V0])

// Sends the command word at a0 by the decoder's register and the a1 words after it by DMA
// channel 0 (blocks of 32, the low five bits of the count dropped), after the input wait,
// whose result it does not look at.
GAME_ROUTINE(kMovieSendPacket, 37, 0x800D7CA4)
{
    ROUTINE_BEGIN
        TRANSFER_PROLOGUE(kMovieInputWaitBody, 0x800D7CA4);
    RESUME(0x800D7CA4)
        RUN(5);
        ENABLE_MDEC_CHANNELS();
        RUN(1);
        IO_WRITE(kIoDma0Address, r[S0] + 4);
        RUN(3);
        IO_WRITE(kIoDma0Block, block_control(r[S1]));
        r[V0] = LOAD32(r[S0]);
        IO_WRITE(kIoMdecCommand, r[V0]);
        RUN(2);
        IO_WRITE(kIoDma0Control, kDmaToDevice);
        TRANSFER_EPILOGUE();
    ROUTINE_END
}

// Receives a1 words of pixels at a0 by DMA channel 1, after the output wait (its result not
// looked at): the channel stopped, then programmed and started.
GAME_ROUTINE(kMovieStartOutput, 36, 0x800D7D38)
{
    ROUTINE_BEGIN
        TRANSFER_PROLOGUE(kMovieOutputWaitBody, 0x800D7D38);
    RESUME(0x800D7D38)
        RUN(6);
        ENABLE_MDEC_CHANNELS();
        IO_WRITE(kIoDma1Control, 0);
        IO_WRITE(kIoDma1Address, r[S0]);
        RUN(3);
        IO_WRITE(kIoDma1Block, block_control(r[S1]));
        RUN(2);
        IO_WRITE(kIoDma1Control, kDmaFromDevice);
        TRANSFER_EPILOGUE();
    ROUTINE_END
}

// A wait: the countdown 0x100000 at sp+16; v0 = 0 as soon as a reading of the register is not
// busy; each further pass counts down (stored and loaded again), and when the count reaches
// -1 the time-out report runs with the wait's name and v0 = -1.
#define WAIT_ROUTINE(entry, slot, busy_bit, name, b0, b1, b2, b3, b4, b5)                                 \
    GAME_ROUTINE(entry, 38, b0, b1, b2, b3, b4, b5)                                                        \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            RUN(1);                                                                                        \
            r[SP] -= 32;                                                                                   \
            STORE32(r[SP] + 24, r[RA]);                                                                    \
            RUN(1);                                                                                        \
            r[V0] = kMovieWaitCountdown;                                                                   \
            STORE32(r[SP] + 16, r[V0]);                                                                    \
            r[V0] = IO_READ(slot);                                                                         \
            RUN(5);                                                                                        \
            r[V0] &= busy_bit;                                                                             \
            const bool idle = r[V0] == 0;                                                                  \
            r[V0] = 0; /* in the branch's delay slot */                                                    \
            GOTO_IF(idle, b5);                                                                             \
        RESUME(b0)                                                                                         \
            RUN(1);                                                                                        \
        RESUME(b1)                                                                                         \
            r[V0] = LOAD32(r[SP] + 16);                                                                    \
            RUN(1);                                                                                        \
            r[V0] -= 1;                                                                                    \
            STORE32(r[SP] + 16, r[V0]);                                                                    \
            r[V1] = LOAD32(r[SP] + 16);                                                                    \
            RUN(4);                                                                                        \
            r[V0] = 0xFFFFFFFF;                                                                            \
            GOTO_IF(r[V1] != r[V0], b4);                                                                   \
        RESUME(b2)                                                                                         \
            RUN(4);                                                                                        \
            r[A0] = name;                                                                                  \
            CALL(kMovieTimeOutReport, b3);                                                                 \
        RESUME(b3)                                                                                         \
            RUN(2);                                                                                        \
            r[V0] = 0xFFFFFFFF;                                                                            \
            GOTO(b5);                                                                                      \
        RESUME(b4)                                                                                         \
            r[V0] = IO_READ(slot);                                                                         \
            RUN(6);                                                                                        \
            r[V0] &= busy_bit;                                                                             \
            const bool busy = r[V0] != 0;                                                                  \
            r[V0] = 0; /* in the branch's delay slot */                                                    \
            GOTO_IF(busy, b1);                                                                             \
        RESUME(b5)                                                                                         \
            r[RA] = LOAD32(r[SP] + 24);                                                                    \
            RUN(3);                                                                                        \
            r[SP] += 32;                                                                                   \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }

// The decoder's input side: busy while status bit 29 is set.
WAIT_ROUTINE(kMovieInputWaitBody, kIoMdecControl, kMdecBusy, kMovieInputName, 0x800D7DD8, 0x800D7DDC, 0x800D7DFC, 0x800D7E0C,
             0x800D7E14, 0x800D7E34)
// DMA channel 1: busy while its control's bit 24 is set.
WAIT_ROUTINE(kMovieOutputWaitBody, kIoDma1Control, kDmaBusy, kMovieOutputName, 0x800D7E70, 0x800D7E74, 0x800D7E94, 0x800D7EA4,
             0x800D7EAC, 0x800D7ECC)

// The time-out report (a0 the wait's name): three prints (the name; the busy bits and memory
// addresses of both channels; seven bits of the decoder status, bit 31 inverted), then the
// reset of mode 1; v0 = 0.
GAME_ROUTINE(kMovieTimeOutReport, 76, 0x800D7EF8, 0x800D7F54, 0x800D7FA8)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 40;
        STORE32(r[SP] + 36, r[RA]);
        STORE32(r[SP] + 32, r[S0]);
        RUN(4);
        r[A1] = r[A0];
        r[A0] = kMovieTimeOutFormat;
        CALL(kPrintfStub, 0x800D7EF8);
    RESUME(0x800D7EF8)
        r[S0] = IO_READ(kIoMdecControl);
        r[T0] = IO_READ(kIoDma0Control);
        r[T1] = IO_READ(kIoDma1Control);
        r[T2] = IO_READ(kIoDma1Address);
        r[A3] = IO_READ(kIoDma0Address);
        RUN(4);
        r[A1] = bit(r[T0], 24);
        r[A2] = bit(r[T1], 24);
        STORE32(r[SP] + 16, r[T2]);
        RUN(8);
        r[A0] = kMovieDmaStateFormat;
        CALL(kPrintfStub, 0x800D7F54);
    RESUME(0x800D7F54)
        RUN(13);
        r[A1] = bit(~r[S0], 31);
        r[A2] = bit(r[S0], 30);
        r[A3] = bit(r[S0], 29);
        STORE32(r[SP] + 16, bit(r[S0], 28));
        STORE32(r[SP] + 20, bit(r[S0], 27));
        STORE32(r[SP] + 24, bit(r[S0], 25));
        STORE32(r[SP] + 28, bit(r[S0], 23));
        RUN(4);
        r[A0] = kMovieStatusFormat;
        CALL(kPrintfStub, 0x800D7FA8);
    RESUME(0x800D7FA8)
        RESET_KEEPING_TABLES();
        RUN(4);
        r[V0] = 0;
        r[RA] = LOAD32(r[SP] + 36);
        r[S0] = LOAD32(r[SP] + 32);
        RUN(3);
        r[SP] += 40;
        RETURN();
    ROUTINE_END
}
