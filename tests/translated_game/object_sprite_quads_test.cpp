// The quads of one object: each piece's packet (position by the object's flips, texels by the
// exclusive or of the piece's and the object's mirror bits, the page edge that keeps a piece
// 15 pixels wide, the palette and page words, the buffer's half of the area), the insertion
// of one packet or of a chain at the head of the entry, the 512-quad limit and the cycles of
// a piece.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/sprite_scene.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/renderer_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using namespace gametest::sprites;

constexpr u32 kObject = 0x8015B174;  // the main pool's first record
constexpr u32 kEntry = 0x80170100;   // a table entry of the case's own
// The value fits in the 24 bits a packet's link can hold, so it survives being copied into a tag.
// It also serves as the end mark when a chain is walked.
constexpr u32 kSuccessor = 0x00123456;
constexpr u8 kBank = 3;
// The offset is not zero, so a builder that left out the bank's entry in the offset table would
// read its pieces from the wrong place.
constexpr u32 kBankOffset = 0x1000;

// The two buffers' areas lie one after the other, and packets are packed by index within an area.
// The packet a call builds first is therefore the one at the count it found, such as n = 7 when
// seven quads were already built.
u32 quad_address(u32 buffer, u32 n)
{
    return kObjQuadArea + buffer * kObjQuadAreaBytes + n * kObjQuadBytes;
}

// With these defaults a piece at (5, 4) has its first corner at (65, 74). Slot 0x0100 plus tile
// 0x23 gives column 3 of row 2, so the texels start at (0x30, 0x20). Attribute 0x15 gives palette
// word 0x7845, and a piece with 0x1000 set moves it on by two to 0x7847.
struct Object {
    u16 x = 160, y = 120;  // the view is (100, 50): screen (60, 70)
    u8 attr = 0x15, flip = 0;
    u16 slot = 0x0100;
    u16 frame = 0;
};

void put_object(GameMachine& g, const Object& o)
{
    g.put_half(kObject + kObjXPixel, o.x);
    g.put_half(kObject + kObjYPixel, o.y);
    put_byte(g, kObject + kObjPalette, o.attr);
    put_byte(g, kObject + kObjFlip, o.flip);
    put_byte(g, kObject + kObjAnimBank, kBank);
    g.put_half(kObject + kObjVramSlot, o.slot);
    g.put_half(kObject + kObjFrame, o.frame);
}

// The bank, the view, the buffer and the quads already built; the entry linked to a successor.
void set_up(GameMachine& g, const std::vector<std::vector<SpritePiece>>& frames, u32 buffer, u32 built, u8 fade)
{
    // The offset word and the data must agree: the bytes go to the bank's data at the same offset
    // that the table entry holds.
    g.put_word(kSpriteBankOffsets + 4 * kBank, kBankOffset);
    g.put_bytes(kSpriteBankData + kBankOffset, sprite_bank_bytes(frames));
    put_scratch_half(kDrawViewX, 100);
    put_scratch_half(kDrawViewY, 50);
    // The builder continues from this count, which decides both where its first packet goes and
    // how many more fit under the limit. Tests set it directly in place of building that many
    // quads.
    put_scratch_half(kDrawQuadCount, static_cast<u16>(built));
    put_byte(g, kFrameIndex, static_cast<u8>(buffer));
    put_byte(g, kFadeFlags, fade);
    // The entry is linked again for every case, because a build replaces its word with the address
    // of the new packet.
    g.put_word(kEntry, kSuccessor);
    // Cases share one machine, so calls recorded for an earlier case must not be counted in the
    // next.
    g.forget_calls();
}

