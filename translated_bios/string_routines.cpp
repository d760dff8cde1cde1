// The string and character routines: the kernel library's thirteen (case conversion, byte
// search, copy, bounded copy, append, bounded append, length, compare, bounded compare,
// first and last occurrence, substring search) and the boot's four (white-space test,
// bounded compare, copy, append). String bytes are read sign-extended and compared with the
// whole register; a byte search reads them zero-extended. Nothing tests an address for 0.
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

namespace {

// sltu: 1 when a is below b, unsigned.
constexpr u32 lt(u32 a, u32 b)
{
    return a < b ? 1 : 0;
}

} // namespace

// To upper case: a0 & ~0x20 when a0 - 0x61 is below 26, unsigned; the whole register.
BIOS_ROUTINE(VireZAZI, 1FC05858, 8, 0xBFC05868, 0xBFC05870)
{
    ROUTINE_BEGIN
        RUN(4);
        r[V1] = lt(r[A0] - 0x61, 26);
        r[V0] = r[A0];
        GOTO_IF(r[V1] == 0, 0xBFC05870);
    RESUME(0xBFC05868)
        RUN(2);
        r[V1] = ~0x20u;
        r[V0] = r[A0] & r[V1];
    RESUME(0xBFC05870)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// To lower case: a0 | 0x20 when a0 - 0x41 is below 26.
BIOS_ROUTINE(VireZAZI, 1FC05878, 7, 0xBFC05888, 0xBFC0588C)
{
    ROUTINE_BEGIN
        RUN(4);
        r[V1] = lt(r[A0] - 0x41, 26);
        r[V0] = r[A0];
        GOTO_IF(r[V1] == 0, 0xBFC0588C);
    RESUME(0xBFC05888)
        RUN(1);
        r[V0] = r[A0] | 0x20;
    RESUME(0xBFC0588C)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Find a byte: end = a0 + a2 (in a2); bytes read zero-extended, compared with all of a1.
BIOS_ROUTINE(VireZAZI, 1FC05894, 13, 0xBFC058A4, 0xBFC058A8, 0xBFC058B4, 0xBFC058BC, 0xBFC058C0)
{
    ROUTINE_BEGIN
        RUN(4);
        r[A2] = r[A0] + r[A2];
        GOTO_IF(r[A0] == r[A2], 0xBFC058BC);
    RESUME(0xBFC058A4)
        r[V1] = LOAD8U(r[A0]);
    RESUME(0xBFC058A8)
        RUN(3);
        r[V0] = r[A0];  // in the delay slot of the match test
        GOTO_IF(r[V1] == r[A1], 0xBFC058C0);
    RESUME(0xBFC058B4)
        RUN(2);
        r[A0] += 1;
        GOTO_IF(r[A0] != r[A2], 0xBFC058A4);
    RESUME(0xBFC058BC)
        RUN(1);
        r[V0] = 0;
    RESUME(0xBFC058C0)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Append: v0 = a0; a0 to the destination's terminator; then the source's bytes behind it,
// its terminator included.
BIOS_ROUTINE(VireZAZI, 1FC058C8, 17, 0xBFC058D8, 0xBFC058E4, 0xBFC058EC, 0xBFC058F0, 0xBFC05904)
{
    ROUTINE_BEGIN
        r[V1] = LOAD8S(r[A0]);
        RUN(3);
        r[V0] = r[A0];
        GOTO_IF(r[V1] == 0, 0xBFC058F0);
    RESUME(0xBFC058D8)
        RUN(1);
        r[A0] += 1;
        r[V1] = LOAD8S(r[A0]);
        RUN(1);
    RESUME(0xBFC058E4)
        RUN(2);
        GOTO_IF(r[V1] != 0, 0xBFC058D8);
    RESUME(0xBFC058EC)
        RUN(1);
    RESUME(0xBFC058F0)
        r[V1] = LOAD8S(r[A1]);
        RUN(1);
        r[A1] += 1;
        STORE8(r[A0], r[V1]);
        RUN(2);
        r[A0] += 1;
        GOTO_IF(r[V1] != 0, 0xBFC058F0);
    RESUME(0xBFC05904)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Copy: each source byte stored and both pointers advanced until a zero was stored.
BIOS_ROUTINE(VireZAZI, 1FC0590C, 9, 0xBFC05910, 0xBFC05928)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = r[A0];
    RESUME(0xBFC05910)
        r[V1] = LOAD8S(r[A1]);
        RUN(1);
        r[A1] += 1;
        STORE8(r[A0], r[V1]);
        RUN(3);
        r[A0] += 1;
        GOTO_IF(r[V1] != 0, 0xBFC05910);
    RESUME(0xBFC05928)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Bounded copy: exactly n bytes written, the source up to and with its terminator, then
// zeros (t0 notes that the terminator was read; a2 holds the end).
BIOS_ROUTINE(VireZAZI, 1FC05930, 15, 0xBFC05940, 0xBFC05948, 0xBFC05954, 0xBFC05958, 0xBFC05964)
{
    ROUTINE_BEGIN
        RUN(4);
        r[V0] = r[A0];
        r[A2] = r[A0] + r[A2];
        r[T0] = 0;
        GOTO_IF(r[A0] == r[A2], 0xBFC05964);
    RESUME(0xBFC05940)
        RUN(2);
        r[V1] = 0;
        GOTO_IF(r[T0] != 0, 0xBFC05954);
    RESUME(0xBFC05948)
        r[V1] = LOAD8S(r[A1]);
        RUN(2);
        r[A1] += 1;
        r[T0] = r[V1] == 0 ? 1 : 0;
    RESUME(0xBFC05954)
        STORE8(r[A0], r[V1]);
    RESUME(0xBFC05958)
        RUN(3);
        r[A0] += 1;
        GOTO_IF(r[A0] != r[A2], 0xBFC05940);
    RESUME(0xBFC05964)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// First occurrence: the address of the first byte equal to a1, or 0 at the terminator (a
// search for 0 gives 0).
BIOS_ROUTINE(VireZAZI, 1FC0596C, 12, not_taken(0xBFC0597C), 0xBFC05980, 0xBFC05984, 0xBFC0598C, 0xBFC05990, 0xBFC05994)
{
    ROUTINE_BEGIN
        r[V1] = LOAD8S(r[A0]);
        RUN(3);
        GOTO_IF(r[V1] == 0, 0xBFC05990);
    NOT_TAKEN(0xBFC0597C)
        RUN(1);
    RESUME(0xBFC05980)
        RUN(1);
        r[V0] = r[A0];
    RESUME(0xBFC05984)
        RUN(2);
        GOTO_IF(r[V1] == r[A1], 0xBFC05994);
    RESUME(0xBFC0598C)
        RUN(1);
        r[A0] += 1;
        GOTO(ENTRY);
    RESUME(0xBFC05990)
        RUN(1);
        r[V0] = 0;
    RESUME(0xBFC05994)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Last occurrence: v0 = 0, then the address of every byte equal to a1 up to the terminator.
BIOS_ROUTINE(VireZAZI, 1FC0599C, 12, 0xBFC059A0, 0xBFC059B0, 0xBFC059B8, 0xBFC059BC, 0xBFC059C4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = 0;
    RESUME(0xBFC059A0)
        r[V1] = LOAD8S(r[A0]);
        RUN(3);
        GOTO_IF(r[V1] == 0, 0xBFC059C4);
    RESUME(0xBFC059B0)
        RUN(2);
        GOTO_IF(r[V1] != r[A1], 0xBFC059BC);
    RESUME(0xBFC059B8)
        RUN(1);
        r[V0] = r[A0];
    RESUME(0xBFC059BC)
        RUN(2);
        r[A0] += 1;
        GOTO(0xBFC059A0);
    RESUME(0xBFC059C4)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Length: the bytes before the terminator. Only v0 and v1 change.
BIOS_ROUTINE(VireZAZI, 1FC059CC, 10, 0xBFC059D0, 0xBFC059E4, 0xBFC059EC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = 0;
    RESUME(0xBFC059D0)
        RUN(1);
        r[V1] = LOAD8S(r[A0] + r[V0]);
        RUN(3);
        GOTO_IF(r[V1] == 0, 0xBFC059EC);
    RESUME(0xBFC059E4)
        RUN(2);
        r[V0] += 1;
        GOTO(0xBFC059D0);
    RESUME(0xBFC059EC)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Bounded append: at most n source bytes behind the destination's terminator (a2 = the
// end), and a terminator always written.
BIOS_ROUTINE(VireZAZI, 1FC059F4, 20, 0xBFC059FC, 0xBFC05A0C, 0xBFC05A14, 0xBFC05A1C, 0xBFC05A24, 0xBFC05A30,
             0xBFC05A3C)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = r[A0];
    RESUME(0xBFC059FC)
        r[V1] = LOAD8S(r[A0]);
        RUN(3);
        GOTO_IF(r[V1] == 0, 0xBFC05A14);
    RESUME(0xBFC05A0C)
        RUN(2);
        r[A0] += 1;
        GOTO(0xBFC059FC);
    RESUME(0xBFC05A14)
        RUN(2);
        r[A2] = r[A0] + r[A2];
    RESUME(0xBFC05A1C)
        RUN(2);
        GOTO_IF(r[A0] == r[A2], 0xBFC05A3C);
    RESUME(0xBFC05A24)
        r[V1] = LOAD8S(r[A1]);
        RUN(2);
        r[A1] += 1;
        GOTO_IF(r[V1] == 0, 0xBFC05A3C);
    RESUME(0xBFC05A30)
        STORE8(r[A0], r[V1]);
        RUN(2);
        r[A0] += 1;
        GOTO(0xBFC05A1C);
    RESUME(0xBFC05A3C)
        RUN(1);
        STORE8(r[A0], 0);  // in the delay slot of the return
        RETURN();
    ROUTINE_END
}

// Compare: first - second at the first difference, 0 at a common terminator.
BIOS_ROUTINE(VireZAZI, 1FC05A44, 9, 0xBFC05A58, 0xBFC05A60)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8S(r[A0]);
        r[V1] = LOAD8S(r[A1]);
        RUN(3);
        r[A0] += 1;
        GOTO_IF(r[V0] != r[V1], 0xBFC05A60);
    RESUME(0xBFC05A58)
        RUN(2);
        r[A1] += 1;
        GOTO_IF(r[V0] != 0, ENTRY);
    RESUME(0xBFC05A60)
        RUN(2);
        r[V0] = r[V0] - r[V1];
        RETURN();
    ROUTINE_END
}

// The bounded compare, in the library and again for the boot: at most n bytes, a3 the
// index; 0 for n = 0 without reading. Only v0, v1 and a3 change.
#define BOUNDED_COMPARE(loop, read, differ, more, done)                                                        \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            RUN(3);                                                                                            \
            r[A3] = 0;                                                                                         \
            r[V0] = 0;                                                                                         \
            r[V1] = 0;                                                                                         \
        RESUME(loop)                                                                                           \
            RUN(2);                                                                                            \
            GOTO_IF(r[A3] == r[A2], done);                                                                     \
        RESUME(read)                                                                                           \
            RUN(1);                                                                                            \
            r[V0] = LOAD8S(r[A0] + r[A3]);                                                                     \
            RUN(1);                                                                                            \
            r[V1] = LOAD8S(r[A1] + r[A3]);                                                                     \
        RESUME(differ)                                                                                         \
            RUN(2);                                                                                            \
            r[A3] += 1;                                                                                        \
            GOTO_IF(r[V0] != r[V1], done);                                                                     \
        RESUME(more)                                                                                           \
            RUN(2);                                                                                            \
            GOTO_IF(r[V0] != 0, loop);                                                                         \
        RESUME(done)                                                                                           \
            RUN(2);                                                                                            \
            r[V0] = r[V0] - r[V1];                                                                             \
            RETURN();                                                                                          \
        ROUTINE_END                                                                                            \
    }

BIOS_ROUTINE(VireZAZI, 1FC05A68, 15, 0xBFC05A74, 0xBFC05A7C, 0xBFC05A8C, 0xBFC05A94, 0xBFC05A9C)
BOUNDED_COMPARE(0xBFC05A74, 0xBFC05A7C, 0xBFC05A8C, 0xBFC05A94, 0xBFC05A9C)

BIOS_ROUTINE(VireZAZI, 1FC069B8, 15, 0xBFC069C4, 0xBFC069CC, 0xBFC069DC, 0xBFC069E4, 0xBFC069EC)
BOUNDED_COMPARE(0xBFC069C4, 0xBFC069CC, 0xBFC069DC, 0xBFC069E4, 0xBFC069EC)

// Substring search: a0 the position, a1 the sought string, a2 its length across the calls
// of the length and the bounded compare (neither changes them); a 24-byte frame, ra at +20.
BIOS_ROUTINE(VireZAZI, 1FC05AA4, 22, 0xBFC05AB8, 0xBFC05AC0, 0xBFC05AD0, 0xBFC05AD4, 0xBFC05AE4, 0xBFC05AEC,
             0xBFC05AF4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= kSubstringFrame;
        STORE32(r[SP] + kSubstringFrame - 4, r[RA]);
        RUN(3);
        r[A2] = r[A0];
        r[A0] = r[A1];
        CALL(kLength, 0xBFC05AB8);
    RESUME(0xBFC05AB8)
        RUN(2);
        r[A0] = r[A2];
        r[A2] = r[V0];
    RESUME(0xBFC05AC0)
        r[V1] = LOAD8S(r[A0]);
        RUN(3);
        GOTO_IF(r[V1] != 0, 0xBFC05AE4);
    RESUME(0xBFC05AD0)
        RUN(1);
        r[V0] = 0;
    RESUME(0xBFC05AD4)
        r[RA] = LOAD32(r[SP] + kSubstringFrame - 4);
        RUN(3);
        r[SP] += kSubstringFrame;
        RETURN();
    RESUME(0xBFC05AE4)
        RUN(2);
        CALL(kBoundedCompare, 0xBFC05AEC);
    RESUME(0xBFC05AEC)
        RUN(2);
        const bool equal = r[V0] == 0;
        r[V0] = r[A0];  // in the delay slot of the test
        GOTO_IF(equal, 0xBFC05AD4);
    RESUME(0xBFC05AF4)
        RUN(2);
        r[A0] += 1;
        GOTO(0xBFC05AC0);
    ROUTINE_END
}

// White-space test: 1 for 0x20 or a0 - 9 below 5 (unsigned, the whole register), else 0.
BIOS_ROUTINE(VireZAZI, 1FC0699C, 7, 0xBFC069A8, 0xBFC069B0)
{
    ROUTINE_BEGIN
        RUN(3);
        r[V1] = 0x20;
        r[V0] = 1;
        GOTO_IF(r[A0] == r[V1], 0xBFC069B0);
    RESUME(0xBFC069A8)
        RUN(2);
        r[V0] = lt(r[A0] - 9, 5);
    RESUME(0xBFC069B0)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// The boot's copy: up to and with the terminator; v0 = the last byte copied (0), a0 and a1
// left one past their terminators.
BIOS_ROUTINE(VireZAZI, 1FC06A8C, 7, 0xBFC06AA0)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8S(r[A1]);
        RUN(1);
        r[A1] += 1;
        STORE8(r[A0], r[V0]);
        RUN(2);
        r[A0] += 1;
        GOTO_IF(r[V0] != 0, ENTRY);
    RESUME(0xBFC06AA0)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// The boot's append: a0 to its terminator, then the source copied there; v0 = 0.
BIOS_ROUTINE(VireZAZI, 1FC06AA8, 15, 0xBFC06AB8, 0xBFC06AC0, 0xBFC06AC8, 0xBFC06ADC)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8S(r[A0]);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0xBFC06AC8);
    RESUME(0xBFC06AB8)
        RUN(1);
        r[A0] += 1;
        r[V0] = LOAD8S(r[A0]);
    RESUME(0xBFC06AC0)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC06AB8);
    RESUME(0xBFC06AC8)
        r[V0] = LOAD8S(r[A1]);
        RUN(1);
        r[A1] += 1;
        STORE8(r[A0], r[V0]);
        RUN(2);
        r[A0] += 1;
        GOTO_IF(r[V0] != 0, 0xBFC06AC8);
    RESUME(0xBFC06ADC)
        RUN(2);
        RETURN();
    ROUTINE_END
}
