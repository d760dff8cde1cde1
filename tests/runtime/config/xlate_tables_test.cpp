// Translation tables: which files and elements load, in which order, for which language,
// and what a table full of mistakes reports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/config/text_xlate.h"
#include "tests/runtime/config/xlate_test_support.h"

namespace fs = std::filesystem;
using namespace xlate_test;

namespace {

constexpr uint32_t kText = 0x80100000;   // where the tests put the game's strings

// The register a function would see for the string at kText, and the text at it.
struct Seen {
    bool rewritten = false;
    Bytes text;
};

// Puts the string in guest RAM, makes one function entry with a0 pointing at it and reports what
// a0 points at afterwards. With read left at 0 as many bytes come back as the source has; a caller
// passes a count of its own when the replacement is longer or when its terminator should be seen
// too.
Seen hand_over(const Bytes& string_bytes, size_t read = 0)
{
    // Guest RAM keeps its bytes between calls within a test, so the zero after the string is what
    // ends it when a longer one stood there before.
    put(kText - 1, Bytes{0x00} + string_bytes + Bytes{0x00});
    const CPUState ctx = call(Args{.a0 = kText});
    Seen seen;
    // Only a changed pointer counts as a rewrite; the text is then read from wherever a0 points
    // now.
    seen.rewritten = ctx.gpr[kRegA0] != kText;
    seen.text = get(ctx.gpr[kRegA0], read ? read : string_bytes.size());
    return seen;
}

class XlateTables : public XlateTest {};

// The log line counts six loaded entries while the stats give five, because the log counts
// elements and the table holds one record per source string.
TEST_F(XlateTables, TheFixtureFolderLoadsItsTableFilesByNameAndReportsEachBadLine)
{
    const std::string log = init(fixture_root(), "en");
    const std::string dir = (fixture_root() / "translations").string();

    // Four table files count: not the one that does not parse, not the ".txt" or ".TOML"
    // files, not the folder named like a table, nothing in subfolders.
    EXPECT_NE(log.find("[xlate] loaded 6 entries + 1 glyph-labels + 1 vram-patches + 1 msg-inplace from 4 file(s) in " +
                       dir + " (lang=en apply=on)"),
              std::string::npos)
        << log;
    // Each value is text, numbers and booleans included. A missing key reads as an empty string
    // through operator[], so it fails the comparison instead of throwing.
    auto s = stats();
    EXPECT_EQ(s["table_entries"], "5");   // はじめる is in two files
    EXPECT_EQ(s["glyph_labels"], "1");
    EXPECT_EQ(s["vram_patches"], "1");
    EXPECT_EQ(s["msg_inplace"], "1");
    EXPECT_EQ(s["apply"], "true");
    EXPECT_EQ(s["lang"], "en");

    // Reports begin with the full path of the file, so the expected texts are built from the same
    // root that init() was given.
    const std::string mistakes = (fixture_root() / "translations" / "40-mistakes.toml").string();
    for (const std::string& report : {
             mistakes + " line 3: entry skipped: 'src_hex' is not pairs of hexadecimal digits",
             mistakes + " line 7: entry skipped: it has no 'src_hex'",
             mistakes + " line 11: entry: 'src_hex' is not a string; it reads as its default",
             mistakes + " line 19: glyph_label skipped: 'width' (2) is smaller than the 4 source bytes",
             mistakes + " line 25: vram_patch skipped: the rectangle x 1000 y 0 w 25 h 1 does not lie inside",
             mistakes + " line 33: msg_sep skipped: it has no non-zero 'addr'",
             (fixture_root() / "translations" / "50-syntax.toml").string() + ": not read: ",
         })
        EXPECT_NE(log.find("durezavor: translations: " + report), std::string::npos) << report << "\nin:\n" << log;
    // These names must not appear anywhere in the log: a file that does not count as a table is
    // passed over without a report.
    for (const char* quiet : {"notes.txt", "UPPER.TOML", "nested.toml", "inner.toml"})
        EXPECT_EQ(log.find(quiet), std::string::npos) << quiet;

    // 20-story.toml comes after 10-menu.toml, so its はじめる wins; the good entry among
    // the mistakes loads.
    const auto jp = sjis_all({"はじめる", "ゲームオーバー"});
    // The tables hold plain letters, the game gets fullwidth ones of two bytes each. はじめる takes 8
    // bytes and its five-letter replacement 10, so the read below asks for 11 to include the nul,
    // three more than the source length would give.
    const auto en = sjis_all({"Ｂｅｇｉｎ", "Ｇａｍｅ　Ｏｖｅｒ"});
    EXPECT_EQ(hex_of(hand_over(jp[0], en[0].size() + 1).text), hex_of(en[0] + Bytes{0}));
    EXPECT_EQ(hex_of(hand_over(jp[1], en[1].size() + 1).text), hex_of(en[1] + Bytes{0}));
}

TEST_F(XlateTables, TheLanguageChoosesTheTextAndWhetherFixedPlacesLoad)
{
    const uint32_t label = 0x80160000;
    // Two characters make 4 source bytes, and the 0xEE bytes fill the field up to 8. The expected
    // labels are four fullwidth characters, so a translated field must have its filler replaced by
    // fullwidth spaces, and an untranslated one must still show it.
    const Bytes field = units_le(sjis("体力")) + Bytes{0xEE, 0xEE, 0xEE, 0xEE};
    struct Case {
        const char* lang;
        const char* label_text;   // fullwidth, as cp932 writes it; null: not translating
    };
    for (const Case& c : std::vector<Case>{{"fr", "ＰＶ　　"}, {"de", "ＨＰ　　"}, {"en", "ＨＰ　　"},
                                           {"jp", nullptr}, {"off", nullptr}}) {
        SCOPED_TRACE(c.lang);
        // The field is written anew for each language because the previous turn has changed it.
        // German and English expect the same label, so without this the English turn would find
        // the German result in place and prove nothing.
        put(label, field);
        init(fixture_root(), c.lang);
        // Loading alone does not change the label in RAM; the fixed-address passes run from
        // function entries.
        run_passes();
        auto s = stats();
        EXPECT_EQ(s["lang"], c.lang);
        if (c.label_text) {
            EXPECT_EQ(s["apply"], "true");
            EXPECT_EQ(hex_of(get(label, 8)), hex_of(units_le(sjis(c.label_text))));
        } else {
            // Entries still load (a capture run lists which strings have one), nothing
            // else does, and nothing is applied.
            EXPECT_EQ(s["apply"], "false");
            EXPECT_EQ(s["table_entries"], "5");
            EXPECT_EQ(s["glyph_labels"], "0");
            EXPECT_EQ(s["vram_patches"], "0");
            EXPECT_EQ(hex_of(get(label, 8)), hex_of(field));
            EXPECT_FALSE(hand_over(sjis("はじめる")).rewritten);
        }
    }
}

// German has no key in either element and gets the English text. French has a usable text in the
// first element and a number in the second, which must leave the string alone.
TEST_F(XlateTables, AnElementWithLanguageAndEnglishTextsFollowsTheLanguage)
{
    Tables t;
    t.write("a.toml", "[[entry]]\nsrc_hex = \"" + hex_of(sjis("はい")) + "\"\nfr = \"Oui\"\nen = \"Yes\"\n" +
                          "[[entry]]\nsrc_hex = \"" + hex_of(sjis("いいえ")) + "\"\nfr = 5\nen = \"No\"\n");
    for (const auto& [lang, yes, no] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"fr", "Ｏｕｉ", nullptr}, {"de", "Ｙｅｓ", "Ｎｏ"}}) {
        SCOPED_TRACE(lang);
        init(t.root(), lang);
        const Bytes want = sjis(yes);
        // The length comes from the expected text: three fullwidth letters are 6 bytes, while はい
        // is only 4, and the default read would cut the answer.
        EXPECT_EQ(hex_of(hand_over(sjis("はい"), want.size()).text), hex_of(want));
        // A language key of the wrong type reads as no text, without falling back to en.
        const Seen seen = hand_over(sjis("いいえ"), no ? sjis(no).size() : 0);
        // With no text expected, the call above passes 0 and reads the source length; those bytes
        // are not compared, only whether the pointer stayed.
        EXPECT_EQ(seen.rewritten, no != nullptr);
        if (no) {
            EXPECT_EQ(hex_of(seen.text), hex_of(sjis(no)));
        }
    }
}