// Mirroring shows in the positions, not in the order of the texels. Flipped left-right, the piece
// at 5 starts at 60 - 5 = 55 and its second vertex is at 39, while u still rises, from 0x2F to
// 0x3F. Reading u from one texel lower is why column 0 is the narrow one when mirrored, and column
// 15 when not: 0xF0 + 16 would not fit in a byte.
TEST(ObjectSpriteQuads, OnePieceFollowsTheObjectsFlipsAndThePiecesMirror)
{
    struct Case {
        const char* what;
        Object o;
        SpritePiece piece;
        // Flag 0x08 moves the palette word by 0x200, eight rows of 64, as from 0x7847 to 0x7A47.
        // The attribute 0 case sets it too and still expects 0x7800.
        u8 fade;
        // In the 8-bit case the page's low bits come from slot 0x0500 and tile 0x0200 together: 5
        // + 2 * 2 = 9, with 0x80 for the colour mode, gives 0x89.
        u16 clut, page;
        // Vertices run top left, top right, bottom left, bottom right for an unmirrored piece. The
        // values are signed because a piece may start left of or above the screen: x 90 in a view
        // at 100 with a piece at 5 gives -5.
        i16 x[4], y[4];
        u8 u[4], v[4];
    } cases[] = {
        {"palette step 2 of attribute 0x15, tile 0x123", {}, {0x1023, 5, 4}, 0, 0x7847, 0x01,
         {65, 81, 65, 81}, {74, 74, 90, 90}, {0x30, 0x40, 0x30, 0x40}, {0x20, 0x20, 0x30, 0x30}},
        {"the faded rows", {}, {0x1023, 5, 4}, 0x08, 0x7A47, 0x01,
         {65, 81, 65, 81}, {74, 74, 90, 90}, {0x30, 0x40, 0x30, 0x40}, {0x20, 0x20, 0x30, 0x30}},
        {"attribute 0: the fixed palette, faded or not", {.attr = 0}, {0x1023, 5, 4}, 0x0F, 0x7800, 0x01,
         {65, 81, 65, 81}, {74, 74, 90, 90}, {0x30, 0x40, 0x30, 0x40}, {0x20, 0x20, 0x30, 0x30}},
        {"flipped left-right: placed about the object, texture mirrored", {.flip = 0x40}, {0x1023, 5, 4}, 0, 0x7847,
         0x01, {55, 39, 55, 39}, {74, 74, 90, 90}, {0x2F, 0x3F, 0x2F, 0x3F}, {0x20, 0x20, 0x30, 0x30}},
        {"flipped and the piece's own mirror: placed mirrored, texture not", {.flip = 0x40}, {0x5023, 5, 4}, 0,
         0x7847, 0x01, {39, 55, 39, 55}, {74, 74, 90, 90}, {0x30, 0x40, 0x30, 0x40}, {0x20, 0x20, 0x30, 0x30}},
        {"flipped top-bottom", {.flip = 0x80}, {0x0023, 5, 4}, 0, 0x7845, 0x01,
         {65, 81, 65, 81}, {66, 66, 50, 50}, {0x30, 0x40, 0x30, 0x40}, {0x1F, 0x1F, 0x2F, 0x2F}},
        {"the page's right column: 15 wide", {}, {0x002F, 5, 4}, 0, 0x7845, 0x01,
         {65, 80, 65, 80}, {74, 74, 90, 90}, {0xF0, 0xFF, 0xF0, 0xFF}, {0x20, 0x20, 0x30, 0x30}},
        {"mirrored in column 0: 15 wide", {}, {0x4020, 5, 4}, 0, 0x7845, 0x01,
         {80, 65, 80, 65}, {74, 74, 90, 90}, {0x00, 0x0F, 0x00, 0x0F}, {0x20, 0x20, 0x30, 0x30}},
        {"the page's bottom row: 15 high", {}, {0x00F0, 5, 4}, 0, 0x7845, 0x01,
         {65, 81, 65, 81}, {74, 74, 89, 89}, {0x00, 0x10, 0x00, 0x10}, {0xF0, 0xF0, 0xFF, 0xFF}},
        {"8-bit mode: the slot's page, two a step", {.attr = 0x80, .slot = 0x0500}, {0x0200, 5, 4}, 0, 0x7800, 0x89,
         {65, 81, 65, 81}, {74, 74, 90, 90}, {0x00, 0x10, 0x00, 0x10}, {0x00, 0x00, 0x10, 0x10}},
        {"left of the view: negative screen x", {.x = 90}, {0x0000, 5, -80}, 0, 0x7845, 0x01,
         {-5, 11, -5, 11}, {-10, -10, 6, 6}, {0x00, 0x10, 0x00, 0x10}, {0x00, 0x00, 0x10, 0x10}},
        {"frame number bit 15 ignored", {.frame = 0x8001}, {0x0000, 0, 0}, 0, 0x7845, 0x01,
         {60, 76, 60, 76}, {70, 70, 86, 86}, {0x00, 0x10, 0x00, 0x10}, {0x00, 0x00, 0x10, 0x10}},
    };
    GameMachine g;
    for (u32 buffer = 0; buffer < 2; ++buffer)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (buffer ? " (buffer 1)" : ""));
            // The other frame is a decoy: frame 0x8001 must be frame 1.
            const SpritePiece other{0x3FF, 0, 0};
            // The case's piece goes in the frame the object should show: second for 0x8001, first
            // for 0. Tile 0x3FF in the other frame gives different texels if the wrong one is
            // read.
            if (c.o.frame != 0)
                set_up(g, {{other}, {c.piece}}, buffer, 7, c.fade);
            else
                set_up(g, {{c.piece}, {other}}, buffer, 7, c.fade);
            put_object(g, c.o);
            ASSERT_EQ(g.call(kObjQuadBuild, {kObject, kEntry}), End::Returned);
            const u32 at = quad_address(buffer, 7);
            const TexturedQuad q = textured_quad_from(g.bytes(at, 40));
            // The top byte is the packet's length in words after the tag: 40 bytes are ten words,
            // less the tag itself, so 9.
            EXPECT_EQ(q.tag, 0x09000000u | kSuccessor) << "linked ahead of the entry's old successor";
            EXPECT_EQ(g.word(kEntry), at & 0x00FFFFFF);
            EXPECT_EQ(q.command, 0x2C);
            // 128 in all three channels is the level at which the GPU leaves the texture's colours
            // unchanged.
            EXPECT_EQ((std::vector<u8>{q.r, q.g, q.b}), (std::vector<u8>{128, 128, 128}));
            EXPECT_EQ(q.clut, c.clut);
            EXPECT_EQ(q.page, c.page);
            for (u32 i = 0; i < 4; ++i) {
                EXPECT_EQ(q.x[i], c.x[i]) << "vertex " << i;
                EXPECT_EQ(q.y[i], c.y[i]) << "vertex " << i;
                EXPECT_EQ(q.u[i], c.u[i]) << "vertex " << i;
                EXPECT_EQ(q.v[i], c.v[i]) << "vertex " << i;
            }
            EXPECT_EQ(scratch_half(kDrawQuadCount), 8u);
            // This is the object's own screen position, without the piece's offset. It is compared
            // as 16 bits, so -10 is expected as 0xFFF6.
            EXPECT_EQ(scratch_half(kDrawScreenX), static_cast<u16>(c.o.x - 100));
            // With one piece the first and last packet are the same.
            EXPECT_EQ(scratch_word(kDrawFirstPacket), at);
            EXPECT_EQ(scratch_word(kDrawLastPacket), at);
            EXPECT_EQ(scratch_half(kDrawPieceCount), 1u);
        }
}

