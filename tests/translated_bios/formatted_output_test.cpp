// The formatted-output engine and its conversion handlers, driven the way a program drives
// them: the mipsel-built program calls printf through A0:3Fh with a format and eight
// argument words per row; the front end (a stand-in in the program, print_stub.S) hands
// them to the engine with the byte output routine, which a double plays here, collecting
// the text and the length of every output call. The conversions are those of the synthetic
// image (synthetic_image_services.cpp). Where the compact debug-port print knows the
// conversion, the same row also runs through it and must write the same text to the port.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/memory.h"
#include "tests/runtime/guest_code/guest_program.h"
#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/service_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kV0 = 2;
constexpr u32 kA0 = 4;
constexpr u32 kA1 = 5;
constexpr u32 kA2 = 6;
constexpr u32 kGp = 28;
constexpr u32 kTexts = 0x80150000;  // formats and string arguments
constexpr u32 kCountWord = 0x80160000;
constexpr u32 kRowWords = 10;        // format, eight arguments, result
constexpr u32 kNoResult = 0x7FFFFFFF;  // the result is the text's length

// The byte output routine's calls, with the text each one handed out.
struct Output {
    std::string text;
    std::vector<u32> lengths;
    std::vector<u32> extras;
};
Output* g_output = nullptr;

void stand_in_output(BiosMachine& m, Output& out)
{
    g_output = &out;
    Double d;
    d.action = [](CPUState* ctx) {
        const u32 a = ctx->gpr[kA0];
        const u32 n = ctx->gpr[kA1];
        g_output->lengths.push_back(n);
        g_output->extras.push_back(ctx->gpr[kA2]);
        for (u32 i = 0; i < n && i < 4096; ++i)
            g_output->text.push_back(static_cast<char>(psx_read_byte(a + i)));
    };
    m.stand_in(kPrintOutputByBytes, d);
}

struct Arg {
    u32 value = 0;
    const char* text = nullptr;  // placed in RAM; the argument is its address
    Arg(u32 v) : value(v) {}
    Arg(int v) : value(static_cast<u32>(v)) {}
    Arg(const char* t) : text(t) {}
};

struct PrintCase {
    const char* format;
    std::vector<Arg> args;
    std::string expected;
    bool compact = false;  // the compact print writes the same text
    u32 result = kNoResult;
};