// Digits of either case are read in pairs and a single digit left at the end is dropped, so
// "82a0a" gives two bytes and "A" none. A space, an "0x" prefix or another foreign character makes
// the whole result empty, not just the part after it.
TEST_F(XlateTables, HexForms)
{
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    };
    for (const Case& c : std::vector<Case>{{"82a0a", {0x82, 0xA0}},
                                           {"0aFf", {0x0A, 0xFF}},
                                           {"82 a0", {}},
                                           {"0x82", {}},
                                           {"zz", {}},
                                           {"A", {}},
                                           {"", {}}})
        EXPECT_EQ(text_xlate::hex_to_bytes(c.text), c.bytes) << c.text;
    // Halfwords are stored low byte first: the bytes 01 00 02 80 read as 0x0001 and 0x8002. Unlike
    // a spare digit, a spare byte is not dropped but empties the result: "0100020" loses its last
    // digit, leaves three bytes and gives nothing.
    struct HalfCase {
        const char* text;
        std::vector<uint16_t> values;
    };
    for (const HalfCase& c : std::vector<HalfCase>{{"01000280", {0x0001, 0x8002}},
                                                   {"0100020", {}},   // three bytes
                                                   {"010002", {}},
                                                   {"01 0", {}}})
        EXPECT_EQ(text_xlate::hex_to_halfwords(c.text), c.values) << c.text;
}

