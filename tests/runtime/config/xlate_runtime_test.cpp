// Text translation at function entry: which argument registers hold text records, the
// bytes a rewrite leaves below the guest stack, the fullwidth mapping, and the capture of
// strings seen at run time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/config/text_xlate.h"
#include "runtime/machine/memory.h"
#include "tests/runtime/config/xlate_test_support.h"

using namespace xlate_test;

namespace {

// This is 1 MiB into RAM through the 0x80000000 segment. Tests that place several strings at once
// put them at small offsets from it, so each step between offsets has to exceed the longest string
// plus its terminator.
constexpr uint32_t kText = 0x80100000;

// The text goes into the TOML string as it stands, so the caller must already have escaped line
// feeds, quotes and backslashes. With a null term no term line is written, and the terminator of
// the record in RAM then decides how the translation ends.
std::string entry(const Bytes& src, const std::string& text, const char* term = nullptr)
{
    std::string e = "[[entry]]\nsrc_hex = \"" + hex_of(src) + "\"\nen = \"" + text + "\"\n";
    if (term)
        e += std::string("term = \"") + term + "\"\n";
    return e;
}

Bytes repeat(uint8_t b, size_t n)
{
    return Bytes(n, b);
}

class XlateRuntime : public XlateTest {};

// One table holds the source of every case, so a refused case is refused for its form or its
// address and not for want of an entry. Several cases share a source; their entries all carry the
// same text, so it does not matter which of them is found.
TEST_F(XlateRuntime, OnlyTextRecordsInRamAreRewritten)
{
    const Bytes hai = sjis("はい");
    // The entries say ASCII X, but a rewrite stores fullwidth characters, so the scratch area must
    // begin with these two bytes.
    const Bytes x = sjis("Ｘ");
    struct Case {
        const char* name;
        uint32_t address;
        Bytes placed;     // at the address, after a zero byte
        Bytes source;     // the table entry's source
        bool rewritten;
        Bytes terminator; // after the translation at the scratch area
    };
    // The limits read off in numbers: "OK" has two text bytes and is refused, "abc" has three and
    // passes. 511 letters put the zero at the 512th byte, where it is still found; 512 letters put
    // it at the 513th, which is too late. 0x80300000 masked with 0x1FFFFF is 0x100000, the same
    // bytes as kText.
    const std::vector<Case> cases = {
        {"two double-byte characters and a zero: a record of 4", kText, hai + Bytes{0}, hai, true, {0x00}},
        {"two ASCII characters are no record", kText, Bytes{'O', 'K', 0}, Bytes{'O', 'K'}, false, {}},
        {"three ASCII characters are", kText, Bytes{'a', 'b', 'c', 0}, Bytes{'a', 'b', 'c'}, true, {0x00}},
        {"0xFF 0xFF ends a record of kind ffff", kText, hai + Bytes{0xFF, 0xFF}, hai, true, {0xFF, 0xFF}},
        {"0xFF 0x00: kind nul, the 0xFF inside", kText, hai + Bytes{0xFF, 0x00}, hai + Bytes{0xFF}, true, {0x00}},
        {"511 text bytes and a terminator", kText, repeat('a', 511) + Bytes{0}, repeat('a', 511), true, {0x00}},
        {"512 text bytes without a terminator", kText, repeat('a', 512) + Bytes{0}, repeat('a', 512), false, {}},
        {"the first byte must start text", kText, Bytes{0x0A} + hai + Bytes{0}, Bytes{0x0A} + hai, false, {}},
        {"0x801FFFF0 lies in RAM", 0x801FFFF0, hai + Bytes{0}, hai, true, {0x00}},
        {"0x80800000 does not (bit 23)", 0x80800000, hai + Bytes{0}, hai, false, {}},
        {"a 2 MiB mirror is RAM", 0x80300000, hai + Bytes{0}, hai, true, {0x00}},
        {"KUSEG is RAM", 0x00100000, hai + Bytes{0}, hai, true, {0x00}},
    };
    Tables t;
    std::string tables;
    for (const Case& c : cases)
        tables += entry(c.source, "X");
    t.write("records.toml", tables);
    init(t.root(), "en");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases share addresses, and the scratch area lies in the same RAM. Without this, the X
        // left by one case could satisfy the check of the next, and letters of a long record could
        // run on behind a shorter one.
        std::memset(memory_get_ram_ptr(), 0, kRamSize);
        put(c.address - 1, Bytes{0} + c.placed);
        const CPUState ctx = call(Args{.a0 = c.address});
        if (!c.rewritten) {
            // A refused argument must come back as the very pointer that was passed in.
            EXPECT_EQ(ctx.gpr[kRegA0], c.address);
            continue;
        }
        EXPECT_EQ(ctx.gpr[kRegA0], kScratch);
        EXPECT_EQ(hex_of(get(kScratch, x.size() + c.terminator.size())), hex_of(x + c.terminator));
    }
}

