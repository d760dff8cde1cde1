// The intro shell's way to the kernel's formatted print: the A-group vector and call 0x3F
// in t2 and t1, then on to the vector with the caller's arguments and ra untouched, so the
// service returns straight to the caller.
#include "translated_bios/shell_kit.h"

using namespace kit;

BIOS_ROUTINE(VireZAZI, 1FC0E050, 3)
{
    ROUTINE_BEGIN
        RUN(3);  // t2 = 0xA0; jr t2; t1 = 0x3F in the delay slot
        r[T2] = 0xA0;
        r[T1] = 0x3F;
        JUMP(r[T2]);
    ROUTINE_END
}