TEST_F(XlateTables, OfTwoFilesWithTheSameSourceTheLaterNameWinsWhateverOrderTheyWereMadeIn)
{
    // Creating the files in both orders keeps the test from passing merely because a folder
    // happens to list its files in the order they were made.
    for (const auto& [first_made, second_made] :
         std::vector<std::pair<const char*, const char*>>{{"a.toml", "b.toml"}, {"b.toml", "a.toml"}}) {
        SCOPED_TRACE(first_made);
        // A new folder for each turn, so that files of the previous turn cannot take part.
        Tables t;
        const std::string src = "src_hex = \"" + hex_of(sjis("はい")) + "\"\n";
        // Each file translates the source to the first letter of its own name, so the text that
        // reaches the game tells which file won.
        t.write(first_made, "[[entry]]\n" + src + "en = \"" + std::string(first_made).substr(0, 1) + "\"\n");
        t.write(second_made, "[[entry]]\n" + src + "en = \"" + std::string(second_made).substr(0, 1) + "\"\n");
        const std::string log = init(t.root(), "en");
        // Both elements count as loaded, though the second replaces the first and one record
        // remains in the table.
        EXPECT_NE(log.find("loaded 2 entries"), std::string::npos) << log;
        EXPECT_EQ(stats()["table_entries"], "1");
        // The winner's one letter, fullwidth, then the nul of the record it replaced.
        EXPECT_EQ(hex_of(hand_over(sjis("はい"), 3).text), hex_of(sjis("ｂ") + Bytes{0}));
    }
}

