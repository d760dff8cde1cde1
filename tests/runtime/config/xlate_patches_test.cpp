// Fixed-address translation: glyph labels, in-place messages and separators in guest RAM,
// VRAM patches after the GPU's uploads, and the debug read-out parsed back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/config/text_xlate.h"
#include "runtime/machine/code_pages.h"
#include "runtime/machine/memory.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_render.h"
#include "tests/runtime/config/xlate_test_support.h"

using namespace xlate_test;

namespace {

std::string addr_text(uint32_t a)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", a);
    return buffer;
}

std::string message(uint32_t addr, const Bytes& src, const std::string& text, const char* term = nullptr)
{
    std::string e = "[[entry]]\nram_addr = " + addr_text(addr) + "\nsrc_hex = \"" + hex_of(src) + "\"\nen = \"" + text +
                    "\"\n";
    if (term)
        e += std::string("term = \"") + term + "\"\n";
    return e;
}

std::string label(uint32_t addr, const Bytes& src, uint32_t width, const std::string& text)
{
    return "[[glyph_label]]\naddr = " + addr_text(addr) + "\nsrc_hex = \"" + hex_of(src) +
           "\"\nwidth = " + std::to_string(width) + "\nen = \"" + text + "\"\n";
}

std::string separator(uint32_t addr)
{
    return "[[msg_sep]]\naddr = " + addr_text(addr) + "\n";
}

class XlatePatches : public XlateTest {};

