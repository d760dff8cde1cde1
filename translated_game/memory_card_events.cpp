// The memory-card events and the card probe. The kernel's card calls start a request and
// return; its end arrives later as a kernel event, so the game opens seven events once (the
// four ends of a card request, the three ends of a driver transfer), each marked on delivery
// and learnt of by testing its handle. A wait tests its group in order until one was
// delivered (its position is the code) or the pass limit runs out (4); every request of the
// probe is preceded by a clear of the group it will wait on. The probe asks the card's
// status; a new card is first accepted by the driver (its sector-63 write); then the
// directory is loaded and its end is the probe's code (0x80 added for a new card).
#include <utility>

#include "runtime/kit/translated_kit.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/memory_card_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 handle_word(u32 i)
{
    return kCardEventHandles + 4 * i;
}

constexpr u32 event_class(u32 i)
{
    return i < kCardRequestEvents ? kCardRequestClass : kCardDriverClass;
}

constexpr u32 event_spec(u32 i)
{
    return kCardEventSpecs[i < kCardRequestEvents ? i : i - kCardRequestEvents];
}

} // namespace

// The open of event i (six instructions), its return at `after`.
#define CARD_OPEN(i, after)                                                                                \
        RUN(6);                                                                                            \
        r[A0] = event_class(i);                                                                            \
        r[A1] = event_spec(i);                                                                             \
        r[A2] = kCardEventMode;                                                                            \
        r[A3] = 0;                                                                                         \
        CALL(kOpenEventStub, after);
// The handle the last open returned stored in its word, then the open of event i.
#define CARD_KEEP_AND_OPEN(i, after)                                                                       \
        STORE32(handle_word((i) - 1), r[V0]);                                                              \
        CARD_OPEN(i, after)
// A kernel call on the handle of event i (four instructions).
#define CARD_ON_HANDLE(stub, i, after)                                                                     \
        RUN(1);                                                                                            \
        r[A0] = LOAD32(handle_word(i));                                                                    \
        RUN(2);                                                                                            \
        CALL(stub, after);