std::vector<PrintCase> print_cases()
{
    const std::string long_text(150, 'y');
    static std::string long_arg = long_text;
    return {
        // Literals.
        {"hello, world", {}, "hello, world", true},
        {"", {}, "", true},
        // Signed and unsigned decimal, flags, width, precision, long forms.
        {"%d|%i|%D", {0xFFFFFFFB, 12, 0xFFFFFFFF}, "-5|12|-1", false},
        {"%d and %d", {0xFFFFFFFB, 12}, "-5 and 12", true},
        {"%u", {0xFFFFFFFF}, "4294967295", true},
        {"%U", {0u}, "0"},
        {"%d", {0x80000000}, "-2147483648", true},
        {"[%4d]", {42}, "[  42]"},
        {"[%-4d]", {42}, "[42  ]"},
        {"[%04d]", {0xFFFFFFFB}, "[-005]"},
        {"[%.3d]", {0xFFFFFFFB}, "[-005]"},
        {"[%6.3d]", {0xFFFFFFFB}, "[  -005]"},
        {"[%+ d][% d][%+d]", {7, 7, 0xFFFFFFF9}, "[+7][ 7][-7]"},
        {"[%+u]", {7}, "[7]"},
        {"%ld %lu %lx", {42, 7, 255}, "42 7 ff"},
        {"[%*d][%=*d]", {0xFFFFFFF9, 3, 0xFFFFFFF9, 3}, "[3      ][3      ]"},
        {"[%*d][%.*d]", {5, 3, 0xFFFFFFFD, 5}, "[    3][005]"},
        {"[%100d]", {1}, "[" + std::string(89, ' ') + "1]"},
        {"[%.80d]", {1}, "[" + std::string(59, '0') + "1]"},
        // Other bases, the alternate form and the pointer.
        {"%x %X", {0xBEEF, 0xBEEF}, "beef BEEF"},
        {"%x", {0xBEEF}, "beef", true},
        {"%#x %#X", {255, 255}, "0xff 0XFF"},
        {"%#o %#o %#.3o %o", {8, 0, 8, 8}, "010 0 010 10"},
        {"%b %#b", {5, 5}, "101 0b101"},
        {"[%p]", {0x1234}, "[  0x1234]"},
        {"[%#08x]", {0x1F}, "[0x0000001f]"},
        // Ordinals.
        {"%N %N %N %N %N %N %N %N", {1, 2, 3, 4, 11, 12, 13, 21}, "1st 2nd 3rd 4th 11th 12th 13th 21st"},
        {"%N %N %N %N %.4N", {22, 23, 111, 112, 5}, "22nd 23rd 111th 112th 05th"},
        // Characters.
        {"%c%c", {'O', 'K'}, "OK", true},
        {"[%.3c][%.0c][%3.0c]", {0x41, 0x41, 0x41}, "[AAA][][   ]"},
        {"[%C*][%.3C-]", {}, "[*][---]"},
        {"[%C", {}, std::string("[\0", 2), false, 2},
        // Strings.
        {"%s", {"hello"}, "hello", true},
        {"[%8s]", {"abc"}, "[     abc]", true},
        {"[%.2s][%s]", {"hello", 0u}, "[he][(null)]"},
        {"[%-8s][%=7s][%=8s][%=-8s][%=4s]", {"abc", "abc", "abc", "abc", "abc"},
         "[abc     ][  abc  ][  abc   ][  abc   ][abc ]"},
        {"%S|%S|%.2S", {"A\nB", "\x7f\x80", "\x01\x02"}, "A^JB|^_^@|^A"},
        {"%S", {long_arg.c_str()}, std::string(99, 'y')},
        // Percent, unknown conversions, the end of the format.
        {"100%%", {}, "100%", true},
        {"[%5%]", {}, "[    %]"},
        {"[%4y]", {}, "[%y    ]"},
        {"[%Z][%3Z]", {9}, "[][   ]"},
        {"abc%", {}, "abc%", false, 0xFFFFFFFF},
        {"ab%-0", {}, "ab%", false, 3},
        // 8-byte arguments: the pointer to the next multiple of 8, then past 8 bytes.
        {"%q%d", {100, 101, 102, 103}, "103"},
        {"%d%f%d", {100, 101, 102, 103}, "100103"},
        {"%e%g%d", {100, 101, 102, 103, 104, 105, 106, 107}, "105"},
    };
}

class PrintProgram {
public:
    explicit PrintProgram(BiosMachine& m) : m_(m), program_(load_guest_program("bios_print_calls"))
    {
        m_.install_kernel_calls();
        dirty_ram_mark_executable_range(program_.text & 0x1FFFFF, program_.size);
        m_.set_kernel_call(kA0Vector, kPrintCall, program_.symbol("print_front"));
    }

    // Runs the rows through A0:3Fh (or the compact print); their results.
    std::vector<u32> run(const std::vector<PrintCase>& cases, bool compact)
    {
        u32 text = kTexts;
        auto place = [&](const char* s) {
            const u32 at = text;
            m_.put_text(at, s);
            text += static_cast<u32>(std::string(s).size()) + 1;
            return at;
        };
        const u32 rows = program_.symbol("print_rows");
        for (size_t i = 0; i < cases.size(); ++i) {
            const u32 row = rows + 4 * kRowWords * static_cast<u32>(i);
            m_.put_word(row, place(cases[i].format));
            for (u32 a = 0; a < 8; ++a) {
                u32 v = 0;
                if (a < cases[i].args.size())
                    v = cases[i].args[a].text ? place(cases[i].args[a].text) : cases[i].args[a].value;
                m_.put_word(row + 4 + 4 * a, v);
            }
        }
        m_.put_word(program_.symbol("print_row_count"), static_cast<u32>(cases.size()));
        m_.put_word(program_.symbol("print_compact"), compact ? 1 : 0);
        m_.r[kGp] = program_.gp;
        EXPECT_EQ(m_.call(program_.symbol("run_prints"), {}, 200), End::Returned);
        std::vector<u32> results;
        for (size_t i = 0; i < cases.size(); ++i)
            results.push_back(m_.word(rows + 4 * kRowWords * static_cast<u32>(i) + 4 * (kRowWords - 1)));
        return results;
    }

private:
    BiosMachine& m_;
    GuestProgram program_;
};