TEST_F(XlatePatches, TheFixtureRewritesEachKindInGuestRam)
{
    const Bytes message_src = units_le(sjis("ようこそ！！"));
    const Bytes label_src = units_le(sjis("体力"));
    put(0x80150000, message_src + Bytes{0xFF, 0xFF});
    put(0x80160000, label_src + Bytes{0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
    init(fixture_root(), "en");
    run_passes();
    // "Hi", its first filler unit turned into a message break, the rest filler, the nul.
    EXPECT_EQ(hex_of(get(0x80150000, 14)),
              hex_of(units_le(sjis("Ｈｉ")) + Bytes{0xFF, 0xFF} + units_le(sjis("　　　")) + Bytes{0x00, 0xFF}));
    // "HP" filled to the label's 8 bytes; the byte after the field untouched.
    EXPECT_EQ(hex_of(get(0x80160000, 9)), hex_of(units_le(sjis("ＨＰ　　")) + Bytes{0xEE}));
    auto s = stats();
    EXPECT_EQ(s["glyph_patched"], "1");
    EXPECT_EQ(s["glyph_pending"], "0");
    EXPECT_EQ(s["msg_inplace_patched"], "1");
    EXPECT_EQ(s["msg_inplace_pending"], "0");
}

TEST_F(XlatePatches, AGlyphLabelWaitsForItsSourceAndIsWrittenOnce)
{
    const Bytes src = units_le(sjis("体力"));
    const uint32_t at = 0x80160000;
    Tables t;
    t.write("t.toml", label(at, src, 7, "OK"));
    init(t.root(), "en");

    // Not there yet: nothing is written, the label stays pending.
    put(at, Bytes{1, 2, 3, 4, 5, 6, 7, 8});
    run_passes();
    EXPECT_EQ(hex_of(get(at, 8)), "0102030405060708");
    EXPECT_EQ(stats()["glyph_pending"], "1");

    // Width 7: the units for O and K, one filler unit, and the seventh byte left alone.
    put(at, src);
    run_passes();
    EXPECT_EQ(hex_of(get(at, 8)), hex_of(units_le(sjis("ＯＫ　")) + Bytes{0x07, 0x08}));
    auto s = stats();
    EXPECT_EQ(s["glyph_patched"], "1");
    EXPECT_EQ(s["glyph_pending"], "0");

    // Once written it is not looked at again, until a reload.
    put(at, src);
    run_passes();
    EXPECT_EQ(hex_of(get(at, 4)), hex_of(src));
    debug("reload");
    run_passes();
    EXPECT_EQ(hex_of(get(at, 6)), hex_of(units_le(sjis("ＯＫ　"))));
}

TEST_F(XlatePatches, AnInPlaceMessageKeepsItsPlace)
{
    struct Case {
        const char* name;
        Bytes src;
        const char* text;
        const char* term;
        Bytes after;   // the bytes from the source's start, over the source and 2 more
    };
    const Bytes ten = units_le(sjis("ようこそ！"));
    const Bytes six = units_le(sjis("はじめ"));
    const std::vector<Case> cases = {
        {"shorter, nul: filler to the source length, then the nul", ten, "AB", nullptr,
         units_le(sjis("ＡＢ　　　")) + Bytes{0x00, 0xEE}},
        {"shorter, none: the units only", ten, "AB", "none",
         units_le(sjis("ＡＢ")) + Bytes(ten.begin() + 4, ten.end()) + Bytes{0xEE, 0xEE}},
        {"longer: cut to whole units", six, "ABCDEFG", nullptr, units_le(sjis("ＡＢＣ")) + Bytes{0x00, 0xEE}},
        {"ffff: line feeds are 0xFFFE units", units_le(sjis("はじめる")), "A\\nB", "ffff",
         Bytes{0x60, 0x82, 0xFE, 0xFF, 0x61, 0x82, 0x40, 0x81, 0xFF, 0xFF}},
        {"an odd source: the units that fit", six + Bytes{0x41}, "AB", nullptr,
         units_le(sjis("ＡＢ　")) + Bytes{0x00, 0xEE, 0xEE}},
        {"a one-byte source: nothing fits, nothing is written", {0x41}, "AB", nullptr, {0x41, 0xEE, 0xEE}},
    };
    Tables t;
    std::string tables;
    for (size_t i = 0; i < cases.size(); ++i)
        tables += message(0x80150000 + uint32_t(i) * 0x100, cases[i].src, cases[i].text, cases[i].term);
    t.write("t.toml", tables);
    for (size_t i = 0; i < cases.size(); ++i)
        put(0x80150000 + uint32_t(i) * 0x100, cases[i].src + Bytes{0xEE, 0xEE});
    init(t.root(), "en");
    run_passes();
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(hex_of(get(0x80150000 + uint32_t(i) * 0x100, cases[i].src.size() + 2)), hex_of(cases[i].after))
            << cases[i].name;
    // Every message counts as done, the one-byte one too.
    auto s = stats();
    EXPECT_EQ(s["msg_inplace_patched"], std::to_string(cases.size()));
    EXPECT_EQ(s["msg_inplace_pending"], "0");
}

TEST_F(XlatePatches, ASeparatorWaitsForAFillerUnit)
{
    const uint32_t at = 0x80170000;
    Tables t;
    t.write("t.toml", separator(at) + separator(at + 0x10));
    init(t.root(), "en");
    put(at, Bytes{0x40, 0x81});
    put(at + 0x10, Bytes{0x41, 0x81});
    run_passes();
    EXPECT_EQ(hex_of(get(at, 2)), "ffff");
    EXPECT_EQ(hex_of(get(at + 0x10, 2)), "4181");
    // Still pending: it turns once the game writes filler there; the first is done.
    put(at, Bytes{0x40, 0x81});
    put(at + 0x10, Bytes{0x40, 0x81});
    run_passes();
    EXPECT_EQ(hex_of(get(at, 2)), "4081");
    EXPECT_EQ(hex_of(get(at + 0x10, 2)), "ffff");
}

// What the passes write is blessed into the dispatcher's reference text, at the RAM
// address the bytes really went to (here through a mirror of RAM).
TEST_F(XlatePatches, WrittenBytesAreBlessedAtTheirRamAddress)
{
    static uint8_t reference[0x1000];
    const Bytes src = units_le(sjis("はじめ"));
    std::memset(reference, 0, sizeof reference);
    std::memcpy(reference, src.data(), src.size());
    dirty_ram_register_text_image(0x150000, reference, sizeof reference);
    Tables t;
    t.write("t.toml", message(0x80350000, src, "Go"));
    put(0x80150000, src);
    init(t.root(), "en");
    run_passes();
    const Bytes written = units_le(sjis("Ｇｏ　")) + Bytes{0x00};
    EXPECT_EQ(hex_of(get(0x80150000, 7)), hex_of(written));
    EXPECT_EQ(hex_of(Bytes(reference, reference + 7)), hex_of(written));
}

// The passes run at the call whose number (counted from start-up) is a multiple of 512,
// and at no other.
TEST_F(XlatePatches, TheFixedAddressPassesRunEvery512thCall)
{
    const Bytes src = units_le(sjis("体力"));
    const uint32_t at = 0x80160000;
    Tables t;
    t.write("t.toml", label(at, src, 4, "HP"));
    init(t.root(), "en");
    // Up to just after a pass, with the label's source not yet in place.
    const uint64_t calls = std::stoull(stats()["calls"]);
    for (uint64_t k = 0; k < (513 - calls % 512) % 512; ++k)
        call(Args{});
    ASSERT_EQ(std::stoull(stats()["calls"]) % 512, 1u);
    ASSERT_EQ(stats()["glyph_pending"], "1");

    put(at, src);
    for (int k = 1; k < 512; ++k)
        call(Args{});
    EXPECT_EQ(hex_of(get(at, 4)), hex_of(src)) << "no pass between two multiples of 512";
    call(Args{});
    EXPECT_EQ(hex_of(get(at, 4)), hex_of(units_le(sjis("ＨＰ"))));
}

// ---- VRAM patches through the GPU's uploads ----

class XlateVram : public XlateTest {
protected:
    void SetUp() override
    {
        XlateTest::SetUp();
        gr_set_backend(GR_KIND_SOFTWARE);
        gpu_init();
    }

    static void upload(int x, int y, int w, int h, const std::vector<uint16_t>& pixels)
    {
        gpu_write_gp0(0xA0000000);
        gpu_write_gp0(uint32_t(y) << 16 | uint32_t(x));
        gpu_write_gp0(uint32_t(h) << 16 | uint32_t(w));
        for (size_t i = 0; i < pixels.size(); i += 2)
            gpu_write_gp0(pixels[i] | uint32_t(i + 1 < pixels.size() ? pixels[i + 1] : 0) << 16);
    }

    static std::vector<uint16_t> vram(int x, int y, int w, int h)
    {
        std::vector<uint16_t> out;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                out.push_back(gr_vram_read(x + c, y + r));
        return out;
    }

    // The fixture's patch: 4 x 2 at (64, 32).
    const std::vector<uint16_t> src_ = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<uint16_t> en_ = {0x8011, 0x8012, 0x8013, 0x8014, 0x8015, 0x8016, 0x8017, 0x8018};
    const std::vector<uint16_t> fr_ = {0x8021, 0x8022, 0x8023, 0x8024, 0x8025, 0x8026, 0x8027, 0x8028};
};

TEST_F(XlateVram, APatchIsAppliedRightAfterAnUploadThatHoldsItsSource)
{
    init(fixture_root(), "en");
    upload(64, 32, 4, 2, src_);
    EXPECT_EQ(vram(64, 32, 4, 2), en_);

    // A larger upload around it, with the source in the right place.
    std::vector<uint16_t> big(16 * 8, 0x7FFF);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            big[size_t((2 + r) * 16 + 4 + c)] = src_[size_t(r * 4 + c)];
    upload(60, 30, 16, 8, big);
    EXPECT_EQ(vram(64, 32, 4, 2), en_);
    EXPECT_EQ(gr_vram_read(60, 30), 0x7FFF);

    // Other pixels there: nothing to replace.
    upload(64, 32, 4, 2, {9, 9, 9, 9, 9, 9, 9, 9});
    EXPECT_EQ(vram(64, 32, 4, 2), std::vector<uint16_t>(8, 9));

    auto s = stats();
    EXPECT_EQ(s["vram_applied"], "2");

    // In another language, its own pixels.
    text_xlate_set_language("fr");
    upload(64, 32, 4, 2, src_);
    EXPECT_EQ(vram(64, 32, 4, 2), fr_);
}

TEST_F(XlateVram, AnUploadCoveringPartOfAPatchLeavesItAndTheReadOutAppliesIt)
{
    init(fixture_root(), "en");
    upload(64, 32, 4, 2, src_);          // applied
    upload(64, 32, 4, 2, src_);          // the source again: applied again
    upload(64, 32, 2, 2, {1, 2, 5, 6});  // the source again, half of it in this upload
    upload(66, 32, 2, 2, {3, 4, 7, 8});
    EXPECT_EQ(vram(64, 32, 4, 2), src_);

    auto v = parse_json(debug("vpatch"));
    EXPECT_EQ(v["applied_now"], "1");
    EXPECT_EQ(v["patches#"], "1");
    EXPECT_EQ(v["patches[0].x"], "64");
    EXPECT_EQ(v["patches[0].y"], "32");
    EXPECT_EQ(v["patches[0].w"], "4");
    EXPECT_EQ(v["patches[0].h"], "2");
    EXPECT_EQ(v["patches[0].applied"], "3");
    EXPECT_EQ(vram(64, 32, 4, 2), en_);

    // Nothing to apply while translation is off.
    text_xlate_set_language("off");
    upload(64, 32, 4, 2, src_);
    EXPECT_EQ(vram(64, 32, 4, 2), src_);
    EXPECT_EQ(parse_json(debug("vpatch"))["applied_now"], "0");
}

// The source already sits in VRAM (drawn there, not uploaded); an upload of part of it,
// with the same pixels, leaves the patch alone whichever edge of it sticks out.
TEST_F(XlateVram, OnlyAnUploadAroundTheWholePatchAppliesIt)
{
    init(fixture_root(), "en");
    struct Case {
        const char* name;
        int x, y, w, h;
        bool applied;
    };
    const std::vector<Case> cases = {
        {"sticking out on the right", 64, 32, 3, 2, false}, {"sticking out on the left", 65, 32, 3, 2, false},
        {"sticking out at the bottom", 64, 32, 4, 1, false}, {"sticking out at the top", 64, 33, 4, 1, false},
        {"exactly around it", 64, 32, 4, 2, true},          {"one pixel wider each way", 63, 31, 6, 4, true},
    };
    for (const Case& c : cases) {
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 4; ++k)
                gr_vram_write(64 + k, 32 + r, src_[size_t(r * 4 + k)]);
        std::vector<uint16_t> same;
        for (int r = 0; r < c.h; ++r)
            for (int k = 0; k < c.w; ++k)
                same.push_back(gr_vram_read(c.x + k, c.y + r));
        upload(c.x, c.y, c.w, c.h, same);
        EXPECT_EQ(vram(64, 32, 4, 2), c.applied ? en_ : src_) << c.name;
    }
}

// ---- The debug read-out ----

TEST_F(XlatePatches, TheStatsReadOutParsesBackAndCounts)
{
    const Bytes hai = sjis("はい");
    Tables t;
    t.write("t.toml", message(0x80150000, units_le(sjis("ようこそ")), "Hi") + label(0x80160000, hai, 4, "x") +
                          "[[entry]]\nsrc_hex = \"" + hex_of(hai) + "\"\nen = \"Yes\"\n");
    init(t.root(), "en");
    const auto before = stats();
    put(0x800FFFFF, Bytes{0} + hai + Bytes{0});
    for (int i = 0; i < 3; ++i)
        call(Args{.a0 = 0x80100000, .a1 = 0x80100000});
    auto s = parse_json(debug(nullptr));
    EXPECT_EQ(s["lang"], "en");
    EXPECT_EQ(s["apply"], "true");
    EXPECT_EQ(s["capture"], "false");
    EXPECT_EQ(s["table_entries"], "2");
    EXPECT_EQ(std::stoull(s["calls"]) - std::stoull(before.at("calls")), 3u);
    EXPECT_EQ(std::stoull(s["hits"]) - std::stoull(before.at("hits")), 6u);
    EXPECT_EQ(s["glyph_labels"], "1");
    EXPECT_EQ(s["glyph_patched"], "0");
    EXPECT_EQ(s["glyph_pending"], "1");
    EXPECT_EQ(s["vram_patches"], "0");
    EXPECT_EQ(s["vram_applied"], "0");
    EXPECT_EQ(s["msg_inplace"], "1");
    EXPECT_EQ(s["msg_inplace_patched"], "0");
    EXPECT_EQ(s["msg_inplace_pending"], "1");
    EXPECT_EQ(s.size(), 15u);
}

TEST_F(XlatePatches, AReadOutThatDoesNotFitIsCutAndSaysHowLongItIs)
{
    init(fixture_root(), "en");
    const std::string whole = debug("stats");
    ASSERT_GT(whole.size(), 100u);
    char small[100];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(text_xlate_debug_json("stats", small, sizeof small), int(whole.size()));
    EXPECT_EQ(std::string(small), whole.substr(0, 99));
    EXPECT_EQ(text_xlate_debug_json("stats", nullptr, 100), 0);
    EXPECT_EQ(text_xlate_debug_json("stats", small, 0), 0);
}

TEST_F(XlatePatches, ListingsStayWholeJsonWhateverTheirTexts)
{
    Tables t;
    std::string labels;
    for (int i = 0; i < 40; ++i)
        labels += label(0x80160000 + uint32_t(i) * 0x10, units_le(sjis("体力")), 8,
                        "say \\\"hi\\\" \\\\ " + std::to_string(i));
    t.write("t.toml", labels);
    init(t.root(), "en");
    auto all = parse_json(debug("glyph"));
    ASSERT_EQ(all["#"], "40");
    EXPECT_EQ(all["[7].en"], "say \"hi\" \\ 7");
    EXPECT_EQ(all["[7].addr"], "80160070");
    EXPECT_EQ(all["[7].width"], "8");
    EXPECT_EQ(all["[7].patched"], "false");

    // A buffer too small for the whole list: the list stops early and stays valid.
    const std::string cut = debug("glyph", 400);
    EXPECT_LT(cut.size(), 400u);
    auto part = parse_json(cut);
    EXPECT_GT(std::stoi(part["#"]), 0);
    EXPECT_LT(std::stoi(part["#"]), 40);

    // The capture listing too.
    setenv("PSX_XLATE_CAPTURE", "1", 1);
    init(t.root(), "en");
    const auto kana = sjis_all({"あいうえお", "かきくけこ", "さしすせそ", "たちつてと"});
    for (size_t i = 0; i < kana.size(); ++i) {
        put(0x80100000 - 1, Bytes{0} + kana[i] + Bytes{0});
        call(Args{.a0 = 0x80100000});
    }
    const int every = std::stoi(parse_json(debug("all"))["#"]);
    ASSERT_GE(every, 4);
    auto captured = parse_json(debug("all", 400));
    EXPECT_GT(std::stoi(captured["#"]), 0);
    EXPECT_LT(std::stoi(captured["#"]), every);
}

} // namespace