// memcard_init: the seven events opened inside a critical section, enabled after it, then
// the card driver (a0 1) and the card file layer started.
GAME_ROUTINE(kCardStartup, 100, 0x800FE0D0, 0x800FE0EC, 0x800FE108, 0x800FE124, 0x800FE140, 0x800FE15C, 0x800FE178, 0x800FE194,
             0x800FE1A0, 0x800FE1B0, 0x800FE1C0, 0x800FE1D0, 0x800FE1E0, 0x800FE1F0, 0x800FE200, 0x800FE210, 0x800FE21C,
             0x800FE224, 0x800FE22C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(2);
        CALL(kEnterCriticalSection, 0x800FE0D0);
    RESUME(0x800FE0D0)
        RUN(1);
        CARD_OPEN(0, 0x800FE0EC)
    RESUME(0x800FE0EC)
        CARD_KEEP_AND_OPEN(1, 0x800FE108)
    RESUME(0x800FE108)
        CARD_KEEP_AND_OPEN(2, 0x800FE124)
    RESUME(0x800FE124)
        CARD_KEEP_AND_OPEN(3, 0x800FE140)
    RESUME(0x800FE140)
        CARD_KEEP_AND_OPEN(4, 0x800FE15C)
    RESUME(0x800FE15C)
        CARD_KEEP_AND_OPEN(5, 0x800FE178)
    RESUME(0x800FE178)
        CARD_KEEP_AND_OPEN(6, 0x800FE194)
    RESUME(0x800FE194)
        STORE32(handle_word(6), r[V0]);
        RUN(2);
        CALL(kLeaveCriticalSection, 0x800FE1A0);
    RESUME(0x800FE1A0)
        CARD_ON_HANDLE(kEnableEventStub, 0, 0x800FE1B0)
    RESUME(0x800FE1B0)
        CARD_ON_HANDLE(kEnableEventStub, 1, 0x800FE1C0)
    RESUME(0x800FE1C0)
        CARD_ON_HANDLE(kEnableEventStub, 2, 0x800FE1D0)
    RESUME(0x800FE1D0)
        CARD_ON_HANDLE(kEnableEventStub, 3, 0x800FE1E0)
    RESUME(0x800FE1E0)
        CARD_ON_HANDLE(kEnableEventStub, 4, 0x800FE1F0)
    RESUME(0x800FE1F0)
        CARD_ON_HANDLE(kEnableEventStub, 5, 0x800FE200)
    RESUME(0x800FE200)
        CARD_ON_HANDLE(kEnableEventStub, 6, 0x800FE210)
    RESUME(0x800FE210)
        RUN(3);
        r[A0] = 1;
        CALL(kCardDriverInitStub, 0x800FE21C);
    RESUME(0x800FE21C)
        RUN(2);
        CALL(kCardDriverStartStub, 0x800FE224);
    RESUME(0x800FE224)
        RUN(2);
        CALL(kCardFilesInitStub, 0x800FE22C);
    RESUME(0x800FE22C)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(8);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// memcard_probe(a0 port): s0 the port times 16. A refused call leaves with its code set in
// the branch's delay slot.
#define CARD_REFUSED_TO(code, out)                                                                         \
        RUN(2);                                                                                            \
        GOTO_IF(std::exchange(r[V0], code) == 0, out);

GAME_ROUTINE(kCardProbe, 51, 0x800FE268, 0x800FE270, not_taken(0x800FE278), 0x800FE280, not_taken(0x800FE28C), 0x800FE294,
             0x800FE2A0, not_taken(0x800FE2A8), 0x800FE2B0, label(0x800FE2B8), 0x800FE2C0, 0x800FE2CC, not_taken(0x800FE2D4),
             0x800FE2DC, not_taken(0x800FE2E4), 0x800FE2EC, 0x800FE2F8, not_taken(0x800FE300), 0x800FE308, label(0x800FE30C))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(3);
        r[S0] = r[A0] << kCardPortShift;
        CALL(kCardRequestEventsClear, 0x800FE268);
    RESUME(0x800FE268)
        RUN(2);
        r[A0] = r[S0];
        CALL(kCardInfoStub, 0x800FE270);
    RESUME(0x800FE270)
        CARD_REFUSED_TO(kCardRefusedInfo, 0x800FE30C)
    NOT_TAKEN(0x800FE278)
        RUN(2);
        CALL(kCardRequestEventWait, 0x800FE280);
    RESUME(0x800FE280)
        RUN(3);
        GOTO_IF(r[V0] == kCardNewCard, 0x800FE2B8);
    // An ordinary probe: the directory load's end is the code.
    NOT_TAKEN(0x800FE28C)
        RUN(2);
        CALL(kCardRequestEventsClear, 0x800FE294);
    RESUME(0x800FE294)
        RUN(3);
        r[A0] = r[S0];
        CALL(kCardDirectoryLoadStub, 0x800FE2A0);
    RESUME(0x800FE2A0)
        CARD_REFUSED_TO(kCardRefused, 0x800FE30C)
    NOT_TAKEN(0x800FE2A8)
        RUN(2);
        CALL(kCardRequestEventWait, 0x800FE2B0);
    RESUME(0x800FE2B0)
        RUN(2);
        GOTO(0x800FE30C);
    // A new card: accepted by the driver, then the directory loaded.
    LABEL(0x800FE2B8)
        RUN(2);
        CALL(kCardDriverEventsClear, 0x800FE2C0);
    RESUME(0x800FE2C0)
        RUN(3);
        r[A0] = r[S0];
        CALL(kCardSector63Clear, 0x800FE2CC);
    RESUME(0x800FE2CC)
        CARD_REFUSED_TO(kCardRefused, 0x800FE30C)
    NOT_TAKEN(0x800FE2D4)
        RUN(2);
        CALL(kCardDriverEventWait, 0x800FE2DC);
    RESUME(0x800FE2DC)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800FE308);
    NOT_TAKEN(0x800FE2E4)
        RUN(2);
        CALL(kCardRequestEventsClear, 0x800FE2EC);
    RESUME(0x800FE2EC)
        RUN(3);
        r[A0] = r[S0];
        CALL(kCardDirectoryLoadStub, 0x800FE2F8);
    RESUME(0x800FE2F8)
        CARD_REFUSED_TO(kCardRefused, 0x800FE30C)
    NOT_TAKEN(0x800FE300)
        RUN(2);
        CALL(kCardRequestEventWait, 0x800FE308);
    RESUME(0x800FE308)
        RUN(1);
        r[V0] |= kCardNewCardCodes;
    LABEL(0x800FE30C)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// The clears: each handle of the group tested in order, which resets a pending delivery.
GAME_ROUTINE(kCardRequestEventsClear, 22, 0x800FE690, 0x800FE6A0, 0x800FE6B0, 0x800FE6C0)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        CARD_ON_HANDLE(kTestEventStub, 0, 0x800FE690)
    RESUME(0x800FE690)
        CARD_ON_HANDLE(kTestEventStub, 1, 0x800FE6A0)
    RESUME(0x800FE6A0)
        CARD_ON_HANDLE(kTestEventStub, 2, 0x800FE6B0)
    RESUME(0x800FE6B0)
        CARD_ON_HANDLE(kTestEventStub, 3, 0x800FE6C0)
    RESUME(0x800FE6C0)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kCardDriverEventsClear, 18, 0x800FE6E8, 0x800FE6F8, 0x800FE708)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        CARD_ON_HANDLE(kTestEventStub, 4, 0x800FE6E8)
    RESUME(0x800FE6E8)
        CARD_ON_HANDLE(kTestEventStub, 5, 0x800FE6F8)
    RESUME(0x800FE6F8)
        CARD_ON_HANDLE(kTestEventStub, 6, 0x800FE708)
    RESUME(0x800FE708)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// The waits: s0 the passes. Each test's branch out has its code in the delay slot; a
