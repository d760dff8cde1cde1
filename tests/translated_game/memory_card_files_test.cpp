// The card files and directory against a card of the test's own (a name -> bytes map behind
// the kernel's file calls, which can be told to fail a number of attempts): the path each
// routine builds (the port digit, the name behind the prefix, a name too long for the path
// refused before anything is copied), the attempts (30 a phase, the vertical-sync call with
// 1 between them, every descriptor opened closed), the creation size in 8192-byte blocks,
// the byte-by-byte comparison, the directory's count and size sum with the found flag, the
// names copied into 20-byte slots; one path's cycles and the resume points.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/memory_card_addresses.h"
#include "translated_game/timing_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// Register numbers of the MIPS calling convention: the first three arguments arrive in registers 4
// to 6 and a result goes back in register 2.
constexpr u32 kA0 = 4, kA1 = 5, kA2 = 6, kV0 = 2;
constexpr u32 kFail = 0xFFFFFFFF;
// The request block, the name and the summary lie close together below the data buffer, whose
// largest use here is 16384 bytes, up to 0x80155000.
constexpr u32 kReq = 0x80150000, kName = 0x80150020, kBuffer = 0x80151000, kSummary = 0x80150040;
constexpr u32 kSlots = 0x80150100;
// The one descriptor the card hands out. The read and close checks look for this value, so a
// routine that passed on something else would show.
constexpr u32 kFd = 3;

// A card behind the file calls: files by name, the descriptor open on one of them, and the
// attempts each call is to fail before it works.
struct Card {
    // The handlers registered below capture this object, so it has to outlive the file calls made
    // on the machine while they are in place.
    GameMachine& g;
    // A std::map keeps its names sorted, so a wildcard search answers in alphabetical order, which
    // the expected slots of the name list rely on.
    std::map<std::string, std::string> files;
    std::string open_name;
    u32 pos = 0;  // the open file's position
    // Failures still to come. Each failed call takes one off, so a case sets them after building
    // its card; creation and plain opening count separately although both come through the open
    // call.
    u32 fail_open = 0, fail_create = 0, fail_read = 0, fail_write = 0;
    // Bytes held back from each read: a count of 100 with 40 here delivers 60. It must not exceed
    // the count, since the subtraction is unsigned.
    u32 short_by = 0;
    // The names the current search found, fixed when it starts; listed is the index of the next
    // one to hand out.
    std::vector<std::string> listing;
    size_t listed = 0;

    explicit Card(GameMachine& g) : g(g)
    {
        // The name field starts as 15 bytes of 0xEE, so a refused name can be shown to have left
        // it untouched.
        g.put_bytes(kCardPath, std::string("bu00:") + std::string(15, '\xEE'));
        g.put_bytes(kCardPath + kCardPathBytes, "\x5A\x5A\x5A\x5A");  // the scene-state table's first word
        // The explicit length of 7 keeps the terminating zero in the string; built from the
        // literal alone it would end before it.
        g.put_bytes(kCardSearchPath, std::string("bu00:*\0", 7));
        g.record_calls(kFileOpenStub, 0, 0, [this](CPUState* c) { c->gpr[kV0] = open(c->gpr[kA0], c->gpr[kA1]); });
        // The descriptor in the first argument is not looked at here, since one file at most is
        // open; the tests check it in the recorded calls.
        g.record_calls(kFileReadStub, 0, 0, [this](CPUState* c) { c->gpr[kV0] = read(c->gpr[kA1], c->gpr[kA2]); });
        g.record_calls(kFileWriteStub, 0, 0, [this](CPUState* c) { c->gpr[kV0] = write(c->gpr[kA1], c->gpr[kA2]); });
        g.record_calls(kFileCloseStub, 0, 0);
        g.record_calls(kFirstFileStub, 0, 0, [this](CPUState* c) { c->gpr[kV0] = first(c->gpr[kA0], c->gpr[kA1]); });
        g.record_calls(kNextFileStub, 0, 0, [this](CPUState* c) { c->gpr[kV0] = next(c->gpr[kA0]); });
    }

