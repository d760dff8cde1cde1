// The intro shell's animation presets: every track restarted from what its target holds
// now, at the default speed, then the end values (and for presets 3 and 4 the speeds) of
// one of five presets written into the track table. The stores keep the shell's order; the
// default shares preset 1's store tail, so its end bytes follow that tail's order.
#include "translated_bios/shell_addresses.h"
#include "translated_bios/shell_kit.h"

using namespace kit;
using namespace virezazi::shell;

namespace {

constexpr u32 kBase = kTrackTable;

// The common part's stores: record starts (the targets' values), positions (0) and steps.
struct CommonStore {
    u8 offset;
    u8 kind;  // 0 start, 1 position, 2 step
};
constexpr CommonStore kCommonOrder[17] = {{0, 0},  {132, 1}, {108, 1}, {24, 0},  {84, 1}, {60, 1},
                                          {48, 0}, {36, 1},  {12, 1},  {72, 0},  {136, 2}, {112, 2},
                                          {96, 0}, {88, 2},  {40, 2},  {120, 0}, {16, 2}};

} // namespace

#define SHELL_READ_START(rec)                                                                                  \
    {                                                                                                          \
        const u32 target = LOAD32(kBase + 24 * (rec) + 8);                                                     \
        start[rec] = LOAD32(target);                                                                           \
    }
#define SHELL_COMMON_STORE(i)                                                                                  \
    STORE32(kBase + kCommonOrder[i].offset, kCommonOrder[i].kind == 0   ? start[kCommonOrder[i].offset / 24]   \
                                            : kCommonOrder[i].kind == 1 ? 0                                    \
                                                                        : r[V1]);

// a0 = the preset. The common part reads the step (the default speed) into v1 and each of
// records 0-5's targets, then makes its seventeen stores; the presets are tested 3, 4, 1,
// 2, and 1 and the default share their store tail.
BIOS_ROUTINE(VireZAZI, 1FC0C110, 103, 0x80031C9C, 0x80031CA8, 0x80031CB4, 0x80031CBC, not_taken(0x80031CC4), 0x80031CD4,
             0x80031CF4, 0x80031D10, 0x80031D40, 0x80031D80)
{
    ROUTINE_BEGIN
        r[V1] = LOAD32(kTrackSpeed);
        u32 start[6];
        REPEAT(6, SHELL_READ_START)
        REPEAT(17, SHELL_COMMON_STORE)
        RUN(5);
    RESUME(0x80031C9C)
        RUN(3);
        GOTO_IF(r[A0] == 3, 0x80031D40);
    RESUME(0x80031CA8)
        RUN(3);
        GOTO_IF(r[A0] == 4, 0x80031D10);
    RESUME(0x80031CB4)
        RUN(2);
        GOTO_IF(r[A0] == 1, 0x80031D80);
    RESUME(0x80031CBC)
        RUN(2);
        GOTO_IF(r[A0] != 2, 0x80031CF4);
    NOT_TAKEN(0x80031CC4)
        RUN(4);
    RESUME(0x80031CD4)  // preset 2
        STORE16(kBase + 4, 0x123C);
        STORE16(kBase + 28, 0xFFFF9CDC);
        STORE8(kBase + 30, 0xFFFFFF9C);
        STORE8(kBase + 6, 0);
        STORE32(kBase + 76, 0);
        STORE32(kBase + 100, 0x0AAA);
        STORE32(kBase + 124, 0);
        RUN(1);
        RETURN();
    RESUME(0x80031CF4)  // the default's values, then the shared tail
        RUN(7);
        GOTO(0x80031D80);
    RESUME(0x80031D10)  // preset 4: black ends for records 0-2, a quarter speed for 0-2
        RUN(2);  // step >> 2, and one more instruction before the stores
        const u32 quarter = sra(r[V1], 2);
        STORE16(kBase + 4, 0);
        STORE8(kBase + 6, 0);
        STORE16(kBase + 28, 0);
        STORE8(kBase + 30, 0);
        STORE16(kBase + 52, 0);
        STORE8(kBase + 54, 0);
        STORE32(kBase + 64, quarter);
        STORE32(kBase + 40, quarter);
        STORE32(kBase + 16, quarter);
        RUN(1);
        RETURN();
    RESUME(0x80031D40)  // preset 3: white ends, record 6 and 0-2 at a quarter speed, 3-5 stopped
        RUN(2);  // -1 for the ends, step >> 2
        const u32 quarter = sra(r[V1], 2);
        STORE16(kBase + 4, 0xFFFF);
        STORE8(kBase + 6, 0xFF);
        STORE16(kBase + 28, 0xFFFF);
        STORE8(kBase + 30, 0xFF);
        STORE16(kBase + 52, 0xFFFF);
        STORE8(kBase + 54, 0xFF);
        STORE32(kBase + 160, quarter);
        STORE32(kBase + 64, quarter);
        STORE32(kBase + 40, quarter);
        STORE32(kBase + 16, quarter);
        STORE32(kBase + 136, 0);
        STORE32(kBase + 112, 0);
        STORE32(kBase + 88, 0);
        RUN(1);
        RETURN();
    RESUME(0x80031D80)  // preset 1, or the default
        RUN(3);
        // The default's values sit in registers by now; its two middle stores come in the
        // tail's order (the end bytes of records 0 and 1 are written in one block either way).
        const bool one = r[A0] == 1;
        STORE16(kBase + 4, one ? 0x5B24 : 0x4000);
        STORE16(kBase + 28, one ? 0xFFFFE098 : 0xFFFFDC9C);
        STORE8(kBase + 6, one ? 0 : 91);
        STORE8(kBase + 30, one ? 0xFFFFFF9B : 0xFFFFFFDA);
        STORE32(kBase + 76, 0x3000);
        STORE32(kBase + 100, 0x2AAA);
        STORE32(kBase + 124, 0x2000);
        RUN(1);
        RETURN();
    ROUTINE_END
}
#undef SHELL_READ_START
#undef SHELL_COMMON_STORE