// Two different strings with the same 64-bit record hash (found by a collision search):
// each finds only its own entry.
TEST_F(XlateRuntime, StringsWhoseHashesCollideKeepTheirOwnTranslations)
{
    const std::string first = "eebldpbfphlngiem", second = "fgpnobkhmglhdkfp";
    const Bytes a(first.begin(), first.end()), b(second.begin(), second.end());
    // The rest of the test means nothing unless the two hashes are equal, so a change to
    // record_hash stops it here. Another colliding pair is then needed.
    ASSERT_EQ(text_xlate::record_hash(a.data(), a.size()), text_xlate::record_hash(b.data(), b.size()));
    ASSERT_NE(a, b);
    put(kText - 1, Bytes{0} + a + Bytes{0});
    put(kText + 0x100 - 1, Bytes{0} + b + Bytes{0});

    Tables t;
    t.write("t.toml", entry(a, "One"));
    init(t.root(), "en");
    // The table knows just the first string at this point. A lookup that compared hashes without
    // comparing the bytes would give the second string the text "One".
    CPUState ctx = call(Args{.a0 = kText, .a1 = kText + 0x100});
    EXPECT_EQ(ctx.gpr[kRegA0], kScratch);
    EXPECT_EQ(ctx.gpr[kRegA1], kText + 0x100) << "the other string took the first one's translation";

    // This is a second file under the same root, so the next init loads both entries. The count of
    // 2 shows that neither replaced the other although their hashes are equal.
    t.write("u.toml", entry(b, "Two"));
    init(t.root(), "en");
    EXPECT_EQ(stats()["table_entries"], "2");
    ctx = call(Args{.a0 = kText, .a1 = kText + 0x100});
    // Both arguments are rewritten now and land in different slots, so the texts are read through
    // the returned registers. Three fullwidth characters make 6 bytes.
    EXPECT_EQ(hex_of(get(ctx.gpr[kRegA0], 6)), hex_of(sjis("Ｏｎｅ")));
    EXPECT_EQ(hex_of(get(ctx.gpr[kRegA1], 6)), hex_of(sjis("Ｔｗｏ")));
}