TEST_F(XlateTables, FixedPlaceBoundsKeepTheGoodElementsAndRefuseTheRest)
{
    Tables t;
    // The source is 4 bytes and "HP" becomes two fullwidth letters, also 4 bytes, so each label
    // below differs from the others only in its address and width.
    const std::string src = "src_hex = \"" + hex_of(units_le(sjis("体力"))) + "\"\nen = \"HP\"\n";
    // Two labels may load: the one without a width and the one whose width is a string, which
    // reads as if it were absent. A width of 0 is a given value and is refused, not taken as
    // absent.
    t.write("labels.toml",
            "[[glyph_label]]\naddr = 0x80160000\n" + src +                         // width = 4 source bytes
                "[[glyph_label]]\naddr = 0x80160100\nwidth = 3\n" + src +          // narrower than the source
                "[[glyph_label]]\naddr = 0x80160200\nwidth = 0\n" + src +
                "[[glyph_label]]\naddr = 0x80160300\nwidth = 0x7FFFFFFF\n" + src +  // far wider than a label
                "[[glyph_label]]\naddr = 0\n" + src +
                "[[glyph_label]]\naddr = 0x80160400\nwidth = \"8\"\n" + src +      // wrong type: the default
                "[[vram_patch]]\nx = 1000\ny = 0\nw = 24\nh = 1\nsrc_hex = \"" + std::string(96, '0') +
                "\"\nen_hex = \"" + std::string(96, '1') + "\"\n" +
                "[[vram_patch]]\nx = 1000\ny = 0\nw = 25\nh = 1\nsrc_hex = \"" + std::string(100, '0') +
                "\"\nen_hex = \"" + std::string(100, '1') + "\"\n" +
                "[[vram_patch]]\nx = 0\ny = 0\nw = 2\nh = 1\nsrc_hex = \"00000000\"\nen_hex = \"0000\"\n" +
                "[[vram_patch]]\nx = 0x7FFFFFFF\ny = 0\nw = 1\nh = 1\nsrc_hex = \"0000\"\nen_hex = \"0000\"\n" +
                "[[vram_patch]]\nx = 0\ny = 511\nw = 1\nh = 2\nsrc_hex = \"00000000\"\nen_hex = \"00000000\"\n" +
                "[[vram_patch]]\ny = 0\nw = 1\nh = 1\nsrc_hex = \"0000\"\nen_hex = \"0000\"\n");
    // One VRAM patch may load: x 1000 with w 24 ends exactly at the 1024-pixel edge, and its 96
    // hex digits are 48 bytes, or 24 pixels of two bytes. With w 25 the end is 1025, and y 511
    // with h 2 ends at 513, past the 512 lines. For x 0x7FFFFFFF the sum with w no longer fits a
    // signed 32-bit integer, so the bounds check has to refuse it without being fooled by a
    // wrapped result.
    const std::string log = init(t.root(), "en");
    EXPECT_NE(log.find("loaded 0 entries + 2 glyph-labels + 1 vram-patches + 0 msg-inplace from 1 file(s)"),
              std::string::npos)
        << log;
    // The last report comes from the patch without an x: the absent key reads as -1, which lies
    // outside VRAM, so leaving it out cannot patch column 0.
    for (const char* report : {"'width' (3) is smaller than the 4 source bytes", "'width' (0) is smaller",
                               "'width' (2147483647) is wider than 65536 bytes", "glyph_label skipped: 'addr' is 0",
                               "'width' is not an integer", "x 1000 y 0 w 25 h 1", "needs 2 source and 2 replacement "
                               "pixels, has 2 and 1", "x 2147483647 y 0 w 1 h 1", "x 0 y 511 w 1 h 2",
                               "x -1 y 0 w 1 h 1"})
        EXPECT_NE(log.find(report), std::string::npos) << report << "\nin:\n" << log;

    // The label without a width covers exactly its source.
    put(0x80160000, units_le(sjis("体力")) + Bytes{0xEE});
    // The passes come after the source bytes are in RAM. The fifth byte, 0xEE, must survive: the
    // label is 4 bytes wide and may not write beyond them.
    run_passes();
    EXPECT_EQ(hex_of(get(0x80160000, 5)), hex_of(units_le(sjis("ＨＰ")) + Bytes{0xEE}));
}

TEST_F(XlateTables, ChangingTheLanguage)
{
    init(fixture_root(), "en");
    // The same language again: nothing is reloaded (a reload would print its line).
    testing::internal::CaptureStderr();
    // The capture starts after init(), so the line printed by the first load is not in it.
    text_xlate_set_language("en");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    text_xlate_set_language("fr");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("(lang=fr apply=on)"), std::string::npos);

    // No language at all: translation goes off.
    testing::internal::CaptureStderr();
    text_xlate_set_language(nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("(lang= apply=off)"), std::string::npos);
    EXPECT_EQ(stats()["apply"], "false");

    // PSX_LANG wins over the argument, at start-up and later.
    setenv("PSX_LANG", "de", 1);
    // The variable is set before start-up and says "de" while the argument says "fr"; the stats
    // must show the variable's choice.
    init(fixture_root(), "fr");
    EXPECT_EQ(stats()["lang"], "de");
    text_xlate_set_language("fr");
    EXPECT_EQ(stats()["lang"], "de");
    // Once the variable is gone the next call follows its argument, which shows that it is looked
    // up at each call and not remembered from start-up.
    unsetenv("PSX_LANG");
    text_xlate_set_language("fr");
    EXPECT_EQ(stats()["lang"], "fr");
}

