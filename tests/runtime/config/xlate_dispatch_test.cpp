// The dispatch loop runs the text translation at a function's entry: the translated game
// function reads the translation through its argument register.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/config/text_xlate.h"
#include "runtime/machine/code_pages.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/timers.h"
#include "runtime/core/irq_check.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/kit/translated_kit.h"
#include "runtime/guest_code/game_dispatch.h"
#include "tests/support/core_power_on.h"
#include "runtime/sio/sio.h"
#include "tests/runtime/config/xlate_test_support.h"

using namespace kit;
using namespace xlate_test;

namespace {
const PsxBiosImage kImage = {0x500, 0x4BA0, 0x1E4D4, 0x30000, 0, 0x80000, 0, 0, "", "XLATE", 1, 0x1FC0A500, 0x13D44};
}
// Defines the XlateProbe_psx_bios_backend object that SetUp powers the core on with.
PSX_DEFINE_BIOS_BACKEND(XlateProbe, "xlate-probe", kImage);

// A game function that takes the first two bytes of the text a0 points at.
GAME_ROUTINE(800C6100, 4)
{
    // Leaves a0 untouched, so after the run the test can still see which pointer the routine was
    // entered with.
    ROUTINE_BEGIN
        OP(lbu, V0, A0, 0);
        OP(lbu, V1, A0, 1);
        JR(RA, OP(nop));
    ROUTINE_END
}

namespace {


class XlateDispatch : public XlateTest {
protected:
    void SetUp() override
    {
        XlateTest::SetUp();
        core_rig::power_on(&ctx_, &XlateProbe_psx_bios_backend);
        core_rig::register_game_text();
        // The CPU accepts interrupts, but i_mask is cleared next, so no source can raise one
        // during the dispatch.
        ctx_.cop0[kCop0Sr] = kSrIec | kSrIm2;
        i_mask = 0;
    }

    CPUState ctx_{};
};

TEST_F(XlateDispatch, TheFunctionEnteredReadsTheTranslation)
{
    const Bytes hai = sjis("はい");
    Tables t;
    t.write("t.toml", "[[entry]]\nsrc_hex = \"" + hex_of(hai) + "\"\nen = \"Yes\"\n");
    // Starts one byte early so that a zero stands before the text as well as after it, with the
    // text itself at 0x80100000.
    put(0x80100000 - 1, Bytes{0} + hai + Bytes{0});

    // Sets a0 again for every run, because a translated run leaves it pointing elsewhere.
    auto run = [&] {
        ctx_.gpr[A0] = 0x80100000;
        ctx_.gpr[SP] = kSp;
        ctx_.gpr[RA] = 0;
        psx_dispatch(&ctx_, 0x800C6100);
        return Bytes{uint8_t(ctx_.gpr[V0]), uint8_t(ctx_.gpr[V1])};
    };
    init(t.root(), "off");
    EXPECT_EQ(hex_of(run()), hex_of(Bytes(hai.begin(), hai.begin() + 2)));
    init(t.root(), "en");
    // The table holds a plain "Yes", yet the routine reads the two bytes of a full-width Y.
    EXPECT_EQ(hex_of(run()), hex_of(sjis("Ｙ")));
    EXPECT_EQ(ctx_.gpr[A0], kScratch);
}

} // namespace
