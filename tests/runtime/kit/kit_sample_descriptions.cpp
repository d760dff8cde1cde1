// The sample routines at the description level (kit_sample.h): the steps as the
// descriptions give them, the state in guest registers, one charge per straight run, and
// the blocks of the instruction-by-instruction form: a resume point at each loop head, call
// return and exit, a label at every other branch target, and the start of every block a
// branch not taken goes on into.
#include "runtime/kit/translated_kit.h"
#include "tests/runtime/kit/kit_sample.h"

using namespace kit;
using namespace kitsample;

PSX_DECLARE_ROUTINE_SET(KitTest);

namespace {

constexpr u32 kDescStrLen = kStrLen + kDescriptionOffset;
constexpr u32 kDescStrNCmp = kStrNCmp + kDescriptionOffset;

} // namespace

// toupper: a0 & ~0x20 when a0 - 0x61 is below 26 (unsigned), else a0.
BIOS_ROUTINE(KitTest, 1FC06800, 8, not_taken(0xBFC06810), 0xBFC06818)
{
    ROUTINE_BEGIN
        RUN(4);
        r[V0] = r[A0];
        GOTO_IF(r[A0] - 0x61 >= 26, 0xBFC06818);
    NOT_TAKEN(0xBFC06810)
        RUN(2);
        r[V0] = r[A0] & ~0x20u;
    RESUME(0xBFC06818)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// tolower: a0 | 0x20 when a0 - 0x41 is below 26, else a0.
BIOS_ROUTINE(KitTest, 1FC06820, 7, not_taken(0xBFC06830), 0xBFC06834)
{
    ROUTINE_BEGIN
        RUN(4);
        r[V0] = r[A0];
        GOTO_IF(r[A0] - 0x41 >= 26, 0xBFC06834);
    NOT_TAKEN(0xBFC06830)
        RUN(1);
        r[V0] = r[A0] | 0x20u;
    RESUME(0xBFC06834)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// memchr: end = a0 + a2; from a0 up: at end, 0; a byte (zero-extended) equal to a1, its
// address; else the next.
BIOS_ROUTINE(KitTest, 1FC0683C, 13, 0xBFC06848, not_taken(0xBFC06858), 0xBFC06864, label(0xBFC06868))
{
    ROUTINE_BEGIN
        RUN(3);
        r[T0] = r[A0] + r[A2];
        GOTO_IF(r[A0] == r[T0], 0xBFC06864);
    RESUME(0xBFC06848)
        r[T1] = LOAD8U(r[A0]);
        RUN(3);
        GOTO_IF(r[T1] == r[A1], 0xBFC06868);
    NOT_TAKEN(0xBFC06858)
        RUN(3);
        r[A0] += 1;
        GOTO_IF(r[A0] != r[T0], 0xBFC06848);
    RESUME(0xBFC06864)
        RUN(1);
        r[A0] = 0;
    LABEL(0xBFC06868)
        RUN(2);
        r[V0] = r[A0];
        RETURN();
    ROUTINE_END
}

// strcat: v0 = a0; a pointer to the destination's terminator; then the source copied
// behind it up to and with its terminator.
BIOS_ROUTINE(KitTest, 1FC06870, 14, 0xBFC06874, not_taken(0xBFC06884), 0xBFC0688C, not_taken(0xBFC068A0))
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = r[A0];
    RESUME(0xBFC06874)
        r[T0] = LOAD8S(r[A0]);
        RUN(3);
        GOTO_IF(r[T0] == 0, 0xBFC0688C);
    NOT_TAKEN(0xBFC06884)
        RUN(2);
        r[A0] += 1;
        GOTO(0xBFC06874);
    RESUME(0xBFC0688C)
        r[T0] = LOAD8S(r[A1]);
        RUN(1);
        r[A1] += 1;
        STORE8(r[A0], r[T0]);
        RUN(2);
        r[A0] += 1;
        GOTO_IF(r[T0] != 0, 0xBFC0688C);
    NOT_TAKEN(0xBFC068A0)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// strcpy: read a byte, advance the source, store it and advance the destination, until
// the byte stored was zero; v0 = a0.
BIOS_ROUTINE(KitTest, 1FC068A8, 8, 0xBFC068AC, not_taken(0xBFC068C0))
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = r[A0];
    RESUME(0xBFC068AC)
        r[T0] = LOAD8S(r[A1]);
        RUN(1);
        r[A1] += 1;
        STORE8(r[A0], r[T0]);
        RUN(2);
        r[A0] += 1;
        GOTO_IF(r[T0] != 0, 0xBFC068AC);
    NOT_TAKEN(0xBFC068C0)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// strncpy: end = a0 + n; each destination byte up to end is the next source byte while
// the source has not ended, else 0 (t1 notes that the terminator was read).
BIOS_ROUTINE(KitTest, 1FC068C8, 15, 0xBFC068D4, not_taken(0xBFC068DC), not_taken(0xBFC068E4), label(0xBFC068F0),
             0xBFC068FC)
{
    ROUTINE_BEGIN
        RUN(3);
        r[V0] = r[A0];
        r[T2] = r[A0] + r[A2];
        r[T1] = 0;
    RESUME(0xBFC068D4)
        RUN(2);
        r[T0] = 0;
        GOTO_IF(r[A0] == r[T2], 0xBFC068FC);
    NOT_TAKEN(0xBFC068DC)
        RUN(2);
        GOTO_IF(r[T1] != 0, 0xBFC068F0);
    NOT_TAKEN(0xBFC068E4)
        r[T0] = LOAD8S(r[A1]);
        RUN(2);
        r[A1] += 1;
        r[T1] = r[T0] == 0 ? 1 : 0;
    LABEL(0xBFC068F0)
        STORE8(r[A0], r[T0]);
        RUN(2);
        r[A0] += 1;
        GOTO(0xBFC068D4);
    RESUME(0xBFC068FC)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// strchr: the address of the first byte equal to a1, or 0 at the terminator.
BIOS_ROUTINE(KitTest, 1FC06904, 11, not_taken(0xBFC06914), not_taken(0xBFC0691C), 0xBFC06924, label(0xBFC06928))
{
    ROUTINE_BEGIN
        r[T0] = LOAD8S(r[A0]);
        RUN(3);
        GOTO_IF(r[T0] == 0, 0xBFC06924);
    NOT_TAKEN(0xBFC06914)
        RUN(2);
        GOTO_IF(r[T0] == r[A1], 0xBFC06928);
    NOT_TAKEN(0xBFC0691C)
        RUN(2);
        r[A0] += 1;
        GOTO(ENTRY);
    RESUME(0xBFC06924)
        RUN(1);
        r[A0] = 0;
    LABEL(0xBFC06928)
        RUN(2);
        r[V0] = r[A0];
        RETURN();
    ROUTINE_END
}

// strrchr: v0 = 0, then the address of every byte equal to a1 up to the terminator.
BIOS_ROUTINE(KitTest, 1FC06930, 12, 0xBFC06934, not_taken(0xBFC06944), not_taken(0xBFC0694C), label(0xBFC06950),
             0xBFC06958)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = 0;
    RESUME(0xBFC06934)
        r[T0] = LOAD8S(r[A0]);
        RUN(3);
        GOTO_IF(r[T0] == 0, 0xBFC06958);
    NOT_TAKEN(0xBFC06944)
        RUN(2);
        GOTO_IF(r[T0] != r[A1], 0xBFC06950);
    NOT_TAKEN(0xBFC0694C)
        RUN(1);
        r[V0] = r[A0];
    LABEL(0xBFC06950)
        RUN(2);
        r[A0] += 1;
        GOTO(0xBFC06934);
    RESUME(0xBFC06958)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// strlen: the bytes before the terminator (v0 and v1 only).
BIOS_ROUTINE(KitTest, 1FC06960, 10, 0xBFC06964, not_taken(0xBFC06978), 0xBFC06980)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = 0;
    RESUME(0xBFC06964)
        RUN(1);
        r[V1] = LOAD8S(r[A0] + r[V0]);
        RUN(3);
        GOTO_IF(r[V1] == 0, 0xBFC06980);
    NOT_TAKEN(0xBFC06978)
        RUN(2);
        r[V0] += 1;
        GOTO(0xBFC06964);
    RESUME(0xBFC06980)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// strncat: v0 = a0; a0 to the destination's terminator; then at most n source bytes
// behind it (a2 the end), and a terminator always written.
BIOS_ROUTINE(KitTest, 1FC06988, 19, 0xBFC0698C, not_taken(0xBFC0699C), label(0xBFC069A4), 0xBFC069A8,
             not_taken(0xBFC069B0), not_taken(0xBFC069C0), 0xBFC069CC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = r[A0];
    RESUME(0xBFC0698C)
        r[T0] = LOAD8S(r[A0]);
        RUN(3);
        GOTO_IF(r[T0] == 0, 0xBFC069A4);
    NOT_TAKEN(0xBFC0699C)
        RUN(2);
        r[A0] += 1;
        GOTO(0xBFC0698C);
    LABEL(0xBFC069A4)
        RUN(1);
        r[T2] = r[A0] + r[A2];
    RESUME(0xBFC069A8)
        RUN(2);
        GOTO_IF(r[A0] == r[T2], 0xBFC069CC);
    NOT_TAKEN(0xBFC069B0)
        r[T0] = LOAD8S(r[A1]);
        RUN(3);
        r[A1] += 1;
        GOTO_IF(r[T0] == 0, 0xBFC069CC);
    NOT_TAKEN(0xBFC069C0)
        STORE8(r[A0], r[T0]);
        RUN(2);
        r[A0] += 1;
        GOTO(0xBFC069A8);
    RESUME(0xBFC069CC)
        RUN(1);
        STORE8(r[A0], 0);  // in the delay slot of the return
        RETURN();
    ROUTINE_END
}

// strcmp: first - second at the first difference, 0 at a common terminator.
BIOS_ROUTINE(KitTest, 1FC069D4, 10, not_taken(0xBFC069E8), not_taken(0xBFC069F0), 0xBFC069F4)
{
    ROUTINE_BEGIN
        r[T0] = LOAD8S(r[A0]);
        r[T1] = LOAD8S(r[A1]);
        RUN(3);
        r[A0] += 1;
        r[V0] = r[T0] - r[T1];
        GOTO_IF(r[T0] != r[T1], 0xBFC069F4);
    NOT_TAKEN(0xBFC069E8)
        RUN(2);
        r[A1] += 1;
        GOTO_IF(r[T0] != 0, ENTRY);
    NOT_TAKEN(0xBFC069F0)
        RUN(1);
        r[V0] = 0;
    RESUME(0xBFC069F4)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// strncmp: at most n bytes, a3 the index; 0 for n = 0 without reading.
BIOS_ROUTINE(KitTest, 1FC069FC, 15, 0xBFC06A00, not_taken(0xBFC06A08), not_taken(0xBFC06A24), not_taken(0xBFC06A2C),
             0xBFC06A30)
{
    ROUTINE_BEGIN
        RUN(1);
        r[A3] = 0;
    RESUME(0xBFC06A00)
        RUN(2);
        r[V0] = 0;
        GOTO_IF(r[A3] == r[A2], 0xBFC06A30);
    NOT_TAKEN(0xBFC06A08)
        RUN(1);
        r[V0] = LOAD8S(r[A0] + r[A3]);
        RUN(1);
        r[V1] = LOAD8S(r[A1] + r[A3]);
        RUN(3);
        const bool differ = r[V0] != r[V1];
        r[V0] = r[V0] - r[V1];  // in the delay slot of the test
        GOTO_IF(differ, 0xBFC06A30);
    NOT_TAKEN(0xBFC06A24)
        RUN(2);
        r[A3] += 1;
        GOTO_IF(r[V1] != 0, 0xBFC06A00);
    NOT_TAKEN(0xBFC06A2C)
        RUN(1);
        r[V0] = 0;
    RESUME(0xBFC06A30)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// strstr: the first position where the sought string matches, or 0; its length and the
// bounded compare are guest calls (a 24-byte frame: a0 at +16, ra at +20).
BIOS_ROUTINE(KitTest, 1FC06A38, 22, 0xBFC06A4C, 0xBFC06A54, not_taken(0xBFC06A64), 0xBFC06A6C,
             not_taken(0xBFC06A74), 0xBFC06A7C, label(0xBFC06A80))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 16, r[A0]);
        RUN(2);
        r[A0] = r[A1];
        CALL(kDescStrLen, 0xBFC06A4C);
    RESUME(0xBFC06A4C)
        r[A0] = LOAD32(r[SP] + 16);
        RUN(1);
        r[A2] = r[V0];
    RESUME(0xBFC06A54)
        r[T0] = LOAD8S(r[A0]);
        RUN(3);
        r[V0] = 0;
        GOTO_IF(r[T0] == 0, 0xBFC06A7C);
    NOT_TAKEN(0xBFC06A64)
        RUN(2);
        CALL(kDescStrNCmp, 0xBFC06A6C);
    RESUME(0xBFC06A6C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC06A80);
    NOT_TAKEN(0xBFC06A74)
        RUN(2);
        r[A0] += 1;
        GOTO(0xBFC06A54);
    RESUME(0xBFC06A7C)
        RUN(1);
        r[A0] = 0;
    LABEL(0xBFC06A80)
        RUN(1);
        r[V0] = r[A0];
        r[RA] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
