// The executable's start: the uninitialised-data area zero-filled word by word, the stack,
// frame and global pointers set, the memory between the image and the stack reservation
// handed to the kernel heap, then the game's main. Nothing is checked: a stack top below the
// reservation gives a wrapped heap size, passed on as it is. If main ever returned, the five
// words after its call (the stack top among them) would run as no-ops into the key writer,
// which returns to them again, for ever.
#include "runtime/kit/translated_kit.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/program_start_addresses.h"
#include "translated_game/spu_addresses.h"

using namespace kit;
using namespace game;

// The empty routine main calls first.
GAME_ROUTINE(kMainFirstCall, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kProgramStart, 47, label(0x800C0B4C), not_taken(0x800C0B60), 0x800C0BBC, 0x800C0BE4)
{
    ROUTINE_BEGIN
        RUN(4);
        r[V0] = kBssStart;
        r[V1] = kBssEnd;
    LABEL(0x800C0B4C)
        // The store comes before the first compare: the area's first word is written even
        // if its end were below its start.
        STORE32(r[V0], 0);
        RUN(4);
        r[V0] += 4;
        GOTO_IF(r[V0] < r[V1], 0x800C0B4C);
    NOT_TAKEN(0x800C0B60)
        RUN(2);
        r[V0] = LOAD32(kStackTopBase + 4);
        RUN(3);
        r[T0] = 0x80000000;
        r[SP] = r[V0] | r[T0];
        // The heap size from the area's end without its segment: 0x000F75B0.
        RUN(4);
        r[T1] = (kBssEnd << 3) >> 3;
        RUN(1);
        r[T2] = LOAD32(kStackSizeWord);
        RUN(6);
        r[A1] = r[V0] - r[T2] - r[T1];
        r[A0] = (r[T1] | r[T0]) + 4;
        STORE32(kBssStart, r[RA]);
        RUN(4);
        r[GP] = kBssStart;
        r[FP] = r[SP];
        CALL(kHeapInitStub, 0x800C0BBC);
    RESUME(0x800C0BBC)
        RUN(1);
        r[RA] = LOAD32(kBssStart);
        RUN(8);
        CALL(kGameMain, 0x800C0BE4);
    RESUME(0x800C0BE4)
        RUN(5);
        FALL_THROUGH(0x800C0BF8);
    ROUTINE_END
}
