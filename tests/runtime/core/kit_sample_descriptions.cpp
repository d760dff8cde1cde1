// The sample routines at the description level (kit_sample.h): the steps as the
// descriptions give them, the state in guest registers, one charge per straight run, and a
// label at each loop head, call return and exit the runs are counted from.
#include "runtime/core/translated_kit.h"
#include "tests/runtime/core/kit_sample.h"

using namespace kit;
using namespace kitsample;

PSX_DECLARE_ROUTINE_SET(KitTest);

namespace {

constexpr u32 kDescStrLen = kStrLen + kDescriptionOffset;
constexpr u32 kDescStrNCmp = kStrNCmp + kDescriptionOffset;

} // namespace

// toupper: a0 & ~0x20 when a0 - 0x61 is below 26 (unsigned), else a0.
BIOS_ROUTINE(KitTest, 1FC06800, 8)
{
    ROUTINE_BEGIN
        k.run(8);
        r[V0] = r[A0] - 0x61 < 26 ? r[A0] & ~0x20u : r[A0];
        RETURN();
    ROUTINE_END
}

// tolower: a0 | 0x20 when a0 - 0x41 is below 26, else a0.
BIOS_ROUTINE(KitTest, 1FC06820, 7)
{
    ROUTINE_BEGIN
        k.run(7);
        r[V0] = r[A0] - 0x41 < 26 ? r[A0] | 0x20u : r[A0];
        RETURN();
    ROUTINE_END
}