// The chain's links, from the entry on, as the table would be walked.
std::vector<u32> chain_from(GameMachine& g, u32 entry)
{
    // Links hold 24 bits, so 0x80000000 is put back before the next packet is read. The bound of
    // 600 is above the 512-quad limit: a chain looping on itself ends there and fails the
    // comparison in place of hanging the test.
    std::vector<u32> out;
    for (u32 p = g.word(entry) & 0x00FFFFFF; p != kSuccessor && out.size() < 600; p = g.word(0x80000000 | p) & 0x00FFFFFF)
        out.push_back(0x80000000 | p);
    return out;
}

TEST(ObjectSpriteQuads, PiecesAreChainedAndTheFramesQuadsEndAt512)
{
    // The pieces stand 16 apart so that a packet's x tells which piece it came from.
    const std::vector<SpritePiece> three = {{0x00, 0, 0}, {0x01, 16, 0}, {0x02, 32, 0}};
    struct Case {
        const char* what;
        u32 built;
        std::vector<SpritePiece> pieces;
        u32 packets;  // built by this call
    } cases[] = {
        {"three pieces", 40, three, 3},
        {"510 built: two of three", 510, three, 2},
        {"511 built: the first only, by the one-packet insertion", 511, three, 1},
        {"512 built: nothing", 512, three, 0},
        {"a frame of no pieces", 3, {}, 0},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_up(g, {c.pieces}, 1, c.built, 0);
        put_object(g, {});
        // The calls are recorded to see which insertion is chosen and with what arguments. What
        // the insertions do to the entry is tested separately with the real ones.
        g.record_calls(kGpuLinkPacket);
        g.record_calls(kGpuLinkChain);
        // Whatever the area held: the header's length byte replaces it.
        for (u32 n = 0; n < c.packets; ++n)
            g.put_word(quad_address(1, c.built + n), 0x5A000000);
        ASSERT_EQ(g.call(kObjQuadBuild, {kObject, kEntry}), End::Returned);
        EXPECT_EQ(scratch_half(kDrawQuadCount), c.built + c.packets);
        const u32 first = quad_address(1, c.built);
        const auto& one = g.calls_of(kGpuLinkPacket);
        const auto& chain = g.calls_of(kGpuLinkChain);
        if (c.packets == 0) {
            EXPECT_TRUE(one.empty() && chain.empty()) << "nothing linked";
            EXPECT_EQ(scratch_word(kDrawLastPacket), 0u);
            // With nothing built, the address worked out below for the last packet would be that
            // of one built before this call.
            continue;
        }
        const u32 last = quad_address(1, c.built + c.packets - 1);
        if (c.packets == 1) {
            ASSERT_EQ(one.size(), 1u);
            EXPECT_TRUE(chain.empty());
            EXPECT_EQ(one[0].a[0], kEntry);
            EXPECT_EQ(one[0].a[1], first);
        } else {
            ASSERT_EQ(chain.size(), 1u);
            EXPECT_TRUE(one.empty());
            EXPECT_EQ(chain[0].a[0], kEntry);
            EXPECT_EQ(chain[0].a[1], first);
            EXPECT_EQ(chain[0].a[2], last);
        }
        // The last packet is left out, since its link is not to another packet of this call.
        for (u32 n = 0; n + 1 < c.packets; ++n)
            EXPECT_EQ(g.word(quad_address(1, c.built + n)), 0x09000000u | ((quad_address(1, c.built + n + 1)) & 0xFFFFFF))
                << "packet " << n << " on to the next";
        // The first vertex's x follows the tag and the colour word, at byte 8. The values 60, 76
        // and 92 also show that the limit drops the later pieces and keeps the earlier ones.
        for (u32 n = 0; n < c.packets; ++n)
            EXPECT_EQ(static_cast<i16>(g.half(quad_address(1, c.built + n) + 8)), 60 + 16 * static_cast<i32>(n));
    }
}