TEST(FormattedOutput, PrintfThroughA0CallOverEveryConversion)
{
    const std::vector<PrintCase> cases = print_cases();
    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.format);
        BiosMachine m;
        Output out;
        stand_in_output(m, out);
        PrintProgram program(m);
        const std::vector<u32> results = program.run({c}, false);
        EXPECT_EQ(out.text, c.expected);
        EXPECT_EQ(results[0], c.result == kNoResult ? static_cast<u32>(c.expected.size()) : c.result);
        for (u32 n : out.lengths)
            EXPECT_NE(n, 0u) << "the output routine is never called with nothing";
        for (u32 e : out.extras)
            EXPECT_EQ(e, 0u) << "the front end's extra word";
    }
}

TEST(FormattedOutput, CompactPrintWritesTheSameTextsToTheDebugPort)
{
    std::vector<PrintCase> cases;
    for (const PrintCase& c : print_cases())
        if (c.compact)
            cases.push_back(c);
    ASSERT_GE(cases.size(), 10u);
    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.format);
        BiosMachine m;
        PrintProgram program(m);
        program.run({c}, true);
        EXPECT_EQ(m.debug_port_text(), c.expected);
    }
}

TEST(FormattedOutput, CountHandlerStoresTheCountIncludingPaddingAndPrintsNothing)
{
    BiosMachine m;
    Output out;
    stand_in_output(m, out);
    PrintProgram program(m);
    m.put_word(kCountWord, 0xDDDD);
    m.put_word(kCountWord + 4, 0xDDDD);
    const std::vector<u32> results = program.run(
        {{"ab%3dx%n[%6n]", {5, kCountWord, kCountWord + 4}, "ab  5x[]"}}, false);
    EXPECT_EQ(out.text, "ab  5x[]");
    EXPECT_EQ(results[0], 8u);
    EXPECT_EQ(m.word(kCountWord), 6u);
    EXPECT_EQ(m.word(kCountWord + 4), 7u);
}

// ---- The engine called directly: its output calls one by one ----

struct EngineRun {
    std::string text;
    std::vector<u32> lengths;
    u32 result;
};

EngineRun run_engine(const char* format, std::vector<u32> args, u32 extra = 0x5EED)
{
    BiosMachine m;
    Output out;
    stand_in_output(m, out);
    m.put_text(kTexts, format);
    const u32 argp = 0x80170000;
    for (size_t i = 0; i < args.size(); ++i)
        m.put_word(argp + 4 * static_cast<u32>(i), args[i]);
    for (u32 s = 16; s < 24; ++s)
        m.r[s] = 0x100 + s;
    m.r[30] = 0x130;
    EXPECT_EQ(m.call(kFormatEngine, {kPrintOutputByBytes, extra, kTexts, argp}), End::Returned);
    for (u32 s = 16; s < 24; ++s)
        EXPECT_EQ(m.r[s], 0x100 + s) << "s" << s - 16;
    EXPECT_EQ(m.r[30], 0x130u);
    EXPECT_EQ(m.r[29], kStack);
    for (u32 e : out.extras)
        EXPECT_EQ(e, extra);
    return {out.text, out.lengths, m.r[kV0]};
}

TEST(FormattedOutput, EngineHandsOutLiteralsTextsAndPaddingInPieces)
{
    struct Case {
        const char* format;
        std::vector<u32> args;
        std::vector<u32> lengths;
        u32 result;
    };
    const Case cases[] = {
        {"plain text", {}, {10}, 10},
        {"", {}, {}, 0},
        {"ab%d", {7}, {2, 1}, 3},
        {"%d%d", {1, 2}, {1, 1}, 2},
        {"%53d", {1}, {52, 1}, 53},
        {"%54d", {1}, {52, 1, 1}, 54},
        {"%-90d|", {1}, {1, 52, 37, 1}, 91},
        {"%=6d", {1}, {2, 1, 3}, 6},
        {"%=2d", {1}, {1, 1}, 2},
        {"%4y", {}, {2, 4}, 6},
        {"x%", {}, {1, 1}, 0xFFFFFFFF},
        {"%-=", {}, {1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const EngineRun r = run_engine(c.format, c.args);
        EXPECT_EQ(r.lengths, c.lengths);
        EXPECT_EQ(r.result, c.result);
    }
}

} // namespace