    u32 open(u32 path, u32 mode)
    {
        const std::string p = g.text(path);
        if (p.size() < 5)
            return kFail;
        // Drops the five characters of device and port, such as "bu10:". The port digit plays no
        // part in the lookup, so both ports see the same files and the tests check the digit in
        // the path itself.
        const std::string name = p.substr(5);
        if (mode & kCardCreateMode) {
            // The first operand keeps a counter of zero from being decremented, which would wrap
            // it to 0xFFFFFFFF and make nearly all later calls fail.
            if (fail_create && fail_create--)
                return kFail;
            // Creating a name that exists fails however often it is tried, so a write asked to
            // create such a file uses up its 30 attempts.
            if (files.count(name))
                return kFail;
            // The upper half of the mode is the size in blocks: 0x20200 gives 2, a file of 16384
            // zero bytes.
            files[name] = std::string((mode >> 16) * 8192, '\0');
        } else {
            if (fail_open && fail_open--)
                return kFail;
            if (!files.count(name))
                return kFail;
        }
        open_name = name;
        // A new open starts again at the first byte, so a comparison after a write reads the file
        // from its beginning.
        pos = 0;
        return kFd;
    }
    u32 read(u32 buffer, u32 count)
    {
        if (fail_read && fail_read--)
            return kFail;
        const std::string& file = files[open_name];
        // At or past the end the result is empty and the call returns 0, not a failure. The test
        // on the position also keeps substr from throwing.
        const std::string data = pos < file.size() ? file.substr(pos, count - short_by) : std::string();
        g.put_bytes(buffer, data);
        // Moving on by what was delivered is what lets the comparison walk through the file with
        // one-byte reads.
        pos += static_cast<u32>(data.size());
        return static_cast<u32>(data.size());
    }
    u32 write(u32 buffer, u32 count)
    {
        if (fail_write && fail_write--)
            return kFail;
        // Writes go to the start of the file and leave the position alone. The rest of the file
        // stays, so 300 bytes written into an 8192-byte file leave it 8192 bytes long.
        files[open_name].replace(0, count, g.bytes(buffer, count));
        return count;
    }
    // The search: the file part a name or "*"; the entry's name at +0, its size at +24.
    u32 entry_of(u32 entry)
    {
        // An exhausted search answers 0 and leaves the entry as it was; an empty card gives this
        // on the first call already.
        if (listed >= listing.size())
            return 0;
        const std::string& name = listing[listed++];
        g.put_bytes(entry, name + std::string(1, '\0'));
        g.put_word(entry + kCardEntrySize, static_cast<u32>(files[name].size()));
        return entry;
    }
    u32 first(u32 path, u32 entry)
    {
        const std::string p = g.text(path);
        // Each first-file call starts a new search. The directory routine makes two when it has a
        // name, and the second must not go on from the first.
        listing.clear();
        listed = 0;
        // The wildcard takes in all files; other text has to be a full file name, and an unknown
        // one leaves the listing empty.
        if (p.size() >= 5 && p.substr(5) == "*") {
            for (const auto& [name, data] : files)
                listing.push_back(name);
        } else if (p.size() >= 5 && files.count(p.substr(5)))
            listing.push_back(p.substr(5));
        return entry_of(entry);
    }
    u32 next(u32 entry) { return entry_of(entry); }

    // Lays out the request the file routines take by address: pointers to the name and the buffer,
    // then the byte count. The buffer's contents are left to the caller.
    void request(const std::string& name, u32 count)
    {
        g.put_bytes(kName, name + std::string(1, '\0'));
        g.put_word(kReq + kCardReqName, kName);
        g.put_word(kReq + kCardReqBuffer, kBuffer);
        g.put_word(kReq + kCardReqCount, count);
    }
    size_t calls(u32 stub) const { return g.calls_of(stub).size(); }
    // Counts the vertical-sync calls since the record was last cleared. A phase that uses all 30
    // attempts shows 29, because nothing is waited for after the last.
    size_t waits() const
    {
        size_t n = 0;
        for (const auto& d : g.m.calls_to(kVsync)) {
            EXPECT_EQ(d.a[0], 1u) << "the wait between attempts returns at once";
            ++n;
        }
        return n;
    }
};