// pass with nothing delivered counts, and the limit's end gives 4.
#define CARD_WAIT_PROLOGUE()                                                                               \
        RUN(1);                                                                                            \
        r[SP] -= 24;                                                                                       \
        STORE32(r[SP] + 16, r[S0]);                                                                        \
        STORE32(r[SP] + 20, r[RA]);                                                                        \
        RUN(1);                                                                                            \
        r[S0] = 0;
#define CARD_WAIT_TEST(i, after, test)                                                                     \
        CARD_ON_HANDLE(kTestEventStub, i, after)                                                           \
    RESUME(after)                                                                                          \
        RUN(2);                                                                                            \
        GOTO_IF(std::exchange(r[V0], (i) < kCardRequestEvents ? (i) : (i) - kCardRequestEvents) != 0, test);
#define CARD_WAIT_PASS(loop, out)                                                                          \
        RUN(5);                                                                                            \
        r[S0] += 1;                                                                                        \
        GOTO_IF(r[S0] < kCardWaitPasses, loop);                                                            \
    NOT_TAKEN(out)                                                                                         \
        RUN(1);                                                                                            \
        r[V0] = kCardWaitNothing;

GAME_ROUTINE(kCardRequestEventWait, 40, label(0x800FE728), 0x800FE738, not_taken(0x800FE740), 0x800FE750, not_taken(0x800FE758),
             0x800FE768, not_taken(0x800FE770), 0x800FE780, not_taken(0x800FE788), not_taken(0x800FE79C), label(0x800FE7A0))
{
    ROUTINE_BEGIN
        CARD_WAIT_PROLOGUE()
    LABEL(0x800FE728)
        CARD_WAIT_TEST(0, 0x800FE738, 0x800FE7A0)
    NOT_TAKEN(0x800FE740)
        CARD_WAIT_TEST(1, 0x800FE750, 0x800FE7A0)
    NOT_TAKEN(0x800FE758)
        CARD_WAIT_TEST(2, 0x800FE768, 0x800FE7A0)
    NOT_TAKEN(0x800FE770)
        CARD_WAIT_TEST(3, 0x800FE780, 0x800FE7A0)
    NOT_TAKEN(0x800FE788)
        CARD_WAIT_PASS(0x800FE728, 0x800FE79C)
    LABEL(0x800FE7A0)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(4);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kCardDriverEventWait, 36, label(0x800FE7C8), 0x800FE7D8, not_taken(0x800FE7E0), 0x800FE7F0, not_taken(0x800FE7F8),
             0x800FE808, not_taken(0x800FE810), not_taken(0x800FE824), label(0x800FE828))
{
    ROUTINE_BEGIN
        CARD_WAIT_PROLOGUE()
    LABEL(0x800FE7C8)
        CARD_WAIT_TEST(4, 0x800FE7D8, 0x800FE828)
    NOT_TAKEN(0x800FE7E0)
        CARD_WAIT_TEST(5, 0x800FE7F0, 0x800FE828)
    NOT_TAKEN(0x800FE7F8)
        CARD_WAIT_TEST(6, 0x800FE808, 0x800FE828)
    NOT_TAKEN(0x800FE810)
        CARD_WAIT_PASS(0x800FE7C8, 0x800FE824)
    LABEL(0x800FE828)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(6);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// memcard_events_close: the seven handles closed inside a critical section; the words keep
// their values.
GAME_ROUTINE(kCardEventsClose, 38, 0x800FE9B8, 0x800FE9C8, 0x800FE9D8, 0x800FE9E8, 0x800FE9F8, 0x800FEA08, 0x800FEA18, 0x800FEA28,
             0x800FEA30)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(2);
        CALL(kEnterCriticalSection, 0x800FE9B8);
    RESUME(0x800FE9B8)
        CARD_ON_HANDLE(kCloseEventStub, 0, 0x800FE9C8)
    RESUME(0x800FE9C8)
        CARD_ON_HANDLE(kCloseEventStub, 1, 0x800FE9D8)
    RESUME(0x800FE9D8)
        CARD_ON_HANDLE(kCloseEventStub, 2, 0x800FE9E8)
    RESUME(0x800FE9E8)
        CARD_ON_HANDLE(kCloseEventStub, 3, 0x800FE9F8)
    RESUME(0x800FE9F8)
        CARD_ON_HANDLE(kCloseEventStub, 4, 0x800FEA08)
    RESUME(0x800FEA08)
        CARD_ON_HANDLE(kCloseEventStub, 5, 0x800FEA18)
    RESUME(0x800FEA18)
        CARD_ON_HANDLE(kCloseEventStub, 6, 0x800FEA28)
    RESUME(0x800FEA28)
        RUN(2);
        CALL(kLeaveCriticalSection, 0x800FEA30);
    RESUME(0x800FEA30)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