// memchr: end = a0 + a2; from a0 up: at end, 0; a byte (zero-extended) equal to a1, its
// address; else the next.
BIOS_ROUTINE(KitTest, 1FC0683C, 13, 0xBFC06848, 0xBFC06864)
{
    ROUTINE_BEGIN
        k.run(3);
        r[T0] = r[A0] + r[A2];
        if (r[A0] == r[T0])
            GOTO(0xBFC06864);
    RESUME(0xBFC06848)
        if (k.load8u(r[A0]) == r[A1]) {
            k.run(5);
            r[V0] = r[A0];
            RETURN();
        }
        k.run(6);
        r[A0] += 1;
        if (r[A0] != r[T0])
            GOTO(0xBFC06848);
    RESUME(0xBFC06864)
        k.run(3);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// strcat: v0 = a0; a pointer to the destination's terminator; then the source copied
// behind it up to and with its terminator.
BIOS_ROUTINE(KitTest, 1FC06870, 14, 0xBFC06874, 0xBFC0688C)
{
    ROUTINE_BEGIN
        k.run(1);
        r[V0] = r[A0];
    RESUME(0xBFC06874)
        if (k.load8s(r[A0]) == 0) {
            k.run(3);
            GOTO(0xBFC0688C);
        }
        k.run(5);
        r[A0] += 1;
        GOTO(0xBFC06874);
    RESUME(0xBFC0688C)
        {
            u32 byte = k.load8s(r[A1]);
            k.run(1);
            r[A1] += 1;
            k.store8(r[A0], byte);
            k.run(2);
            r[A0] += 1;
            if (byte != 0)
                GOTO(0xBFC0688C);
        }
        k.run(2);
        RETURN();
    ROUTINE_END
}

// strcpy: read a byte, advance the source, store it and advance the destination, until
// the byte stored was zero; v0 = a0.
BIOS_ROUTINE(KitTest, 1FC068A8, 8, 0xBFC068AC)
{
    ROUTINE_BEGIN
        k.run(1);
        r[V0] = r[A0];
    RESUME(0xBFC068AC)
        {
            u32 byte = k.load8s(r[A1]);
            k.run(1);
            r[A1] += 1;
            k.store8(r[A0], byte);
            k.run(2);
            r[A0] += 1;
            if (byte != 0)
                GOTO(0xBFC068AC);
        }
        k.run(2);
        RETURN();
    ROUTINE_END
}

// strncpy: end = a0 + n; each destination byte up to end is the next source byte while
// the source has not ended, else 0 (t1 notes that the terminator was read).
BIOS_ROUTINE(KitTest, 1FC068C8, 15, 0xBFC068D4, label(0xBFC068F0), 0xBFC068FC)
{
    ROUTINE_BEGIN
        k.run(3);
        r[V0] = r[A0];
        r[T2] = r[A0] + r[A2];
        r[T1] = 0;
    RESUME(0xBFC068D4)
        if (r[A0] == r[T2]) {
            k.run(2);
            GOTO(0xBFC068FC);
        }
        k.run(4);
        r[T0] = 0;
        if (r[T1] != 0)
            GOTO(0xBFC068F0);
        r[T0] = k.load8s(r[A1]);
        k.run(2);
        r[A1] += 1;
        r[T1] = r[T0] == 0 ? 1 : 0;
    LABEL(0xBFC068F0)
        k.store8(r[A0], r[T0]);
        k.run(2);
        r[A0] += 1;
        GOTO(0xBFC068D4);
    RESUME(0xBFC068FC)
        k.run(2);
        RETURN();
    ROUTINE_END
}

// strchr: from a0: a zero byte gives 0, a byte equal to a1 its address; else the next.
BIOS_ROUTINE(KitTest, 1FC06904, 11, 0xBFC06924)
{
    ROUTINE_BEGIN
        {
            u32 byte = k.load8s(r[A0]);
            k.run(3);
            if (byte == 0)
                GOTO(0xBFC06924);
            k.run(2);
            if (byte == r[A1]) {
                k.run(2);
                r[V0] = r[A0];
                RETURN();
            }
            k.run(2);
            r[A0] += 1;
            GOTO(ENTRY);
        }
    RESUME(0xBFC06924)
        k.run(3);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// strrchr: v0 = 0; from a0 to the terminator, v0 = the address of each byte equal to a1.
BIOS_ROUTINE(KitTest, 1FC06930, 12, 0xBFC06934, 0xBFC06958)
{
    ROUTINE_BEGIN
        k.run(1);
        r[V0] = 0;
    RESUME(0xBFC06934)
        {
            u32 byte = k.load8s(r[A0]);
            k.run(3);
            if (byte == 0)
                GOTO(0xBFC06958);
            k.run(2);
            if (byte == r[A1])
                r[V0] = r[A0];
            k.run(3);
            r[A0] += 1;
            GOTO(0xBFC06934);
        }
    RESUME(0xBFC06958)
        k.run(2);
        RETURN();
    ROUTINE_END
}

// strlen: count = 0; while the byte at a0 + count is not zero, count + 1.
BIOS_ROUTINE(KitTest, 1FC06960, 10, 0xBFC06964, 0xBFC06980)
{
    ROUTINE_BEGIN
        k.run(1);
        r[V0] = 0;
    RESUME(0xBFC06964)
        k.run(1);
        if (k.load8s(r[A0] + r[V0]) == 0) {
            k.run(3);
            GOTO(0xBFC06980);
        }
        k.run(5);
        r[V0] += 1;
        GOTO(0xBFC06964);
    RESUME(0xBFC06980)
        k.run(2);
        RETURN();
    ROUTINE_END
}

// strncat: v0 = a0; the destination's terminator; end = there + n; source bytes stored
// until end or the source's terminator; then a terminator at the pointer.
BIOS_ROUTINE(KitTest, 1FC06988, 19, 0xBFC0698C, 0xBFC069A4, 0xBFC069A8, 0xBFC069CC)
{
    ROUTINE_BEGIN
        k.run(1);
        r[V0] = r[A0];
    RESUME(0xBFC0698C)
        if (k.load8s(r[A0]) == 0) {
            k.run(3);
            GOTO(0xBFC069A4);
        }
        k.run(5);
        r[A0] += 1;
        GOTO(0xBFC0698C);
    RESUME(0xBFC069A4)
        k.run(1);
        r[T2] = r[A0] + r[A2];
    RESUME(0xBFC069A8)
        k.run(2);
        if (r[A0] == r[T2])
            GOTO(0xBFC069CC);
        {
            u32 byte = k.load8s(r[A1]);
            k.run(3);
            r[A1] += 1;
            if (byte == 0)
                GOTO(0xBFC069CC);
            k.store8(r[A0], byte);
        }
        k.run(2);
        r[A0] += 1;
        GOTO(0xBFC069A8);
    RESUME(0xBFC069CC)
        k.run(1);
        k.store8(r[A0], 0);
        RETURN();
    ROUTINE_END
}

// strcmp: one byte from each (signed), the first advanced; a difference is the result;
// else the second advanced, and 0 at the terminator, else again.
BIOS_ROUTINE(KitTest, 1FC069D4, 10, 0xBFC069F4)
{
    ROUTINE_BEGIN
        {
            u32 first = k.load8s(r[A0]);
            u32 second = k.load8s(r[A1]);
            k.run(3);
            r[A0] += 1;
            r[V0] = first - second;
            if (first != second)
                GOTO(0xBFC069F4);
            k.run(2);
            r[A1] += 1;
            if (first != 0)
                GOTO(ENTRY);
            k.run(1);
            r[V0] = 0;
        }
    RESUME(0xBFC069F4)
        k.run(2);
        RETURN();
    ROUTINE_END
}

// strncmp: index (a3) = 0; at n, 0; bytes at first + index and second + index (signed);
// a difference is the result; else index + 1, and 0 at the terminator, else again.
BIOS_ROUTINE(KitTest, 1FC069FC, 15, 0xBFC06A00, 0xBFC06A30)
{
    ROUTINE_BEGIN
        k.run(1);
        r[A3] = 0;
    RESUME(0xBFC06A00)
        k.run(2);
        r[V0] = 0;
        if (r[A3] == r[A2])
            GOTO(0xBFC06A30);
        k.run(1);
        r[V0] = k.load8s(r[A0] + r[A3]);
        k.run(1);
        r[V1] = k.load8s(r[A1] + r[A3]);
        k.run(3);
        {
            bool differ = r[V0] != r[V1];
            r[V0] -= r[V1];
            if (differ)
                GOTO(0xBFC06A30);
        }
        k.run(2);
        r[A3] += 1;
        if (r[V1] != 0)
            GOTO(0xBFC06A00);
        k.run(1);
        r[V0] = 0;
    RESUME(0xBFC06A30)
        k.run(2);
        RETURN();
    ROUTINE_END
}

// strstr: a 24-byte frame (ra at +20); length = strlen(sought); from the start: a zero
// byte gives 0; strncmp(position, sought, length) == 0 gives the position; else the next.
BIOS_ROUTINE(KitTest, 1FC06A38, 22, 0xBFC06A4C, 0xBFC06A54, 0xBFC06A64, 0xBFC06A6C, 0xBFC06A80)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 24;
        k.store32(r[SP] + 20, r[RA]);
        k.store32(r[SP] + 16, r[A0]);
        k.run(2);
        r[A0] = r[A1];
        CALL(kDescStrLen, 0xBFC06A4C);
    RESUME(0xBFC06A4C)
        r[A0] = k.load32(r[SP] + 16);
        k.run(1);
        r[A2] = r[V0];
    RESUME(0xBFC06A54)
        {
            u32 byte = k.load8s(r[A0]);
            k.run(3);
            r[V0] = 0;
            if (byte == 0) {
                r[A0] = 0;
                GOTO(0xBFC06A80);
            }
        }
    RESUME(0xBFC06A64)
        k.run(2);
        CALL(kDescStrNCmp, 0xBFC06A6C);
    RESUME(0xBFC06A6C)
        k.run(2);
        if (r[V0] == 0)
            GOTO(0xBFC06A80);
        k.run(2);
        r[A0] += 1;
        GOTO(0xBFC06A54);
    RESUME(0xBFC06A80)
        k.run(1);
        r[V0] = r[A0];
        r[RA] = k.load32(r[SP] + 20);
        k.run(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