// Neighbouring bytes differ by 7, and as 7 is odd the sequence repeats only after 256 bytes, so
// shifted data shows up. Seed 3 gives 3, 10, 17 and so on.
std::string pattern(u32 n, u32 seed)
{
    std::string s(n, '\0');
    for (u32 i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + seed) & 0xFF);
    return s;
}

// ---- The path ----

struct PathCase {
    const char* what;
    u32 port;
    std::string name;
    bool copied;
};
// The limit is the path's 20 bytes: five of prefix, 14 of name and the terminating zero.
const PathCase kPathCases[] = {
    {"port 0", 0, "SAVE1", true},
    {"port 1", 1, "SAVE1", true},
    {"fourteen characters fill the path to its last byte", 0, "ABCDEFGHIJKLMN", true},
    {"fifteen characters are refused", 1, "ABCDEFGHIJKLMNO", false},
    {"a long name is refused", 0, std::string(40, 'X'), false},
};

TEST(CardFilePath, PortDigitAndNameAndANameTooLongForThePathRefused)
{
    GameMachine g;
    for (const PathCase& c : kPathCases) {
        SCOPED_TRACE(c.what);
        Card card(g);
        g.forget_calls();
        // The file exists under the refused names too, so a result of 0 comes from the length
        // check and not from a missing file.
        card.files[c.name] = pattern(64, 1);
        card.request(c.name, 64);
        ASSERT_EQ(g.call(kCardFileRead, {c.port, kReq}), End::Returned);
        // This holds for refused names as well: the card starts with digit 0 and the
        // fifteen-character case uses port 1, so the digit is written before the name is turned
        // down.
        EXPECT_EQ(g.bytes(kCardPathDigit, 1)[0], static_cast<char>('0' + c.port));
        EXPECT_EQ(g.bytes(kCardPath + kCardPathBytes, 4), "\x5A\x5A\x5A\x5A") << "the table behind the path";
        if (c.copied) {
            EXPECT_EQ(g.text(kCardPath), std::string("bu") + char('0' + c.port) + "0:" + c.name);
            EXPECT_EQ(g.r[kV0], 64u);
            EXPECT_EQ(g.bytes(kBuffer, 64), pattern(64, 1));
            ASSERT_EQ(card.calls(kFileOpenStub), 1u);
            EXPECT_EQ(g.calls_of(kFileOpenStub)[0].a[0], kCardPath);
            EXPECT_EQ(g.calls_of(kFileOpenStub)[0].a[1], 1u);
        } else {
            EXPECT_EQ(g.r[kV0], 0u);
            EXPECT_EQ(card.calls(kFileOpenStub), 0u);
            EXPECT_EQ(g.bytes(kCardPathName, 15), std::string(15, '\xEE')) << "nothing copied";
        }
        // The other file routines refuse the same name the same way.
        g.forget_calls();
        // Flag 1 skips creation, as the file is there already. The buffer still holds the 64 bytes
        // just read, so this writes the same data back and the comparison after it finds the two
        // equal.
        ASSERT_EQ(g.call(kCardFileWrite, {c.port, kReq, 1}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.copied ? 64u : 0u);
        ASSERT_EQ(g.call(kCardFileCompare, {c.port, kReq}), End::Returned);
        // 1 means that no comparison took place, as opposed to 2 for contents that differ.
        EXPECT_EQ(g.r[kV0], c.copied ? 0u : 1u);
        // 7 is neither of the expected answers, so the routine has to have stored the flag itself.
        g.put_half(kSummary + kCardSumFound, 7);
        ASSERT_EQ(g.call(kCardDirList, {c.port, kName, kSummary}), End::Returned);
        EXPECT_EQ(g.half(kSummary + kCardSumFound), c.copied ? 1u : 0u);
        EXPECT_EQ(g.half(kSummary + kCardSumFiles), 1u) << "the card is still counted";
        EXPECT_EQ(g.bytes(kCardPath + kCardPathBytes, 4), "\x5A\x5A\x5A\x5A");
    }
}

// ---- Read ----

struct ReadCase {
    const char* what;
    u32 fail_open, fail_read, short_by;
    u32 result;
    size_t opens, reads, closes, waits;
};
// Each phase has its own 30 attempts, and n attempts take n - 1 waits. A failed open leaves no
// descriptor to close, while a failed read still closes the one it has.
const ReadCase kReadCases[] = {
    {"first attempts", 0, 0, 0, 100, 1, 1, 1, 0},
    {"open fails 29 times", 29, 0, 0, 100, 30, 1, 1, 29},
    {"open fails 30 times: no close", 30, 0, 0, 0, 30, 0, 0, 29},
    {"read fails 29 times", 0, 29, 0, 100, 1, 30, 1, 29},
    {"read fails 30 times: closed, 0", 0, 30, 0, 0, 1, 30, 1, 29},
    {"a short read stands", 0, 0, 40, 60, 1, 1, 1, 0},
};

TEST(CardFileRead, AttemptsThirtyAPhaseAndClosesWhatItOpened)
{
    GameMachine g;
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.what);
        Card card(g);
        card.files["F"] = pattern(100, 3);
        card.fail_open = c.fail_open;
        card.fail_read = c.fail_read;
        card.short_by = c.short_by;
        card.request("F", 100);
        // Clears what the previous case read, so its bytes cannot pass for this one's.
        g.put_bytes(kBuffer, std::string(100, '\0'));
        g.forget_calls();
        ASSERT_EQ(g.call(kCardFileRead, {0, kReq}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.result);
        EXPECT_EQ(card.calls(kFileOpenStub), c.opens);
        EXPECT_EQ(card.calls(kFileReadStub), c.reads);
        EXPECT_EQ(card.calls(kFileCloseStub), c.closes);
        EXPECT_EQ(card.waits(), c.waits);
        for (const auto& call : g.calls_of(kFileReadStub)) {
            EXPECT_EQ(call.a[0], kFd);
            EXPECT_EQ(call.a[1], kBuffer);
            EXPECT_EQ(call.a[2], 100u);
        }
        for (const auto& call : g.calls_of(kFileCloseStub))
            EXPECT_EQ(call.a[0], kFd);
        // After a short read just the bytes delivered are compared: 60 of the 100 asked for.
        if (c.result) {
            EXPECT_EQ(g.bytes(kBuffer, c.result), pattern(c.result, 3));
        }
    }
}

