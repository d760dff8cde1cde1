// The interrupt manager's, its layers' and the vertical-sync routine's data in the standard
// game image: the manager's table as the game image has it (entries 1 and 5 empty until the
// install), the pointer words of the registers they reach, and the texts they print; and the
// wait's poll loop as instruction words, for the runs that count its passes.
#include "tests/translated_game/game_image.h"

#include <iterator>

#include "guest/game_vsync_wait_loop.h"
#include "translated_game/cd_addresses.h"
#include "translated_game/interrupt_addresses.h"
#include "translated_game/timing_addresses.h"

namespace gametest {

void add_interrupt_data(GameImage& image)
{
    using namespace game;
    image.words(kCallbackManager, {kManagerIdText, 0, kManagerSetIrqHandler, kManagerInstall, kManagerStop, 0,
                                   kManagerRestart, kManagerState});
    image.word(kCallbackManagerPtr, kCallbackManager);
    image.words(kIStatPtr, {0x1F801070, 0x1F801074, 0x1F8010F0});
    image.word(kRcnt1ModePtr, 0x1F801114);
    image.word(kDicrPtr, 0x1F8010F4);
    image.word(kDmaChannelBasePtr, 0x1F801080);
    image.word(kGpuStatPtr, 0x1F801814);
    image.word(kTimer1Ptr, 0x1F801110);

    image.text_before(kVsyncTimeOutText, kManagerIdText, kVsyncTimeOutTextValue);
    image.text_before(kManagerIdText, kUnexpectedIrqFormat, "dz: callback manager");
    image.text_before(kUnexpectedIrqFormat, kStrayIrqFormat, kUnexpectedIrqFormatValue);
    image.text_before(kStrayIrqFormat, kDmaReportFormat, kStrayIrqFormatValue);
    image.text_before(kDmaReportFormat, kDmaChannelFormat, kDmaReportFormatValue);
    image.text_before(kDmaChannelFormat, kCdStartUpFailedText, kDmaChannelFormatValue);
}

void add_vsync_wait_loop_code(GameImage& image)
{
    using guest_words::game_vsync_wait_loop;
    // From 0x800CE070 to the end of the counter's re-read (0x800CE0DC); the alignment's
    // padding after them is left out.
    constexpr size_t kWords = (0x800CE0DC - 0x800CE070) / 4;
    static_assert(guest_words::game_vsync_wait_loop_address == 0x800CE070 && std::size(game_vsync_wait_loop) >= kWords);
    // The re-read's lui and lw (the 22nd and 23rd words) reach the blank counter.
    static_assert((game_vsync_wait_loop[21] << 16) + static_cast<u32>(static_cast<i16>(game_vsync_wait_loop[22] & 0xFFFF)) ==
                  game::kVblankCount);
    image.code(guest_words::game_vsync_wait_loop_address,
               std::vector<u32>(std::begin(game_vsync_wait_loop), std::begin(game_vsync_wait_loop) + kWords));
}

} // namespace gametest
