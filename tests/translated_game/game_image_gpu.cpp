// The GPU library's data in the standard game image: the driver table and its pointer, the
// print routine's word, the VRAM limits of the five GPU types, the register address words,
// the end packet of every ordering table, the move packet's fixed words, the formatted
// print's table of conversion characters with its digit characters, the tests' own font
// (gpu_oracle.h) and the library's messages, each within the room before the next datum.
#include <cstdlib>
#include <cstdio>
#include <map>

#include "tests/translated_game/game_image.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/gpu_oracle.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/kernel_call_addresses.h"

namespace gametest {

namespace {

using namespace game;

// Every text, in address order: the next one's address bounds the room of each (the last
// ends before the movie decoder's first message).
const std::map<u32, const char*>& texts()
{
    static const std::map<u32, const char*> kTexts = {
        {kPrintHexDigitText, "0123456789ABCDEF"},
        {kDumpTexturePageFormat, "tp %d %d %d %d\n"},
        {kDumpClutFormat, "clut %d %d\n"},
        {kDumpClipFormat, "clip %d %d %d %d\n"},
        {kDumpOffsetFormat, "ofs %d %d\n"},
        {kDumpWindowFormat, "tw %d %d %d %d\n"},
        {kDumpDitherFormat, "dtd %d\n"},
        {kDumpDisplayedAreaFormat, "dfe %d\n"},
        {kDumpDisplayFormat, "disp %d %d %d %d\n"},
        {kDumpScreenFormat, "scr %d %d %d %d\n"},
        {kDumpInterlaceFormat, "isi %d\n"},
        {kDump24BitFormat, "24 %d\n"},
        {kGpuDriverText, "dz gpu"},
        {kGpuResetBanner, "reset %x %x\n"},
        {kGpuResetTrace, "reset(%d)\n"},
        {kGpuDisplayModeTrace, "dispmode(%d)\n"},
        {kGpuDebugLevelLine, "level %d type %d flag %d\n"},
        {kGpuQueueModeTrace, "mode(%d)\n"},
        {kGpuDrawCallbackTrace, "cb(%x)\n"},
        {kGpuDisplayEnableTrace, "disp(%d)\n"},
        {kGpuSyncTrace, "sync(%d)\n"},
        {kGpuRectErrorLine, "bad %s\n"},
        {kGpuRectLine, "%d %d %d %d\n"},
        {kGpuRectTraceLine, "%s\n"},
        {kGpuFillLabel, "fill"},
        {kGpuLoadLabel, "load"},
        {kGpuStoreLabel, "store"},
        {kGpuMoveLabel, "move"},
        {kGpuClearTableTrace, "clear %x %d\n"},
        {kGpuClearTableReverseTrace, "rclear %x %d\n"},
        {kGpuDrawChainTrace, "draw %x\n"},
        {kGpuPutDrawEnvTrace, "putdraw %x\n"},
        {kGpuPutDrawEnvLinkedTrace, "putdrawl %x %x\n"},
        {kGpuPutDispEnvTrace, "putdisp %x\n"},
        {kGpuTimeOutStateFormat, "timeout %d %x %x %x\n"},
        {kGpuTimeOutRequestFormat, "last %x %x %x\n"},
    };
    return kTexts;
}

constexpr u32 kMovieFirstText = 0x800C0A88;  // the movie decoder's first message

// The conversion characters of the tests' table; every other one of 'X' to 'x' leads to the
// tail alone.
constexpr struct {
    char c;
    u32 entry;
} kConversions[] = {{'X', kGpuPrintHex}, {'c', kGpuPrintCharacter}, {'d', kGpuPrintDecimal},
                    {'s', kGpuPrintString}, {'x', kGpuPrintHex}};

} // namespace

const char* gpu_image_text(u32 address)
{
    auto it = texts().find(address);
    if (it == texts().end()) {
        std::fprintf(stderr, "game image: no GPU library text at 0x%08X\n", address);
        std::abort();
    }
    return it->second;
}

void add_gpu_data(GameImage& image)
{
    image.words(kGpuDriverTable, {kGpuDriverText, kGpuEnqueueByAddress, kGpuEnqueue, kGpuFillOperation,
                                  kGpuControlWrite, kGpuWordSend, kGpuListStart, kGpuDownloadOperation,
                                  kGpuUploadOperation, kGpuQueueAdvance, kGpuControlShadowRead, kGpuOtClearDma,
                                  kGpuInfoRead, kGpuQueueReset, kGpuStatusRead, kGpuSync});
    image.word(kGpuDriverPtr, kGpuDriverTable);
    image.word(kGpuDebugPrint, kPrintfStub);
    // The VRAM limits of types 0-4 (type 3, which this console's GPU gives, 1024 x 512), each
    // type's its own; the high halves are the tests' own, which no routine may take.
    image.words(kGpuVramWidthTable, {0xAAAA03E8, 0xAAAA0400, 0xAAAA0401, 0xAAAA0400, 0xAAAA0402});
    image.words(kGpuVramHeightTable, {0xBBBB01F4, 0xBBBB0400, 0xBBBB0401, 0xBBBB0200, 0xBBBB0402});
    image.words(kGpuMovePacket, {gpu_tag(kPacketEndMarker, 4), 0x80000000, 0, 0, 0});
    image.words(kOtTerminator, {kOtTerminatorTag, 0, 0, 0, 0});
    image.words(kGpuDataPortPtr, {0x1F801810, 0x1F801814, 0x1F8010A0, 0x1F8010A4, 0x1F8010A8, 0x1F8010E0,
                                  0x1F8010E4, 0x1F8010E8, 0x1F8010F0});

    std::vector<u32> conversions(kPrintConvEntries, kGpuPrintTail);
    for (const auto& c : kConversions)
        conversions[static_cast<u32>(c.c) - kPrintConvFirst] = c.entry;
    image.words(kPrintConvTable, conversions);
    image.word(kPrintHexDigits, kPrintHexDigitText);

    image.bytes(kDebugFontImage, gpu::font_image_bytes());
    std::string clut;
    for (u16 c : gpu::font_clut())
        clut += le16(c);
    image.bytes(kDebugFontClutData, clut);

    for (auto it = texts().begin(); it != texts().end(); ++it) {
        auto next = std::next(it);
        image.text_before(it->first, next == texts().end() ? kMovieFirstText : next->first, it->second);
    }
}

} // namespace gametest