// ---- Write ----

struct WriteCase {
    const char* what;
    u32 count;
    bool exists;
    // 0 asks for the file to be created first; 1 takes it as existing and goes straight to the
    // open for writing.
    u32 flag;
    u32 fail_create, fail_open, fail_write;
    u32 create_mode;  // 0: no creation
    size_t creates;   // the opens made with it, first
    u32 result;
    size_t opens, writes, closes, waits;
};
// A created file is opened twice, once to create it and once to write, and closed both times. With
// five failed creations that makes 6 + 1 = 7 opens, 5 waits and 2 closes. The creation mode
// carries the size rounded up to blocks, so 8193 bytes give 2 in its upper half.
const WriteCase kWriteCases[] = {
    {"8192 bytes: one block", 8192, false, 0, 0, 0, 0, 0x10200, 1, 8192, 2, 1, 2, 0},
    {"8193 bytes: two blocks", 8193, false, 0, 0, 0, 0, 0x20200, 1, 8193, 2, 1, 2, 0},
    {"16384 bytes: two blocks", 16384, false, 0, 0, 0, 0, 0x20200, 1, 16384, 2, 1, 2, 0},
    {"0 bytes: no block", 0, false, 0, 0, 0, 0, 0x0200, 1, 0, 2, 1, 2, 0},
    {"an existing file is not created", 300, true, 1, 0, 0, 0, 0, 0, 300, 1, 1, 1, 0},
    {"creation of an existing file fails 30 times", 300, true, 0, 0, 0, 0, 0x10200, 30, 0, 30, 0, 0, 29},
    {"creation fails 5 times", 300, false, 0, 5, 0, 0, 0x10200, 6, 300, 7, 1, 2, 5},
    {"the open for writing fails 30 times", 300, true, 1, 0, 30, 0, 0, 0, 0, 30, 0, 0, 29},
    {"the write fails 30 times: closed, 0", 300, true, 1, 0, 0, 30, 0, 0, 0, 1, 30, 1, 29},
};

