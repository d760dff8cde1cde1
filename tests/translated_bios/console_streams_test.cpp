// The console streams and character I/O on a console device that is a recording double
// (a stream device named as the console): what descriptor 1 is given to write, and keys
// the test feeds descriptor 0, one byte per read.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/device_layer_fixture.h"
#include "translated_bios/device_layer_addresses.h"
#include "translated_bios/library_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;
using namespace virezazi::devlayer;

// Runs the BIOS console routines on a simulated machine and checks three things against each
// other: the result register, the bytes that reach the device, and the column word in RAM. Most
// tests build a fresh console fixture, feed it keys or plant a column, call a routine by address
// and then read those back. The column outlasts a call, so a test that makes several calls sees
// the earlier output's effect unless it resets the word.
constexpr u32 kV0 = 2;
constexpr u32 kA1 = 5;
constexpr u32 kA2 = 6;
constexpr u32 kNames = 0x80181000;
constexpr u32 kText = 0x80182000;
constexpr u32 kLine = 0x80183000;
constexpr u32 kMinus1 = 0xFFFFFFFF;

struct Console {
    BiosMachine m;
    // Declared after `m` because its construction uses the machine. The handlers set below capture
    // `this`, so a Console must stay where it was built.
    DoubleDevice tty{m, 0, kNames, "tty", kDevFlagStream};
    std::string written;
    std::deque<u8> keys;

    Console()
    {
        route_device_layer_calls(m);
        open_by_hand(m, 0, kModeRead, tty);
        open_by_hand(m, 1, kModeWrite, tty);
        tty.on(kOpStreamWrite, [this](CPUState* ctx) {
            written += BiosMachine::current()->bytes(ctx->gpr[kA1], ctx->gpr[kA2]);
            // Answers the full count, as a complete write does; the character outputs hand this
            // back as their result of 1.
            ctx->gpr[kV0] = ctx->gpr[kA2];
        });
        tty.on(kOpStreamRead, [this](CPUState* ctx) {
            // An empty queue answers 0 bytes and leaves the buffer alone, which is how a test
            // stages end of file.
            if (keys.empty()) {
                ctx->gpr[kV0] = 0;
                return;
            }
            BiosMachine::current()->put_bytes(ctx->gpr[kA1], std::string(1, static_cast<char>(keys.front())));
            keys.pop_front();
            ctx->gpr[kV0] = 1;
        });
    }
    void type(const std::string& k) { keys.insert(keys.end(), k.begin(), k.end()); }
};

TEST(ConsoleStreams, ATabWritesSpacesToTheNextMultipleOf8)
{
    // A column already on a multiple still moves a whole stop: 8 writes 8 spaces and ends at 16,
    // while 5 writes 3 and ends at 8.
    const std::pair<u32, u32> cases[] = {{0, 8}, {5, 3}, {8, 8}, {15, 1}};
    for (const auto& [column, spaces] : cases) {
        Console c;
        c.m.put_word(kConsoleColumn, column);
        ASSERT_EQ(c.m.call(kConsolePutChar, {'\t'}), End::Returned);
        EXPECT_EQ(c.written, std::string(spaces, ' ')) << column;
        EXPECT_EQ(c.m.r[kV0], 0u);
        EXPECT_EQ(c.m.word(kConsoleColumn), column + spaces);
    }
}

TEST(ConsoleStreams, ALineFeedLeavesAsOneCrAndStartsTheColumnAgain)
{
    Console c;
    ASSERT_EQ(c.m.call(kConsolePutChar, {'A'}), End::Returned);
    EXPECT_EQ(c.m.r[kV0], 1u) << "the write's answer";
    ASSERT_EQ(c.m.call(kConsolePutChar, {'\n'}), End::Returned);
    EXPECT_EQ(c.written, "A\r");
    EXPECT_EQ(c.m.word(kConsoleColumn), 0u);
    ASSERT_EQ(c.m.call(kConsolePutChar, {'\r'}), End::Returned);
    EXPECT_EQ(c.written, "A\r\r");
    EXPECT_EQ(c.m.word(kConsoleColumn), 1u) << "a CR passed itself counts a column";
}

TEST(ConsoleStreams, CharactersOnADescriptorFoldEndOfFileAndByte0xFFIntoMinus1)
{
    struct Case {
        std::string keys;
        u32 result;
    };
    // The byte comes back sign-extended: 0x80 gives 0xFFFFFF80, so 0xFF gives the same word as a
    // read of 0 bytes and a caller can't tell them apart.
    const Case cases[] = {{"", kMinus1}, {"\xFF", kMinus1}, {"a", 0x61}, {"\x80", 0xFFFFFF80}};
    for (const Case& k : cases) {
        Console c;
        c.type(k.keys);
        ASSERT_EQ(c.m.call(kFileGetChar, {0}), End::Returned);
        EXPECT_EQ(c.m.r[kV0], k.result);
    }
    Console c;
    // Only the low byte of the character is written: 0x141 leaves as 0x41, 'A'. The second
    // argument is the descriptor.
    ASSERT_EQ(c.m.call(kFilePutChar, {0x141, 1}), End::Returned);
    EXPECT_EQ(c.written, "A");
    EXPECT_EQ(c.m.r[kV0], 1u);
    EXPECT_EQ(c.m.word(kConsoleColumn), 0u) << "only the console's own output counts columns";
}

TEST(ConsoleStreams, TheConsoleKeyHasBit7Cleared)
{
    Console c;
    c.type("\xC1");
    ASSERT_EQ(c.m.call(kConsoleGetChar), End::Returned);
    EXPECT_EQ(c.m.r[kV0], 0x41u);
}

