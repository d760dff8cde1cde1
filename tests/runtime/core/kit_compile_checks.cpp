// Routines the kit must refuse at compile time, one per KIT_CASE; case 0 is the control that
// compiles. Built by CTest with the compiler's syntax check (tests/runtime/core/CMakeLists.txt).
#include "runtime/core/translated_kit.h"

using namespace kit;

#if KIT_CASE == 0
GAME_ROUTINE(800C7000, 8, 0x800C7010)
{
    ROUTINE_BEGIN
    {
        u32 scratch = k.lw(T0, A0, 0);  // a local inside one straight run is fine
        r[V0] = scratch;
        k.jal(0x800C7100);
        k.nop();
        LEAVE();
    }
    RESUME(0x800C7010) {
        k.jr(RA);
        k.nop();
        LEAVE();
    }
    ROUTINE_END
}
#elif KIT_CASE == 1  // a RESUME label the declaration does not list
GAME_ROUTINE(800C7000, 8)
{
    ROUTINE_BEGIN
    RESUME(0x800C7010) {
        k.jr(RA);
        k.nop();
        LEAVE();
    }
    ROUTINE_END
}
#elif KIT_CASE == 2  // a declared resume point without its RESUME label
GAME_ROUTINE(800C7000, 8, 0x800C7010)
{
    ROUTINE_BEGIN
    {
        k.jr(RA);
        k.nop();
        LEAVE();
    }
    ROUTINE_END
}
#elif KIT_CASE == 3  // a resume point outside the code range
GAME_ROUTINE(800C7000, 4, 0x800C7010)
{
    ROUTINE_BEGIN
    RESUME(0x800C7010) {
        LEAVE();
    }
    ROUTINE_END
}
#elif KIT_CASE == 4  // a C++ local that would live across a resume point
GAME_ROUTINE(800C7000, 8, 0x800C7010)
{
    ROUTINE_BEGIN
    u32 kept = k.lw(T0, A0, 0);
    k.jal(0x800C7100);
    k.nop();
    RESUME(0x800C7010) {
        r[V0] = kept;
        LEAVE();
    }
    ROUTINE_END
}
#elif KIT_CASE == 5  // a branch to an address that is no resume point
GAME_ROUTINE(800C7000, 8)
{
    ROUTINE_BEGIN
    {
        k.b();
        k.nop();
        GOTO(0x800C7010);
    }
    ROUTINE_END
}
#endif