TEST(CardFileWrite, CreatesInBlocksWhenNewThenOpensAndWrites)
{
    GameMachine g;
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.what);
        Card card(g);
        if (c.exists)
            card.files["GAME"] = std::string(8192, '\x11');
        card.fail_create = c.fail_create;
        card.fail_open = c.fail_open;
        card.fail_write = c.fail_write;
        card.request("GAME", c.count);
        g.put_bytes(kBuffer, pattern(c.count, 9));
        g.forget_calls();
        ASSERT_EQ(g.call(kCardFileWrite, {1, kReq, c.flag}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.result);
        EXPECT_EQ(card.calls(kFileOpenStub), c.opens);
        EXPECT_EQ(card.calls(kFileWriteStub), c.writes);
        EXPECT_EQ(card.calls(kFileCloseStub), c.closes);
        EXPECT_EQ(card.waits(), c.waits);
        const auto& opens = g.calls_of(kFileOpenStub);
        for (size_t i = 0; i < opens.size(); ++i) {
            EXPECT_EQ(opens[i].a[0], kCardPath);
            // The creation attempts come first; the opens after them are for writing, with mode 2.
            // In the five-failure case opens 0 to 5 carry 0x10200 and open 6 carries 2.
            EXPECT_EQ(opens[i].a[1], i < c.creates ? c.create_mode : 2u) << "open " << i;
        }
        if (c.result) {
            EXPECT_EQ(g.text(kCardPath), "bu10:GAME");
            // The file is as long as its blocks, so the requested part alone is compared: 8193
            // bytes of a 16384-byte file.
            EXPECT_EQ(card.files["GAME"].substr(0, c.count), pattern(c.count, 9));
            EXPECT_EQ(g.calls_of(kFileWriteStub).back().a[1], kBuffer);
            EXPECT_EQ(g.calls_of(kFileWriteStub).back().a[2], c.count);
        }
    }
}

// ---- Compare ----

struct CompareCase {
    const char* what;
    u32 count;
    u32 differ_at;  // ~0: equal
    u32 fail_open, fail_read;
    // 0 for equal, 1 when the open or a read gave up, 2 for a difference.
    u32 result;
    size_t reads, closes;
};
// The reads stop at the first difference, so a mismatch at byte 49 takes 50 reads and one at byte
// 0 takes one. A count of 0 still opens and closes the file and reports it equal.
const CompareCase kCompareCases[] = {
    {"equal", 50, ~0u, 0, 0, 0, 50, 1},
    {"count 0: nothing read", 0, ~0u, 0, 0, 0, 0, 1},
    {"the first byte differs", 50, 0, 0, 0, 2, 1, 1},
    {"the last byte differs", 50, 49, 0, 0, 2, 50, 1},
    {"the open fails 30 times", 50, ~0u, 30, 0, 1, 0, 0},
    {"a byte's read fails 30 times", 50, ~0u, 0, 30, 1, 30, 1},
};