TEST(ConsoleStreams, TheLineEditorStoresEchoesAndRefuses)
{
    struct Case {
        const char* what;
        std::string keys;
        std::string line;
        std::string echo;
    };
    // Each line's last key ends it, CR or LF alike, and is echoed as one CR. A rub-out echoes BS,
    // space, BS; a refused key echoes BEL. In the last case 125 characters are stored and the
    // 126th is refused, since the terminating zero takes the last of the 126 bytes.
    const Case cases[] = {
        {"BS at the start", "\b\r", "", "\a\r"},
        {"DEL at the start is stored", "\x7F\r", "\x7F", "\x7F\r"},
        {"a b BS c", "ab\bc\r", "ac", "ab\b \bc\r"},
        {"DEL rubs out too", "ab\x7F\n", "a", "ab\b \b\r"},
        {"a TAB is a space", "a\tb\r", "a b", "a b\r"},
        {"literal next takes a CR", "\x16\rz\r", "\rz", "\rz\r"},
        {"another control key", "a\x01\r", "a", "a\a\r"},
        {"a full line", std::string(126, 'x') + "\r", std::string(125, 'x'), std::string(125, 'x') + "\a\r"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Console c;
        c.type(k.keys);
        // Fills four bytes beyond the 126 the editor may use, so an overrun would show as a
        // changed '#'.
        c.m.fill(kLine, 130, '#');
        ASSERT_EQ(c.m.call(kConsoleReadLine, {kLine}, 120), End::Returned);
        EXPECT_EQ(c.m.r[kV0], kLine);
        EXPECT_EQ(c.m.text(kLine), k.line);
        EXPECT_EQ(c.written, k.echo);
        EXPECT_EQ(c.m.word(kConsoleColumn), 0u);
        EXPECT_EQ(c.m.bytes(kLine + 126, 4), "####") << "nothing past the 126 bytes";
        EXPECT_TRUE(c.keys.empty());
    }
}

TEST(ConsoleStreams, SetUpWithAnotherKindOnlyRemovesTheConsoleDevice)
{
    Console c;
    ASSERT_EQ(c.m.call(kConsoleSetup, {2}), End::Returned);
    EXPECT_EQ(c.tty.calls(kOpShutdown).size(), 1u);
    EXPECT_EQ(c.m.word(c.tty.record() + kDevName), 0u);
    std::vector<u32> codes;
    // Masking off the top three address bits matches the port through whichever MIPS segment it
    // was written.
    for (const DeviceWrite& w : c.m.device_writes())
        if ((w.address & 0x1FFFFFFF) == (kBootStatusPort & 0x1FFFFFFF))
            codes.push_back(w.value);
    EXPECT_EQ(codes, (std::vector<u32>{3, 4}));
    // Removing the device leaves both descriptors open on it, with no close sent.
    EXPECT_EQ(c.m.word(descriptor_address(0) + kFdMode), kModeRead);
    EXPECT_EQ(c.m.word(descriptor_address(1) + kFdMode), kModeWrite);
    EXPECT_TRUE(c.tty.calls(kOpClose).empty());
}

TEST(ConsoleStreams, StandardStreamsStopAtAFailedInputOpen)
{
    BiosMachine m;
    route_device_layer_calls(m);
    PrintRecorder prints(m);
    DoubleDevice con(m, 0, kNames, "con", 0);
    open_by_hand(m, 0, kModeRead, con);
    open_by_hand(m, 1, kModeWrite, con);
    ASSERT_EQ(m.call(kOpenStandardStreams), End::Returned);
    EXPECT_EQ(m.r[kV0], kMinus1) << "no console device is installed";
    // Both old descriptors are closed before the input open is tried, so its failure leaves
    // neither open; the single open call below shows the output was never attempted.
    EXPECT_EQ(con.calls(kOpClose).size(), 2u);
    EXPECT_EQ(m.word(descriptor_address(0) + kFdMode), 0u);
    EXPECT_EQ(m.word(descriptor_address(1) + kFdMode), 0u);
    EXPECT_EQ(m.calls_to(kFileOpen).size(), 1u);
}

TEST(ConsoleStreams, StringsGoThroughTheCharacterOutputAndANullPointerPrintsTheNullText)
{
    Console c;
    ASSERT_EQ(c.m.call(kConsolePutString, {0}), End::Returned);
    EXPECT_EQ(c.written, "<NULL>");
    EXPECT_EQ(c.m.word(kConsoleColumn), 6u);
    c.written.clear();
    // The column still stands at 6 from the null text; without the reset 'a' would bring it to 7
    // and the tab would write one space, not seven.
    c.m.put_word(kConsoleColumn, 0);
    c.m.put_text(kText, "a\tb\n");
    ASSERT_EQ(c.m.call(kConsolePutString, {kText}), End::Returned);
    EXPECT_EQ(c.written, "a       b\r");
}

TEST(ConsoleStreams, PrintfHandsItsArgumentsToTheFormatterAsConsecutiveWords)
{
    Console c;
    c.m.put_text(kText, "%d-%s-%x|");
    c.m.put_text(kText + 64, "ok");
    ASSERT_EQ(c.m.call(kConsolePrintf, {kText, 12, kText + 64, 0xAB}), End::Returned);
    EXPECT_EQ(c.m.r[kV0], 9u);
    EXPECT_EQ(c.written, "12-ok-ab|");
    // The register arguments are stored in the stack words the MIPS calling convention reserves
    // for them, the format's word first, so the formatter can step through them by address.
    EXPECT_EQ(c.m.word(kStack + 4), 12u);
    EXPECT_EQ(c.m.word(kStack + 8), kText + 64);
    EXPECT_EQ(c.m.word(kStack + 12), 0xABu);
    EXPECT_EQ(c.m.word(kConsoleColumn), 9u);
}

} // namespace