TEST(ObjectSpriteQuads, TheRealInsertionsPutTheLaterObjectAtTheEntrysHead)
{
    GameMachine g;
    // The scene is set up once for both objects, so the second call goes on from quad 1 and finds
    // the first object's packet at the entry. The second object's two quads keep their own order
    // ahead of quad 0.
    set_up(g, {{{0x00, 0, 0}}, {{0x01, 0, 0}, {0x02, 16, 0}}}, 0, 0, 0);
    put_object(g, {});
    ASSERT_EQ(g.call(kObjQuadBuild, {kObject, kEntry}), End::Returned);
    put_object(g, {.frame = 1});
    ASSERT_EQ(g.call(kObjQuadBuild, {kObject, kEntry}), End::Returned);
    EXPECT_EQ(chain_from(g, kEntry), (std::vector<u32>{quad_address(0, 1), quad_address(0, 2), quad_address(0, 0)}));
}

TEST(ObjectSpriteQuads, APiecesCyclesAndTheResumePoints)
{
    GameMachine g;
    auto run = [&g](u32 pieces) {
        std::vector<SpritePiece> frame;
        for (u32 i = 0; i < pieces; ++i)
            frame.push_back({static_cast<u16>(i), static_cast<i8>(16 * i), 0});
        set_up(g, {frame}, 0, 0, 0);
        put_object(g, {});
        // Clearing the area keeps packets of an earlier, longer run out of the bytes compared for
        // resuming.
        g.put_bytes(kObjQuadArea, std::string(4 * kObjQuadBytes, '\0'));
        EXPECT_EQ(g.call(kObjQuadBuild, {kObject, kEntry}), End::Returned);
        return g.cycles();
    };
    g.time_loads(false);
    // This first run is discarded so that costs met just once, on first execution, do not enter
    // the difference.
    run(3);
    // One more piece: the loop's head and the piece (121 instructions, 12 loads) and one more
    // pass of the chaining (10, one load); the chain insertion costs the same for any length.
    const u64 three = run(3);
    const u64 four = run(4);
    // Three and four pieces both take the chain insertion, so its cost cancels out; one against
    // two would compare different insertions. The 13 are the 12 loads of the piece and the one of
    // the chaining, which leaves 121 + 10 - 13 = 118 cycles.
    EXPECT_EQ(four - three, instructions_of({{0x800F91B8, 0x800F939C}, {0x800F93D0, 0x800F93F8}}) - 13);
    g.time_loads(true);

    // One piece takes the single-packet insertion, three take the chain, and none takes neither,
    // so the runs between them cover the builder's ways out.
    const std::vector<u32> pieces = {1, 3, 0};
    const std::vector<u32> missed = check_resumes(
        g, {0x800F91B8, 0x800F93C4, 0x800F93D0, 0x800F9404}, pieces.size(), [&](size_t i) {
            run(pieces[i]);
            return g.bytes(kObjQuadArea, 4 * kObjQuadBytes) + g.bytes(kEntry, 4) + scratch_bytes(kScratchpad, 0x2B);
        });
    EXPECT_TRUE(missed.empty());
}

} // namespace