TEST(CardFileCompare, ComparesByteByByteAndClosesOnEveryExitAfterTheOpen)
{
    GameMachine g;
    for (const CompareCase& c : kCompareCases) {
        SCOPED_TRACE(c.what);
        Card card(g);
        card.files["CMP"] = pattern(50, 5);
        card.fail_open = c.fail_open;
        card.fail_read = c.fail_read;
        std::string buffer = pattern(50, 5);
        if (c.differ_at != ~0u)
            buffer[c.differ_at] ^= 0x80;  // an unsigned difference
        card.request("CMP", c.count);
        g.put_bytes(kBuffer, buffer);
        g.forget_calls();
        ASSERT_EQ(g.call(kCardFileCompare, {0, kReq}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.result);
        EXPECT_EQ(card.calls(kFileReadStub), c.reads);
        EXPECT_EQ(card.calls(kFileCloseStub), c.closes);
        for (const auto& call : g.calls_of(kFileReadStub)) {
            EXPECT_EQ(call.a[0], kFd);
            EXPECT_EQ(call.a[2], 1u) << "one byte a read";
            EXPECT_EQ(call.a[1], g.calls_of(kFileReadStub)[0].a[1]) << "into the one local";
        }
    }
}

// ---- The directory ----

struct DirCase {
    const char* what;
    std::vector<std::pair<std::string, u32>> files;
    const char* name;  // nullptr: none given
    // The flag's value before the call. Without a name it must come through unchanged, so those
    // cases use 9 and 5, which the routine does not produce as an answer.
    u16 found_before;
    u32 result;
    u16 found, count;
    u32 sum;
};
const DirCase kDirCases[] = {
    {"an empty card", {}, "SAVE", 9, 0, 0, 0, 0},
    {"an empty card, no name: the flag kept", {}, nullptr, 9, 0, 9, 0, 0},
    {"three files, the name among them", {{"A", 8192}, {"SAVE", 16384}, {"Z", 8192}}, "SAVE", 0, 1, 1, 3, 32768},
    {"three files, the name not among them", {{"A", 8192}, {"B", 8192}, {"C", 24576}}, "SAVE", 1, 1, 0, 3, 40960},
    {"no name: the flag kept", {{"A", 8192}, {"B", 8192}}, nullptr, 5, 1, 5, 2, 16384},
    {"fifteen files", {{"F0", 8192}, {"F1", 8192}, {"F2", 8192}, {"F3", 8192}, {"F4", 8192}, {"F5", 8192},
                      {"F6", 8192}, {"F7", 8192}, {"F8", 8192}, {"F9", 8192}, {"FA", 8192}, {"FB", 8192},
                      {"FC", 8192}, {"FD", 8192}, {"FE", 8192}}, "FE", 0, 1, 1, 15, 15 * 8192},
};

TEST(CardDirList, CountsTheFilesAddsTheirSizesAndTellsWhetherTheNameExists)
{
    GameMachine g;
    for (const DirCase& c : kDirCases) {
        SCOPED_TRACE(c.what);
        Card card(g);
        for (const auto& [name, size] : c.files)
            card.files[name] = std::string(size, '\0');
        if (c.name)
            g.put_bytes(kName, std::string(c.name) + std::string(1, '\0'));
        g.put_half(kSummary + kCardSumFound, c.found_before);
        // Filler in the count and the sum makes the empty card prove that both are set to zero,
        // not merely left alone.
        g.put_half(kSummary + kCardSumFiles, 0xAAAA);
        g.put_word(kSummary + kCardSumSizes, 0xBBBBBBBB);
        g.forget_calls();
        ASSERT_EQ(g.call(kCardDirList, {1, c.name ? kName : 0u, kSummary}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.result);
        EXPECT_EQ(g.half(kSummary + kCardSumFound), c.found);
        EXPECT_EQ(g.half(kSummary + kCardSumFiles), c.count);
        EXPECT_EQ(g.word(kSummary + kCardSumSizes), c.sum);
        EXPECT_EQ(g.text(kCardPath), "bu10:*") << "the wildcard left in the path";
        const auto& firsts = g.calls_of(kFirstFileStub);
        // A given name costs a search of its own before the wildcard one, which comes last and so
        // decides what stays in the path.
        ASSERT_EQ(firsts.size(), c.name ? 2u : 1u);
        for (const auto& f : firsts) {
            EXPECT_EQ(f.a[0], kCardPath);
            EXPECT_EQ(f.a[1], g.calls_of(kFirstFileStub)[0].a[1]) << "one entry on the stack";
        }
        // The last hit is followed by one more call that finds nothing, so n files take n
        // next-file calls. An empty card already ends at the first-file call and takes none.
        EXPECT_EQ(card.calls(kNextFileStub), c.files.size());
    }
}

struct NameCase {
    const char* what;
    u32 port;
    std::vector<std::string> names;
};
// Names are listed in the map's sorted order, because they are compared slot by slot with what the
// search returns.
const NameCase kNameCases[] = {
    {"an empty card", 0, {}},
    {"three files", 1, {"ALPHA", "BETA", "GAMMA"}},
    {"fourteen-character names", 0, {"ABCDEFGHIJKLMN", "NMLKJIHGFEDCBA"}},
};

TEST(CardNameList, CopiesEveryNameIntoTwentyByteSlotsWithTheSearchPathsCopy)
{
    GameMachine g;
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(c.what);
        Card card(g);
        for (const std::string& n : c.names)
            card.files[n] = std::string(8192, '\0');
        // Four slots for at most three names, so there is a filled slot left to check behind the
        // last one written.
        g.put_bytes(kSlots, std::string(20 * 4, '\x77'));
        g.forget_calls();
        ASSERT_EQ(g.call(kCardNameList, {c.port, kSlots}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.names.empty() ? 0u : 1u);
        ASSERT_EQ(card.calls(kFirstFileStub), 1u);
        // The path is read through the recorded pointer after the routine has returned, which
        // works because nothing has run since to overwrite its copy.
        EXPECT_EQ(g.text(g.calls_of(kFirstFileStub)[0].a[0]), std::string("bu") + char('0' + c.port) + "0:*");
        EXPECT_EQ(g.bytes(kCardSearchPath, kCardSearchPathBytes), std::string("bu00:*\0", 7)) << "the data itself unchanged";
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(g.text(kSlots + 20 * static_cast<u32>(i)), c.names[i]);
        EXPECT_EQ(g.bytes(kSlots + 20 * static_cast<u32>(c.names.size()), 1), "\x77") << "no slot past the last";
    }
}

// ---- Cycles ----

// The directory without a name, its loads untimed: the prologue (10 instructions), the
// wildcard search (7), its test (2), the epilogue (4, two loads) on an empty card; each file
// adds a pass of the loop (9, three loads) and its test (2).
TEST(CardDirList, CyclesOfTheUnnamedListingAndOfALoopPass)
{
    GameMachine g;
    Card card(g);
    auto cycles_with = [&](u32 files) {
        card.files.clear();
        for (u32 i = 0; i < files; ++i)
            card.files[std::string(1, static_cast<char>('A' + i))] = std::string(8192, '\0');
        EXPECT_EQ(g.call(kCardDirList, {0, 0, kSummary}), End::Returned);
        return g.cycles();
    };
    // Three files make the warming run go through the loop as well; an empty card would leave the
    // loop's code to be fetched during the measured runs.
    cycles_with(3);  // the code in the cache, loop included
    g.time_loads(false);
    // The ranges hold 10, 9 and 4 instructions. With load time switched off the epilogue's two
    // loads drop out, leaving 21 cycles.
    EXPECT_EQ(cycles_with(0),
              instructions_of({{0x800FE848, 0x800FE870}, {0x800FE8A8, 0x800FE8CC}, {0x800FE8F8, 0x800FE908}}) - 2);
    const u64 one = cycles_with(1), three = cycles_with(3);
    // The difference between three files and one is two passes, so the prologue, search and
    // epilogue cancel out. A pass is 11 instructions less its three loads, 8 cycles.
    EXPECT_EQ((three - one) / 2, instructions_of({{0x800FE8CC, 0x800FE8F8}}) - 3);
    // Without this the integer division above would hide a stray odd cycle.
    EXPECT_EQ((three - one) % 2, 0u);
}

// ---- Resume points ----

TEST(CardFileRoutines, AnInterruptAtEveryBlockStartLeavesTheSameResults)
{
    GameMachine g;
    Card card(g);
    card.files["A"] = pattern(40, 2);
    card.files["B"] = pattern(8192, 4);
    struct Run {
        // The second argument is missing here because it follows from the routine and is chosen at
        // the call.
        u32 routine, a0, a2;
        const char* name;
        u32 fail_open, fail_read, fail_write;
    };
    // The failure counts send the runs through the retry paths too, so that the returns from the
    // waits between attempts are reached.
    const Run runs[] = {
        {kCardFileRead, 0, 0, "A", 2, 2, 0},   {kCardFileWrite, 1, 0, "N", 2, 0, 2},
        {kCardFileWrite, 1, 1, "B", 0, 0, 0},  {kCardFileCompare, 0, 0, "A", 1, 2, 0},
        {kCardDirList, 1, 0, "A", 0, 0, 0},    {kCardNameList, 0, 0, nullptr, 0, 0, 0},
    };
    // The resume points: every call's return.
    const std::vector<u32> starts = {
        0x800FE344, 0x800FE364, 0x800FE374, 0x800FE394, 0x800FE3B0, 0x800FE3D0, 0x800FE3E0, 0x800FE434, 0x800FE454,
        0x800FE484, 0x800FE4A4, 0x800FE4B4, 0x800FE4C8, 0x800FE4E8, 0x800FE504, 0x800FE524, 0x800FE534, 0x800FE584,
        0x800FE5A4, 0x800FE5B4, 0x800FE5D4, 0x800FE600, 0x800FE61C, 0x800FE658, 0x800FE878, 0x800FE894, 0x800FE8A0,
        0x800FE8C4, 0x800FE8F0, 0x800FE970, 0x800FE984, 0x800FE990,
    };
    // The callback may run many times for one index, so it has to rebuild whatever a run changes
    // and return all that is to be compared.
    const std::vector<u32> missed = check_resumes(g, starts, std::size(runs), [&](size_t i) {
        const Run& run = runs[i];
        // A file left by an earlier run would make the creation of N fail on all its attempts.
        card.files.erase("N");
        card.files["B"] = pattern(8192, 4);
        // The counters are used up by a run and must be set again each time. The open count serves
        // for creation as well, so the run that creates N retries in both phases.
        card.fail_open = run.fail_open;
        card.fail_create = run.fail_open;
        card.fail_read = run.fail_read;
        card.fail_write = run.fail_write;
        if (run.name)
            card.request(run.name, run.name[0] == 'A' ? 40 : 8192);
        // Reading overwrites the buffer, so it is refilled. Its first byte is 4 while file A
        // starts with 2, so the comparison run ends with a difference after its first successful
        // read.
        g.put_bytes(kBuffer, pattern(8192, 4));
        g.put_bytes(kSlots, std::string(60, '\0'));
        g.put_bytes(kSummary, std::string(8, '\0'));
        // The second argument by routine: the name for the directory, the slots for the name list,
        // the request block for the others.
        const u32 a1 = run.routine == kCardDirList ? kName : run.routine == kCardNameList ? kSlots : kReq;
        EXPECT_EQ(g.call(run.routine, {run.a0, a1, run.routine == kCardDirList ? kSummary : run.a2}), End::Returned);
        // Gathers the result, the path and the memory the routines write into one string, with the
        // first 64 bytes of each file added below, so a difference in any of them shows.
        std::string left = std::to_string(g.r[kV0]) + "|" + g.bytes(kCardPath, kCardPathBytes) + "|" +
                           g.bytes(kBuffer, 64) + "|" + g.bytes(kSlots, 60) + "|" + g.bytes(kSummary, 8);
        for (const auto& [name, data] : card.files)
            left += "|" + name + ":" + data.substr(0, 64);
        return left;
    });
    EXPECT_EQ(missed, (std::vector<u32>{})) << "block starts no case reached";
}

} // namespace