// Every case translates the same source. What varies is the term of the entry and the bytes that
// end the record in RAM, which shows the order of precedence: the entry's term if it has one,
// otherwise the record's own terminator.
TEST_F(XlateRuntime, TheTranslationTakesTheRecordsTerminatorUnlessItsEntryNamesOne)
{
    const Bytes hai = sjis("はい");
    struct Case {
        const char* name;
        const char* text;
        const char* term;          // the entry's
        Bytes record_end;          // after the source in RAM
        Bytes written;             // at the scratch area
    };
    // Letters are stored lead byte first, so A is 0x82 0x60. Traced for "A, line feed, B" under
    // 0xFFFF: 82 60, FE FF, 82 61, FF FF, 8 bytes in all. Under nul the line feed adds nothing,
    // which leaves 82 60 82 61 00.
    const std::vector<Case> cases = {
        {"Hi for a nul record", "Hi", nullptr, {0x00}, sjis("Ｈｉ") + Bytes{0x00}},
        {"a line feed under 0xFFFF becomes 0xFE 0xFF", "A\nB", nullptr, {0xFF, 0xFF},
         Bytes{0x82, 0x60, 0xFE, 0xFF, 0x82, 0x61, 0xFF, 0xFF}},
        {"a line feed under nul is dropped", "A\nB", nullptr, {0x00}, Bytes{0x82, 0x60, 0x82, 0x61, 0x00}},
        {"an entry's ffff wins over the record's nul", "A\nB", "ffff", {0x00},
         Bytes{0x82, 0x60, 0xFE, 0xFF, 0x82, 0x61, 0xFF, 0xFF}},
        {"term none still leaves a nul after the scratch text", "A\nB", "none", {0xFF, 0xFF},
         Bytes{0x82, 0x60, 0x82, 0x61, 0x00}},
        {"form feed and carriage return", "A\f\rB", nullptr, {0x00},
         Bytes{0x82, 0x60, 0x30, 0xFC, 0x10, 0xFC, 0x82, 0x61, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tables are built anew for each case, because all cases use one source and their
        // entries would compete in a shared table.
        Tables t;
        std::string text;
        // A TOML basic string cannot hold these control characters raw, so each becomes its
        // backslash escape. Other characters pass unchanged, which means a case text must not
        // contain a quote or a backslash.
        for (const char* p = c.text; *p; ++p)
            text += *p == '\n' ? std::string("\\n") : *p == '\f' ? std::string("\\f") : *p == '\r' ? "\\r" : std::string(1, *p);
        t.write("t.toml", entry(hai, text, c.term));
        init(t.root(), "en");
        put(kText - 1, Bytes{0} + hai + c.record_end);
        const CPUState ctx = call(Args{.a0 = kText});
        EXPECT_EQ(ctx.gpr[kRegA0], kScratch);
        EXPECT_EQ(hex_of(get(kScratch, c.written.size())), hex_of(c.written));
        // The game's own text is left as it was.
        EXPECT_EQ(hex_of(get(kText, hai.size())), hex_of(hai));
    }
}

// Slots are numbered by translated arguments and not by register: a1 is no text and uses up no
// slot, so a2 gets slot 1 and a3 slot 2.
TEST_F(XlateRuntime, EachTranslatedArgumentOfACallHasItsOwnScratchSlot)
{
    const auto jp = sjis_all({"はじめる", "つづきから", "セーブ"});
    const auto en = sjis_all({"Ｓｔａｒｔ", "Ｃｏｎｔｉｎｕｅ", "Ｓａｖｅ"});
    Tables t;
    // The source of the fourth entry is the translation of the first. If a pointer into the
    // scratch area were looked up again, "Start" would turn into "Loop" on its way to the next
    // function.
    t.write("t.toml", entry(jp[0], "Start") + entry(jp[1], "Continue") + entry(jp[2], "Save") +
                          entry(en[0], "Loop"));
    init(t.root(), "en");
    put(kText - 1, Bytes{0} + jp[0] + Bytes{0});
    put(kText + 0x100 - 1, Bytes{0} + jp[1] + Bytes{0});
    put(kText + 0x200 - 1, Bytes{0} + jp[2] + Bytes{0});

    // a0 and a2 translated, a1 no text, a3 translated: the three land in three slots.
    const CPUState ctx = call(Args{.a0 = kText, .a1 = 0x1F801810, .a2 = kText + 0x100, .a3 = kText + 0x200});
    EXPECT_EQ(ctx.gpr[kRegA0], kScratch);
    EXPECT_EQ(ctx.gpr[kRegA1], 0x1F801810u);
    EXPECT_EQ(ctx.gpr[kRegA2], kScratch + kSlot);
    EXPECT_EQ(ctx.gpr[kRegA3], kScratch + 2 * kSlot);
    // The entries were passed in table order, so slot i holds en[i]. The extra byte in the
    // comparison is the nul behind each text.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(hex_of(get(kScratch + uint32_t(i) * kSlot, en[size_t(i)].size() + 1)), hex_of(en[size_t(i)] + Bytes{0}))
            << i;
    EXPECT_LT(kScratch + 3 * kSlot, kSp) << "the slots stay below the stack pointer";

    // A translation passed on to the next function is not translated again, though the
    // table has an entry for its text; the same text elsewhere is.
    put(kScratch + 500, en[0] + Bytes{0});
    // a0 points at the start of a slot and a1 500 bytes into the area, so the check covers
    // addresses inside it as well as the ones a rewrite hands out. Both calls use the same stack
    // pointer, which keeps the scratch area in the same place.
    const CPUState next = call(Args{.a0 = kScratch, .a1 = kScratch + 500, .a2 = kText + 0x300});
    EXPECT_EQ(next.gpr[kRegA0], kScratch);
    EXPECT_EQ(next.gpr[kRegA1], kScratch + 500);
    put(kText + 0x300 - 1, Bytes{0} + en[0] + Bytes{0});
    const CPUState elsewhere = call(Args{.a0 = kText + 0x300});
    // Slots are counted afresh for each call, so this rewrite goes to the first slot again and
    // overwrites the "Start" left there.
    EXPECT_EQ(elsewhere.gpr[kRegA0], kScratch);
    EXPECT_EQ(hex_of(get(kScratch, 8)), hex_of(sjis("Ｌｏｏｐ")));
}

// Two separate limits are tested: where the stack pointer puts the scratch area, and how long a
// converted translation may be. In both cases the argument keeps its original pointer.
TEST_F(XlateRuntime, NoRewriteWhereTheStackLeavesNoRoom)
{
    const Bytes hai = sjis("はい");
    Tables t;
    // Each ASCII letter becomes two bytes, so 256 letters give 512 bytes and 257 give 514, one
    // character either side of the limit.
    t.write("t.toml", entry(hai, "Yes") + entry(sjis("いいえ"), std::string(256, 'n')) +
                          entry(sjis("ええ"), std::string(257, 'n')));
    init(t.root(), "en");
    put(kText - 1, Bytes{0} + hai + Bytes{0});
    struct Case {
        const char* name;
        uint32_t sp;
        bool rewritten;
    };
    for (const Case& c : std::vector<Case>{{"sp at 0x80001000", 0x80001000, true},
                                           {"sp below 0x80001000", 0x80000FF8, false},
                                           {"scratch running off the end of RAM", 0x808008FC, false},
                                           {"scratch outside RAM", 0xA0800900, false}}) {
        // The scratch address moves with sp, so the result is compared with the original pointer
        // and not with kScratch.
        const CPUState ctx = call(Args{.a0 = kText, .sp = c.sp});
        EXPECT_EQ(ctx.gpr[kRegA0] != kText, c.rewritten) << c.name;
    }
    // 512 bytes after conversion fit the scratch limit; 514 do not.
    put(kText + 0x100 - 1, Bytes{0} + sjis("いいえ") + Bytes{0});
    put(kText + 0x200 - 1, Bytes{0} + sjis("ええ") + Bytes{0});
    const CPUState ctx = call(Args{.a0 = kText + 0x100, .a1 = kText + 0x200});
    EXPECT_EQ(ctx.gpr[kRegA0], kScratch);
    // Bytes 510 and 511 are the 256th character, 0x82 0x8E, and byte 512 is the nul. The
    // terminator therefore comes on top of the 512 bytes and does not count against them.
    EXPECT_EQ(hex_of(get(kScratch + 510, 3)), "828e00");
    // A translation that is too long is not cut to fit; the game gets its own text.
    EXPECT_EQ(ctx.gpr[kRegA1], kText + 0x200);
}

// Every case has a matching entry, so the control byte and the terminator alone decide. 0x05
// appears twice: it blocks the rewrite in a nul record and does not in one ended by 0xFF 0xFF.
TEST_F(XlateRuntime, ControlBytesInANulRecordPreventTheRewrite)
{
    const Bytes ha = sjis("は"), ji = sjis("じめる");
    struct Case {
        uint8_t control;
        Bytes end;
        bool rewritten;
    };
    std::string tables;
    const std::vector<Case> cases = {{0x05, {0x00}, false}, {0x0A, {0x00}, true}, {0x10, {0x00}, true},
                                     {0x05, {0xFF, 0xFF}, true}, {0x1F, {0x00}, false}};
    for (const Case& c : cases)
        tables += entry(ha + Bytes{c.control} + ji, "Go");
    Tables t;
    t.write("t.toml", tables);
    init(t.root(), "en");
    for (const Case& c : cases) {
        // The mask turns the guest address into a RAM offset, 0x100000, and clearing starts one
        // byte before it. That byte is the zero in front of the record, which put does not write
        // here.
        std::memset(memory_get_ram_ptr() + (kText & 0x1FFFFF) - 1, 0, 64);
        put(kText, ha + Bytes{c.control} + ji + c.end);
        const CPUState ctx = call(Args{.a0 = kText});
        EXPECT_EQ(ctx.gpr[kRegA0] != kText, c.rewritten)
            << "control byte " << int(c.control) << " with terminator " << hex_of(c.end);
    }
}

// The fullwidth forms cp932 gives ASCII, except where the game's font draws a space (#,
// backslash, ^ and the characters without a JIS fullwidth form) or a curly quote.
TEST_F(XlateRuntime, TheFullwidthMappingAgreesWithCp932)
{
    std::vector<std::string> forms;
    for (uint32_t c = 0x21; c <= 0x7E; ++c) {
        // Fullwidth forms sit at a fixed distance from ASCII: A is 0x41 and becomes U+FF21, whose
        // UTF-8 bytes, put together below, are EF BC A1.
        const uint32_t fw = c + 0xFEE0;
        std::string form;
        if (c == '"')
            form = "\u201D";
        else if (c == '\'')
            form = "\u2019";
        else if (c == '#' || c == '\\' || c == '^' || c == '`' || c >= 0x7B)
            form = "\u3000";
        else
            form = {char(0xE0 | fw >> 12), char(0x80 | ((fw >> 6) & 0x3F)), char(0x80 | (fw & 0x3F))};
        forms.push_back(form);
    }
    // All 94 forms are converted in one call, and the results are indexed by c - 0x21, so exactly
    // one form has to be pushed for each character, in order.
    const std::vector<Bytes> codes = sjis_all(forms);
    for (uint32_t c = 0x21; c <= 0x7E; ++c) {
        const Bytes& want = codes[c - 0x21];
        // The lead byte is the high half of the code: 0x82 0x60 gives 0x8260.
        const uint16_t code = uint16_t(want[0] << 8 | want[1]);
        EXPECT_EQ(text_xlate::fullwidth_code(c), code) << "ASCII " << char(c);
        // Text that is already fullwidth must map like its ASCII counterpart, exceptions included,
        // so U+FF03 becomes a space just as # does.
        EXPECT_EQ(text_xlate::fullwidth_code(c + 0xFEE0), code) << "fullwidth " << char(c);
    }
    // Everything outside the two ranges falls back to 0x8140, the ideographic space. 0xFF00 and
    // 0xFF5F are the direct neighbours of the fullwidth range U+FF01 to U+FF5E.
    for (uint32_t other : {0x20u, 0x0Au, 0x7Fu, 0x3042u /* あ */, 0xFF5Fu, 0xFF00u, 0x10000u})
        EXPECT_EQ(text_xlate::fullwidth_code(other), 0x8140) << std::hex << other;

    // Through a rewrite: UTF-8 of one to three bytes, and bytes that start nothing (a
    // four-byte sequence is four of them).
    const Bytes hai = sjis("はい");
    Tables t;
    // Traced: three characters map to their own forms, ~ gives a space, the two bytes of é one
    // space, the four-byte sequence four spaces, and ! its own form. That is 10 characters or 20
    // bytes, and the nul makes 21.
    t.write("t.toml", entry(hai, "Ａz9~é\xF0\x9F\x98\x80!"));
    init(t.root(), "en");
    put(kText - 1, Bytes{0} + hai + Bytes{0});
    const CPUState ctx = call(Args{.a0 = kText});
    ASSERT_EQ(ctx.gpr[kRegA0], kScratch);
    EXPECT_EQ(hex_of(get(kScratch, 21)), hex_of(sjis("Ａｚ９　　　　　　！") + Bytes{0}));
}

TEST_F(XlateRuntime, CaptureNotesJapaneseStringsThatStartAfterATerminator)
{
    const auto jp = sjis_all({"はじめる", "つづきから", "メッセージ"});
    Tables t;
    t.write("t.toml", entry(jp[0], "Start"));
    setenv("PSX_XLATE_CAPTURE", "1", 1);
    init(t.root(), "en");
    put(kText - 1, Bytes{0} + jp[0] + Bytes{0});
    // The terminator in front takes two bytes here, so writing starts two bytes early to keep the
    // string itself at kText + 0x100.
    put(kText + 0x100 - 2, Bytes{0xFF, 0xFF} + jp[1] + Bytes{0xFF, 0xFF});
    put(kText + 0x200 - 1, Bytes{'x'} + jp[2] + Bytes{0});         // inside another string
    put(kText + 0x300 - 1, Bytes{0} + Bytes{'a', 'b', 'c', 'd', 0}); // not Japanese
    call(Args{.a0 = kText, .a1 = kText + 0x100, .a2 = kText + 0x200, .a3 = kText + 0x300, .ra = 0x800C2000},
         0x800C3000);
    // The second sighting of jp[1] comes from another pc and ra. It must raise the count of the
    // existing record and replace both addresses, without adding a second record.
    call(Args{.a1 = kText + 0x100, .ra = 0x800C2222}, 0x800C3333);

    auto list = parse_json(debug("all"));
    std::map<std::string, std::string> seen;   // hex -> index
    // The capture table may already hold strings from earlier tests in the same process, so
    // records are found by their bytes and not by an expected position.
    for (int i = 0; i < std::stoi(list["#"]); ++i)
        seen[list["[" + std::to_string(i) + "].hex"]] = "[" + std::to_string(i) + "]";
    ASSERT_TRUE(seen.count(hex_of(jp[0])));
    ASSERT_TRUE(seen.count(hex_of(jp[1])));
    EXPECT_FALSE(seen.count(hex_of(jp[2])));
    EXPECT_FALSE(seen.count("61626364"));
    const std::string a = seen[hex_of(jp[0])], b = seen[hex_of(jp[1])];
    EXPECT_EQ(list[a + ".xl"], "true");
    EXPECT_EQ(list[a + ".term"], "nul");
    // Four kana of two bytes each; the terminator is not part of the length.
    EXPECT_EQ(list[a + ".len"], "8");
    EXPECT_EQ(list[a + ".count"], "1");
    EXPECT_EQ(list[a + ".addr"], "80100000");
    EXPECT_EQ(list[a + ".pc"], "800c3000");
    EXPECT_EQ(list[a + ".ra"], "800c2000");
    EXPECT_EQ(list[a + ".hash"].size(), 16u);
    EXPECT_EQ(list[b + ".xl"], "false");
    EXPECT_EQ(list[b + ".term"], "ffff");
    EXPECT_EQ(list[b + ".count"], "2");
    EXPECT_EQ(list[b + ".pc"], "800c3333");   // the latest sighting
    EXPECT_EQ(list[b + ".ra"], "800c2222");

    // "todo" lists only what has no translation yet.
    auto todo = parse_json(debug("todo"));
    for (int i = 0; i < std::stoi(todo["#"]); ++i)
        EXPECT_EQ(todo["[" + std::to_string(i) + "].xl"], "false");
    // The loop above would also pass on an empty list, so the untranslated string has to be found
    // in it as well.
    bool has_b = false;
    for (int i = 0; i < std::stoi(todo["#"]); ++i)
        has_b = has_b || todo["[" + std::to_string(i) + "].hex"] == hex_of(jp[1]);
    EXPECT_TRUE(has_b);

    // A reload that adds a translation marks the capture record.
    t.write("u.toml", entry(jp[1], "Continue"));
    // The new entry is in a second file, so the first one stays loaded and the total is 2.
    EXPECT_EQ(parse_json(debug("reload"))["entries"], "2");
    // The index in b dates from the listing before the reload, so this check also relies on
    // records keeping their positions.
    EXPECT_EQ(parse_json(debug("all"))[b + ".xl"], "true");
}

// A capture notes a record only where a record starts: after a zero byte, after the two
// bytes 0xFF 0xFF, or after an address outside RAM; after a single 0xFF it is inside
// another string.
TEST_F(XlateRuntime, CaptureStartsOnlyAfterATerminator)
{
    // Each case has a string of its own, so a capture in one case cannot be taken for a capture in
    // another.
    const auto jp = sjis_all({"あいうえお", "かきくけこ", "さしすせそ", "たちつてと", "なにぬねの", "はひふへほ"});
    struct Case {
        const char* name;
        uint32_t at;
        Bytes before;  // the bytes just before the string
        bool captured;
    };
    const std::vector<Case> cases = {
        {"after a zero byte", kText, {'x', 0x00}, true},
        {"after 0xFF 0xFF", kText + 0x100, {0xFF, 0xFF}, true},
        {"after 'x' and 0xFF", kText + 0x200, {'x', 0xFF}, false},
        {"after 0xFF and 'x'", kText + 0x300, {0xFF, 'x'}, false},
        {"after a text byte", kText + 0x400, {0x00, 'x'}, false},
        {"at the start of RAM, after an address outside it", 0x80000000, {}, true},
    };
    Tables t;
    // Just the first string has a translation. The other cases that expect a capture show that it
    // does not depend on an entry.
    t.write("t.toml", entry(jp[0], "x"));
    setenv("PSX_XLATE_CAPTURE", "1", 1);
    init(t.root(), "en");
    for (size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        // The string always starts at c.at, and the bytes before it are placed in front. In the
        // last case there are none: the string begins at the first byte of RAM, and the address
        // before it is 0x7FFFFFFF.
        put(c.at - uint32_t(c.before.size()), c.before + jp[k] + Bytes{0});
        call(Args{.a0 = c.at});
    }
    auto list = parse_json(debug("all"));
    std::map<std::string, bool> seen;
    for (int n = 0; n < std::stoi(list["#"]); ++n)
        seen[list["[" + std::to_string(n) + "].hex"]] = true;
    for (size_t k = 0; k < cases.size(); ++k)
        EXPECT_EQ(seen.count(hex_of(jp[k])) != 0, cases[k].captured) << cases[k].name;
}

// A captured record keeps its first 96 bytes and its whole length.
TEST_F(XlateRuntime, CaptureKeepsTheFirstNinetySixBytes)
{
    // `count` hiragana from the `first`-th on: each text starts with a kana of its own.
    const auto kana = [](int first, int count) {
        Bytes out;
        // The second byte runs from 0xA0 to 0xEF and then wraps, which stays within the hiragana
        // of Shift-JIS for any count.
        for (int n = first; n < first + count; ++n)
            out = out + Bytes{0x82, uint8_t(0xA0 + n % 80)};
        return out;
    };
    // The lengths are 94, 96, 97 and 200 bytes: below the limit, on it, one byte over and far
    // over. Stored parts are 94, 96, 96 and 96 bytes long. They are told apart by their first
    // kana, which must therefore differ from text to text.
    const std::vector<Bytes> texts = {kana(0, 47), kana(1, 48), kana(2, 48) + Bytes{'a'}, kana(3, 100)};
    Tables t;
    t.write("t.toml", entry(texts[0], "x"));
    setenv("PSX_XLATE_CAPTURE", "1", 1);
    init(t.root(), "en");
    for (size_t k = 0; k < texts.size(); ++k) {
        const uint32_t at = kText + uint32_t(k) * 0x100;
        put(at - 1, Bytes{0} + texts[k] + Bytes{0});
        call(Args{.a0 = at});
    }
    auto list = parse_json(debug("all"));
    std::map<std::string, std::string> len_of;  // stored hex -> len
    for (int n = 0; n < std::stoi(list["#"]); ++n)
        len_of[list["[" + std::to_string(n) + "].hex"]] = list["[" + std::to_string(n) + "].len"];
    for (const Bytes& text : texts) {
        // This is the part expected in the hex field; the len field is compared with the full size
        // further down.
        const Bytes stored(text.begin(), text.begin() + long(std::min<size_t>(text.size(), 96)));
        ASSERT_TRUE(len_of.count(hex_of(stored))) << text.size() << " bytes";
        EXPECT_EQ(len_of[hex_of(stored)], std::to_string(text.size()));
    }
}

// Which strings are worth capturing, each case one step either side of a threshold: at
// least two kana, Japanese lead bytes on four fifths of the double-byte characters, and
// Japanese characters over at least half of the bytes.
TEST_F(XlateRuntime, CaptureWorthinessAtItsThresholds)
{
    const Bytes a = {0x82, 0xA0}, i = {0x82, 0xA2};  // hiragana: Japanese and kana
    const Bytes kanji = {0x88, 0x9F};                 // Japanese, no kana
    const Bytes cyrillic = {0x84, 0x8F};              // double-byte, not Japanese
    // Appended to a + i + kanji, this makes the fourth double-byte character. If its lead byte
    // counts as Japanese the share is 4 of 4, otherwise 3 of 4, which is below four fifths, so
    // this one character decides the case.
    auto lead = [](uint8_t b) { return Bytes{b, 0x40}; };
    struct Case {
        const char* name;
        Bytes text;
        bool worthy;
    };
    // In the byte rule, a + i covers 4 bytes: with four letters that is 4 of 8 and enough, with
    // five it is 4 of 9 and too little. Kana are judged by byte range alone: 0x82 0x4F is the
    // fullwidth digit zero in Shift-JIS and still counts.
    const std::vector<Case> cases = {
        {"one kana", a + kanji + kanji, false},
        {"two kana", a + i + kanji, true},
        {"two kana alone: four bytes are enough", i + a, true},
        {"Japanese on 4 of 5 double-byte characters", a + i + kanji + kanji + cyrillic, true},
        {"Japanese on 3 of 4", a + i + kanji + cyrillic, false},
        {"Japanese characters on half the bytes", a + i + Bytes{'a', 'b', 'c', 'd'}, true},
        {"Japanese characters on less than half", a + i + Bytes{'a', 'b', 'c', 'd', 'e'}, false},
        {"lead 0x81 is Japanese", a + i + kanji + lead(0x81), true},
        {"lead 0x84 is not", a + i + kanji + lead(0x84), false},
        {"lead 0x87 is not", a + i + kanji + lead(0x87), false},
        {"lead 0x9F is", a + i + kanji + lead(0x9F), true},
        {"lead 0xE0 is", a + i + kanji + lead(0xE0), true},
        {"lead 0xEA is", a + i + kanji + lead(0xEA), true},
        {"lead 0xEB is not", a + i + kanji + lead(0xEB), false},
        {"0x82 0x4F counts as kana", Bytes{0x82, 0x4F} + a + kanji + kanji, true},
        {"0x82 0x4E does not", Bytes{0x82, 0x4E} + a + kanji + kanji, false},
        {"any 0x83 character is kana", Bytes{0x83, 0x40} + a + kanji + kanji, true},
        {"0x81 characters are not kana", Bytes{0x81, 0x40} + a + kanji + kanji, false},
    };
    // Maps the stored bytes of each record to its count, so that two snapshots can be compared
    // whatever the order of the list.
    auto counts = [] {
        std::map<std::string, int> out;
        auto list = parse_json(debug("all"));
        for (int k = 0; k < std::stoi(list["#"]); ++k)
            out[list["[" + std::to_string(k) + "].hex"]] = std::stoi(list["[" + std::to_string(k) + "].count"]);
        return out;
    };
    Tables t;
    // The entry is a + i while the shortest case is i + a, so no case text has a translation, and
    // the captures are of untranslated strings.
    t.write("t.toml", entry(a + i, "x"));
    setenv("PSX_XLATE_CAPTURE", "1", 1);
    init(t.root(), "en");
    // The table may already contain some of these strings, so the test compares counts before and
    // after its calls and does not ask whether a record exists.
    const auto before = counts();
    for (size_t k = 0; k < cases.size(); ++k) {
        const uint32_t at = kText + uint32_t(k) * 0x40;
        put(at - 1, Bytes{0} + cases[k].text + Bytes{0});
        call(Args{.a0 = at});
    }
    auto after = counts();
    for (const Case& c : cases) {
        const std::string hex = hex_of(c.text);
        const int was = before.count(hex) ? before.at(hex) : 0;
        // A text that was never captured is missing from the second snapshot, and looking it up
        // yields 0. An unworthy string therefore shows a difference of 0 and a worthy one exactly
        // 1, for its single call.
        EXPECT_EQ(after[hex] - was, c.worthy ? 1 : 0) << c.name;
    }
}

} // namespace
