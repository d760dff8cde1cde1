// A program's whole memory-card session from interpreted guest code (guest/card_session.c):
// create, write, read back, a second file, rename, listings with wildcards, erase and a
// failed open, each through the card device's operation words as the file layer calls them,
// with the card image compared frame by frame with what each step must leave on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/machine/code_pages.h"
#include "tests/runtime/guest_code/guest_program.h"
#include "tests/translated_bios/card_ops_rig.h"
#include "translated_bios/card_file_ops_addresses.h"
#include "translated_bios/card_fs_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi::cardfs;

std::vector<u32> range(u32 from, u32 count)
{
    std::vector<u32> v;
    for (u32 i = 0; i < count; ++i)
        v.push_back(from + i);
    return v;
}

struct Session : CardOpsRig {
    GuestProgram program = load_guest_program("bios_card_session");
    Card expected;  // what the card must hold

    Session()
    {
        dirty_ram_mark_executable_range(program.text & 0x1FFFFF, program.size);
        for (u32 f = 64; f < 1024; ++f)
            cards[0].frames[f] = std::string(kFrameBytes, static_cast<char>(f & 0xFF));
        EXPECT_TRUE(load(0));
        expected = cards[0];
        const u32 device = program.symbol("card_device");
        const std::pair<u32, u32> operations[] = {
            {20, kCardOpen},          {36, ops::kStreamRead}, {40, ops::kStreamWrite}, {44, ops::kErase},
            {52, ops::kFirstFile},    {56, ops::kNextFile},   {68, ops::kRename},
        };
        m.put_word(device + 4, 0x14);  // a stream device
        for (const auto& [offset, routine] : operations)
            m.put_word(device + offset, routine);
    }
    void step(u32 n)
    {
        cards[0].log.clear();
        directory_frames.clear();
        status_units.clear();
        ASSERT_EQ(m.call(program.symbol("run_step"), {n}, 200), End::Returned) << "step " << n;
        EXPECT_EQ(m.r[29], kStack);
    }
    i32 result() const { return static_cast<i32>(m.word(program.symbol("result"))); }
    u32 error() const { return m.word(program.symbol("error")); }
    u32 fd(const char* which, u32 offset) const { return m.word(program.symbol(which) + offset); }
    void expect_card() const
    {
        for (u32 f = 0; f < 1024; ++f)
            if (cards[0].frames[f] != expected.frames[f]) {
                ADD_FAILURE() << "frame " << f << " differs";
                return;
            }
        EXPECT_TRUE(cards[1].written().empty());
    }
    struct Listed {
        std::string name;
        u32 attributes, size, start;
        bool operator==(const Listed&) const = default;
    };
    std::vector<Listed> listing() const
    {
        std::vector<Listed> out;
        const u32 records = program.symbol("listing");
        for (u32 i = 0; i < m.word(program.symbol("listed")); ++i) {
            const u32 e = records + 48 * i;
            out.push_back({m.text(e), m.word(e + 20), m.word(e + 24), m.word(e + 32)});
        }
        return out;
    }
};

TEST(CardSession, CreateWriteReadRenameListEraseFromGuestCode)
{
    Session s;
    const std::string save1 = Card::entry(kStateFirst, 2 * kBlockBytes, 1, "BESLUS-00001SAVE");
    const std::string save2 = Card::entry(kStateLast, 0, 0xFFFF);

    s.step(0);  // create: blocks 1 and 2 (entries 0 and 1), the further block's frame first
    EXPECT_EQ(s.result(), 0);
    EXPECT_EQ(s.error(), 0u);
    EXPECT_EQ(s.fd("save_fd", kFdStart), 0u);
    EXPECT_EQ(s.fd("save_fd", kFdSize), 2 * kBlockBytes);
    EXPECT_EQ(s.directory_frames, (std::vector<u32>{2, 1}));
    s.expected.dir(0, save1);
    s.expected.dir(1, save2);
    s.expect_card();

    s.step(1);  // write 16 KiB: frames 64-191, a status request after each block's run
    EXPECT_EQ(s.result(), static_cast<i32>(2 * kBlockBytes));
    EXPECT_EQ(s.error(), 0u);
    EXPECT_EQ(s.fd("save_fd", kFdPosition), 2 * kBlockBytes);
    EXPECT_EQ(s.cards[0].written(), range(64, 128));
    EXPECT_EQ(s.status_units, (std::vector<u32>{0, 0}));
    const std::string data = s.m.bytes(s.program.symbol("written"), 2 * kBlockBytes);
    for (u32 n = 0; n < 128; ++n)
        s.expected.frames[64 + n] = data.substr(kFrameBytes * n, kFrameBytes);
    s.expect_card();

    s.step(2);  // read it back
    EXPECT_EQ(s.result(), static_cast<i32>(2 * kBlockBytes));
    EXPECT_EQ(s.m.bytes(s.program.symbol("readback"), 2 * kBlockBytes), data);
    std::vector<std::pair<char, u32>> reads;
    for (u32 f = 64; f < 192; ++f)
        reads.push_back({'R', f});
    EXPECT_EQ(s.cards[0].log, reads) << "the file's frames and nothing else";
    s.expect_card();

    s.step(3);  // a second file in the next free block
    EXPECT_EQ(s.result(), 0);
    EXPECT_EQ(s.fd("data_fd", kFdStart), 2u);
    s.expected.dir(2, Card::entry(kStateFirst, kBlockBytes, 0xFFFF, "BESLUS-00002DATA"));
    s.expect_card();

    s.step(4);  // rename: only the first block's frame changes
    EXPECT_EQ(s.result(), 0);
    EXPECT_EQ(s.error(), 0u);
    EXPECT_EQ(s.directory_frames, (std::vector<u32>{1}));
    s.expected.dir(0, Card::entry(kStateFirst, 2 * kBlockBytes, 1, "BESLUS-00001GAME"));
    s.expect_card();

    using L = Session::Listed;
    const L game{"BESLUS-00001GAME", 0x50, 2 * kBlockBytes, 64};
    const L data_file{"BESLUS-00002DATA", 0x50, kBlockBytes, 192};
    s.step(5);
    EXPECT_EQ(s.listing(), (std::vector<L>{game}));
    s.step(6);
    EXPECT_EQ(s.listing(), (std::vector<L>{game, data_file}));
    s.step(7);
    EXPECT_EQ(s.listing(), (std::vector<L>{data_file}));
    s.step(8);
    EXPECT_TRUE(s.listing().empty());
    EXPECT_EQ(s.error(), kErrNoFile);
    s.expect_card();

    s.step(9);  // erase by pattern: both blocks deleted, the data stays where it was
    EXPECT_EQ(s.result(), 0);
    EXPECT_EQ(s.directory_frames, (std::vector<u32>{2, 1}));
    s.expected.dir(0, Card::entry(kStateDeletedFirst, 2 * kBlockBytes, 1, "BESLUS-00001GAME"));
    s.expected.dir(1, Card::entry(0xA3, 0, 0xFFFF));
    s.expect_card();

    s.step(6);
    EXPECT_EQ(s.listing(), (std::vector<L>{data_file}));
    s.step(10);
    EXPECT_EQ(s.result(), 1);
    EXPECT_EQ(s.error(), kErrNoFile);
    s.expect_card();
}

} // namespace