TEST_F(XlateTables, AMissingFolderLeavesTranslationOffWithoutAWord)
{
    test_support::TempDir empty;
    // The root exists but has no translations folder, which differs from a Tables object, whose
    // folder is there even when empty. The whole output must be empty, and translation stays off
    // although a language was asked for.
    EXPECT_EQ(init(empty.path(), "en"), "");
    EXPECT_EQ(stats()["apply"], "false");
    EXPECT_EQ(stats()["table_entries"], "0");
}

TEST_F(XlateTables, FilesThatAreNotTablesAreReportedAndTheRestStillLoads)
{
    Tables t;
    std::string junk(4096, '\0');
    // A fixed pattern, so each run sees the same bytes. As 131 is odd, every 256 steps go through
    // all byte values once, starting 7, 138, 13; control characters, nul and bytes that are not
    // valid UTF-8 are all among them.
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 131 + 7) & 0xFF);
    t.write("1-junk.toml", junk);
    // The brackets are balanced, so the depth of 200 is the only thing wrong with this file.
    t.write("2-deep.toml", "x = " + std::string(200, '[') + std::string(200, ']') + "\n");
    // This one parses as TOML; its values are merely of the wrong kind, so each is reported by
    // line while the file itself counts as read.
    t.write("3-arrays.toml", "entry = 5\nglyph_label = [1, 2]\nvram_patch = \"no\"\n");
    // A source far longer than any string the game holds.
    t.write("4-huge.toml", "[[entry]]\nsrc_hex = \"" + std::string(2 * 0x10001, 'a') + "\"\nen = \"x\"\n");
    // A misspelt terminator reads as nul, and is reported.
    t.write("5-good.toml", "[[entry]]\nsrc_hex = \"" + hex_of(sjis("はい")) + "\"\nen = \"Yes\"\nterm = \"0xFFFF\"\n");
    // The numbered names put the good file last, so its entry loads only if loading goes on after
    // each bad file.
    const std::string log = init(t.root(), "en");
    // The source in 4-huge.toml is 2 * 0x10001 digits, which is 65537 bytes, one more than the
    // limit named in its report.
    for (const char* report :
         {"1-junk.toml: not read:", "2-deep.toml: not read: arrays and tables nested deeper than 32 levels",
          "3-arrays.toml line 1: 'entry' is not an array of tables",
          "3-arrays.toml line 2: an element of 'glyph_label' is not a table",
          "3-arrays.toml line 3: 'vram_patch' is not an array of tables", "4-huge.toml line 1: entry skipped: 'src_hex' is longer than 65536 bytes",
          "5-good.toml line 1: entry: 'term' is '0xFFFF', not nul, ffff or none; it reads as nul"})
        EXPECT_NE(log.find(report), std::string::npos) << report << "\nin:\n" << log;
    EXPECT_NE(log.find("loaded 1 entries"), std::string::npos) << log;
    EXPECT_TRUE(hand_over(sjis("はい")).rewritten);
}

TEST_F(XlateTables, AFloodOfBadLinesIsCutShort)
{
    Tables t;
    std::string text;
    // Each element lacks its source and causes one problem, 500 in all.
    for (int i = 0; i < 500; ++i)
        text += "[[entry]]\nen = \"no source\"\n";
    t.write("flood.toml", text);
    const std::string log = init(t.root(), "en");
    size_t lines = 0;
    // Each search starts one character after the previous match, so every printed report is
    // counted once.
    for (size_t p = log.find("it has no 'src_hex'"); p != std::string::npos; p = log.find("it has no 'src_hex'", p + 1))
        ++lines;
    // 64 reports are printed and the other 500 - 64 = 436 appear only as a number in the closing
    // line.
    EXPECT_EQ(lines, 64u);
    EXPECT_NE(log.find("translations: 436 more problems not shown"), std::string::npos) << log;
}

} // namespace
