// The intro shell's animation presets: every track restarted from what its target holds
// now, at the default speed, then the end values (and for presets 3 and 4 the speeds) of
// one of five presets written into the track table. The stores keep the shell's order.
#include "translated_bios/shell_addresses.h"
#include "translated_bios/shell_kit.h"

using namespace kit;
using namespace virezazi::shell;

namespace {

constexpr u32 kBase = kTrackTable;

struct PresetStore {
    u8 width;  // 1, 2 or 4 bytes
    u8 offset;
    u32 value;
};

// Presets 1 and 0 (every other number) differ only in their first four stores.
constexpr PresetStore kPreset1[7] = {{2, 4, 0x5B24}, {2, 28, 0xFFFFE098}, {1, 6, 0},  {1, 30, 0xFFFFFF9B},
                                     {4, 76, 0x3000}, {4, 100, 0x2AAA},     {4, 124, 0x2000}};
constexpr PresetStore kPreset2[7] = {{2, 4, 0x123C}, {2, 28, 0xFFFF9CDC}, {1, 30, 0xFFFFFF9C}, {1, 6, 0},
                                     {4, 76, 0},      {4, 100, 0x0AAA},     {4, 124, 0}};
constexpr PresetStore kPresetOther[7] = {{2, 4, 0x4000}, {1, 6, 91},       {2, 28, 0xFFFFDC9C}, {1, 30, 0xFFFFFFDA},
                                         {4, 76, 0x3000}, {4, 100, 0x2AAA}, {4, 124, 0x2000}};

template <class K>
[[gnu::always_inline]] inline void put(K& k, const PresetStore& s)
{
    if (s.width == 1)
        k.store8(kBase + s.offset, s.value);
    else if (s.width == 2)
        k.store16(kBase + s.offset, s.value);
    else
        k.store32(kBase + s.offset, s.value);
}

} // namespace

// a0 = the preset. The common part reads the step (the default speed) into v1 and each of
// records 0-5's targets, then makes its seventeen stores; the presets are tested 3, 4, 1,
// 2, and 1 and the default share their store tail.
BIOS_ROUTINE(VireZAZI, 1FC0C110, 103, 0x80031C9C, 0x80031CA8, 0x80031CB4, 0x80031CBC, 0x80031CD4,
             0x80031CF4, 0x80031D10, 0x80031D40, 0x80031D80)
{
    ROUTINE_BEGIN
    {
        r[V1] = k.load32(kTrackSpeed);
        u32 start[6];
        #pragma GCC unroll 32
        for (u32 rec = 0; rec < 6; ++rec)
            start[rec] = k.load32(k.load32(kBase + 24 * rec + 8));
        struct Store {
            u8 offset;
            u8 kind;  // 0 start, 1 position, 2 step
        };
        static constexpr Store kOrder[17] = {{0, 0},   {132, 1}, {108, 1}, {24, 0},  {84, 1},  {60, 1},
                                             {48, 0},  {36, 1},  {12, 1},  {72, 0},  {136, 2}, {112, 2},
                                             {96, 0},  {88, 2},  {40, 2},  {120, 0}, {16, 2}};
        #pragma GCC unroll 32
        for (const Store& s : kOrder) {
            const u32 value = s.kind == 0 ? start[s.offset / 24] : s.kind == 1 ? 0 : r[V1];
            k.store32(kBase + s.offset, value);
        }
        SHELL_FILL();
    }
    RESUME(0x80031C9C)
        k.run(3);
        if (r[A0] == 3)
            GOTO(0x80031D40);
    RESUME(0x80031CA8)
        k.run(3);
        if (r[A0] == 4)
            GOTO(0x80031D10);
    RESUME(0x80031CB4)
        k.run(2);
        if (r[A0] == 1)
            GOTO(0x80031D80);
    RESUME(0x80031CBC)
        k.run(2);
        if (r[A0] != 2)
            GOTO(0x80031CF4);
        SHELL_FILL();
    RESUME(0x80031CD4)  // preset 2
        #pragma GCC unroll 32
        for (const PresetStore& s : kPreset2)
            put(k, s);
        k.run(1);
        RETURN();
    RESUME(0x80031CF4)  // the default's values, then the shared tail
        SHELL_FILL();
        GOTO(0x80031D80);
    RESUME(0x80031D10)  // preset 4: black ends for records 0-2, a quarter speed for 0-2
    {
        k.run(1);
        const u32 quarter = sra(r[V1], 2);
        const PresetStore stores[9] = {{2, 4, 0},  {1, 6, 0},  {2, 28, 0},       {1, 30, 0},      {2, 52, 0},
                                       {1, 54, 0}, {4, 64, quarter}, {4, 40, quarter}, {4, 16, quarter}};
        #pragma GCC unroll 32
        for (const PresetStore& s : stores)
            put(k, s);
        k.run(1);
        RETURN();
    }
    RESUME(0x80031D40)  // preset 3: white ends, record 6 and 0-2 at a quarter speed, 3-5 stopped
    {
        k.run(1);
        const u32 quarter = sra(r[V1], 2);
        const u32 ones = 0xFFFFFFFF;
        const PresetStore stores[13] = {{2, 4, ones},      {1, 6, ones},      {2, 28, ones},     {1, 30, ones},
                                        {2, 52, ones},     {1, 54, ones},     {4, 160, quarter}, {4, 64, quarter},
                                        {4, 40, quarter},  {4, 16, quarter},  {4, 136, 0},       {4, 112, 0},
                                        {4, 88, 0}};
        #pragma GCC unroll 32
        for (const PresetStore& s : stores)
            put(k, s);
        k.run(1);
        RETURN();
    }
    RESUME(0x80031D80)  // preset 1, or the default
    {
        k.run(3);
        const PresetStore* stores = r[A0] == 1 ? kPreset1 : kPresetOther;
        #pragma GCC unroll 32
        for (u32 i = 0; i < 7; ++i)
            put(k, stores[i]);
        k.run(1);
        RETURN();
    }
    ROUTINE_END
}
