// HUD squash in squash mode (16:9: ratio 3:4) on ordering tables written into guest RAM:
// the pre-pass's collection, rejections, ranks, grouping into screen thirds and its bounds
// (item cap, looping lists, the node budget); sprite tags, their freshness and slots; the
// quad, rectangle and fixed-sprite transforms; the JSON read-out; and a whole list sent by
// the DMA controller and drawn by the GPU.
#include "tests/runtime/widescreen/ws_fixture.h"

#include <climits>
#include <string>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/guest_code/guest_code_services.h"
#include "runtime/widescreen/ws_ui_group.h"
#include "tests/runtime/widescreen/ws_ot_builder.h"
#include "tests/runtime/widescreen/ws_recording_renderer.h"

namespace {

using namespace ws_test;

// Builds ordering tables in guest RAM, runs the pre-pass over them and checks which commands it
// keeps, how they are grouped and where drawing then moves them. The pre-pass records items by
// guest address; the transforms find them again through the GPU's current command source address,
// so a test must run the pre-pass, then set that address, then transform. WsTags adds the sprite
// hook, whose recorded anchor takes precedence over a group. Most tests set the source address by
// hand, while the last one sends a list through the DMA controller to a recording renderer.
// Squashed positions follow anchor + (x - anchor) * 3 / 4.
constexpr u32 kOtBase = 0x80040000;
// The guest halfword that holds the anchor x for sprite tags. It takes effect only when passed to
// gpu_ws_configure, and an address of 0 there means no tagging.
constexpr u32 kAnchorAddr = 0x800B0000;

class WsHud : public WsEngineTest {
protected:
    void SetUp() override
    {
        WsEngineTest::SetUp();
        // This initialises the GPU again, so the drawing area and offset have to be sent after it.
        // They open the area to 1023 x 511 with offset 0, which leaves packet coordinates
        // unshifted and unclipped.
        widened_16_9(1);
        gpu_ws_set_auto_ui_squash(1);
        gpu_write_gp0(0xE3000000);
        gpu_write_gp0(0xE4000000 | 511u << 10 | 1023u);
        gpu_write_gp0(0xE5000000);
    }

    // The table is written to guest RAM again on every call, so a word patched by hand beforehand
    // would be overwritten. A loop_to of -1 lets the list end normally; otherwise it is the index
    // of the node the last one links back to.
    static void prepass(const OrderingTable& ot, int loop_to = -1) { gpu_ws_prepass_linked_list(ot.write(loop_to)); }

    // The item collected from the command at a guest address.
    static const WsUiItem* item_at(u32 address) { return ws_ui_item_for(address & 0x1FFFFC); }
    // The anchor of the item collected from packet n, INT_MIN when there is none.
    static int anchor_of(const OrderingTable& ot, size_t n)
    {
        // INT_MIN keeps a missing item apart from an anchor of 0, which is the left edge and a
        // valid result.
        const WsUiItem* item = item_at(ot.command(n));
        return item ? item->anchor : INT_MIN;
    }

    // The GPU is drawing the command of packet n (or a command not sent by DMA).
    static void drawing(const OrderingTable& ot, size_t n) { g_gpu.gp0_cmd_source_addr = i32(ot.command(n)); }
    // A source of -1 stands for a command written directly to GP0. No item or tag can match it.
    static void drawing_without_source() { g_gpu.gp0_cmd_source_addr = -1; }

    // The x of an axis-aligned quad's left and right edges after the automatic transform.
    static std::pair<i32, i32> transformed_quad(i32 x0, i32 y0, i32 x1, i32 y1)
    {
        // Corners go in as top left, top right, bottom left, bottom right, so the first two x
        // values are the left and right edges.
        i32 xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
        ws_auto_ui_transform_quad(xs, ys);
        return {xs[0], xs[1]};
    }

    static std::string json()
    {
        char buf[65536];
        psx_ws_ui_groups_json(buf, sizeof buf);
        return buf;
    }
    static std::string json_member(const std::string& text, const std::string& name)
    {
        // The first match counts, so a name that also occurs inside an earlier member would return
        // that one. The scan does not recognise strings and relies on there being no commas or
        // brackets inside them.
        const size_t at = text.find("\"" + name + "\":");
        if (at == std::string::npos)
            return "(missing)";
        size_t end = at;
        int depth = 0;
        for (; end < text.size(); ++end) {
            const char c = text[end];
            if (c == '{' || c == '[')
                ++depth;
            else if (c == '}' || c == ']')
                --depth;
            // At depth 0 a comma ends a plain value. A negative depth means that the bracket just
            // read closes the enclosing object, so it is left out.
            if ((c == ',' && depth == 0) || depth < 0)
                break;
            // This bracket closes the value itself and belongs to the result, hence the extra step
            // before stopping.
            if ((c == '}' || c == ']') && depth == 0) {
                ++end;
                break;
            }
        }
        return text.substr(at, end - at);
    }
};

// A HUD column of ten 32 x 8 quads touching vertically, starting at x.
void hud_column(OrderingTable& ot, i32 x)
{
    // Quad k covers y from 20 + 8k to 28 + 8k, so ten of them fill 20 to 100 without a gap and
    // form one cluster.
    for (int k = 0; k < 10; ++k)
        ot.node(tex_quad(x, 20 + 8 * k, x + 32, 28 + 8 * k));
}

TEST_F(WsHud, ThreeClustersOfTheFrontRankAreAnchoredAtTheirThirds)
{
    OrderingTable ot(kOtBase);
    // The first entry opens rank 0 and three more raise it to 3, so the columns added afterwards
    // have the highest rank. Nodes are numbered with the entries included: the quad is node 1 and
    // the first column starts at node 5.
    ot.entry().node(tex_quad(0, 200, 32, 208)).entries(3);  // a quad in rank 0, behind the HUD
    const size_t behind = 1;
    const size_t first = ot.size();
    hud_column(ot, 0);
    hud_column(ot, 144);
    hud_column(ot, 288);
    prepass(ot);

    EXPECT_EQ(g_ws.ui_prepass_count, 30u);
    EXPECT_EQ(g_ws.ui_prepass_rank, 3);
    EXPECT_EQ(g_ws.auto_ui_dense, 0);
    EXPECT_EQ(anchor_of(ot, behind), INT_MIN) << "the rank-0 quad is not kept";
    for (size_t k = 0; k < 30; ++k) {
        SCOPED_TRACE(k);
        // The columns cover x 0 to 32, 144 to 176 and 288 to 320, and take the left edge, the
        // centre and the right edge of the 320-pixel picture as anchors.
        EXPECT_EQ(anchor_of(ot, first + k), k < 10 ? 0 : k < 20 ? 160 : 320);
    }
    EXPECT_EQ(json_member(json(), "rejected"),
              "\"rejected\":{\"opcode\":0,\"not_axis\":0,\"degenerate\":0,\"too_big\":0,\"cap\":0,\"rank\":1}");
    EXPECT_EQ(json_member(json(), "rank_dropped"),
              "\"rank_dropped\":[{\"op\":\"2c\",\"rank\":0,\"x\":0,\"w\":32,\"y\":200,\"h\":8}]");

    // Squashed by 3:4 toward each third's anchor.
    drawing(ot, first);
    EXPECT_EQ(transformed_quad(0, 20, 32, 28), std::make_pair(0, 24));
    drawing(ot, first + 10);
    // Around 160 the offsets -16 and 16 shrink to -12 and 12, giving 148 and 172. Around 320
    // below, -32 shrinks to -24, giving 296.
    EXPECT_EQ(transformed_quad(144, 20, 176, 28), std::make_pair(148, 172));
    drawing(ot, first + 20);
    EXPECT_EQ(transformed_quad(288, 20, 320, 28), std::make_pair(296, 320));
    WsDebug d;
    gpu_ws_get_debug(&d);
    // The counters are read before the two attempts that must change nothing, so they cover just
    // the three quads moved above.
    EXPECT_EQ(d.auto_ui.candidates, 3u);
    EXPECT_EQ(d.auto_ui.transforms, 3u);
    EXPECT_EQ(d.auto_ui.ot_rank, 3);

    // A primitive the pre-pass did not collect, or one not sent by DMA, is left alone.
    drawing(ot, behind);
    EXPECT_EQ(transformed_quad(0, 200, 32, 208), std::make_pair(0, 32));
    drawing_without_source();
    EXPECT_EQ(transformed_quad(0, 20, 32, 28), std::make_pair(0, 32));
}

TEST_F(WsHud, FortyQuadsAreOneCentredGroupEachUnlessGteGameModeGroupsThem)
{
    struct Case {
        bool game_mode;
        int dense;
        // Around the centre, 160 + (0 - 160) * 3 / 4 is 40 and 160 + (32 - 160) * 3 / 4 is 64.
        // With grouping, the extra column at 48 lies 16 pixels from the first, under the join gap
        // of 24 in the read-out, and the left edge remains the anchor.
        std::pair<i32, i32> left_quad;
    } cases[] = {
        {false, 1, {40, 64}},  // anchored at the centre, 160
        {true, 0, {0, 24}},    // grouped: anchored at the left edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game_mode);
        gpu_ws_set_gte_game_mode(c.game_mode);
        OrderingTable ot(kOtBase);
        ot.entry();
        hud_column(ot, 0);
        hud_column(ot, 144);
        hud_column(ot, 288);
        hud_column(ot, 48);
        prepass(ot);
        EXPECT_EQ(g_ws.ui_prepass_count, 40u);
        EXPECT_EQ(g_ws.auto_ui_dense, c.dense);
        // Node 0 is the table entry, so node 1 is the top quad of the column at x 0.
        drawing(ot, 1);
        EXPECT_EQ(transformed_quad(0, 20, 32, 28), c.left_quad);
    }
}

TEST_F(WsHud, WhatThePrePassCollectsFromEachCommand)
{
    struct Case {
        const char* name;
        std::vector<u32> words;
        i32 x, w, y, h;  // the item; w 0: none
        // An empty box is counted differently by kind: a quad without height is not_axis, a
        // rectangle without width or height is degenerate. The 161 x 61 rectangle passes half of
        // 320 and a quarter of 240 by one pixel each, which is enough for too_big.
        const char* rejected;  // the counter that counts it
    } cases[] = {
        {"flat textured quad", tex_quad(10, 20, 42, 36), 10, 32, 20, 16, nullptr},
        {"shaded textured quad (vertices at words 1, 4, 7, 10)", shaded_tex_quad(10, 20, 42, 36), 10, 32, 20, 16,
         nullptr},
        {"corners in another order", tex_quad_vertices({42, 10, 42, 10}, {36, 36, 20, 20}), 10, 32, 20, 16,
         nullptr},
        {"textured rectangle", tex_rect(-8, 100, 24, 12), -8, 24, 100, 12, nullptr},
        {"plain rectangle", flat_rect(200, 50, 30, 5), 200, 30, 50, 5, nullptr},
        {"plain rectangle wider than 1023 is 1023 wide", flat_rect(0, 0, 0x8000, 5), 0, 1023, 0, 5, nullptr},
        {"16 x 16 sprite", sprite16(300, 220), 300, 16, 220, 16, nullptr},
        {"8 x 8 sprite", {0x74808080, xy(5, 6), 0}, 5, 8, 6, 8, nullptr},
        {"1 x 1 dot", {0x68808080, xy(7, 9)}, 7, 1, 9, 1, nullptr},
        {"untextured quad", {0x28808080, xy(0, 0), xy(8, 0), xy(0, 8), xy(8, 8)}, 0, 0, 0, 0, "opcode"},
        {"textured triangle", {0x24808080, xy(0, 0), 0, xy(8, 0), 0, xy(0, 8), 0}, 0, 0, 0, 0, "opcode"},
        {"line", {0x40808080, xy(0, 0), xy(8, 8)}, 0, 0, 0, 0, "opcode"},
        {"drawing mode", {0xE1000000}, 0, 0, 0, 0, "opcode"},
        {"slanted quad", tex_quad_vertices({0, 32, 4, 36}, {0, 0, 16, 16}), 0, 0, 0, 0, "not_axis"},
        {"quad with no height", tex_quad(0, 10, 32, 10), 0, 0, 0, 0, "not_axis"},
        {"rectangle of width 0", tex_rect(0, 0, 0, 16), 0, 0, 0, 0, "degenerate"},
        {"rectangle of height 0", flat_rect(0, 0, 16, 0), 0, 0, 0, 0, "degenerate"},
        {"quad covering the picture", tex_quad(-4, -4, 330, 250), 0, 0, 0, 0, "too_big"},
        {"wider than half and taller than a quarter", tex_rect(0, 0, 161, 61), 0, 0, 0, 0, "too_big"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderingTable ot(kOtBase);
        ot.entry().node(c.words);
        prepass(ot);
        const WsUiItem* item = item_at(ot.command(1));
        if (c.w == 0) {
            EXPECT_EQ(item, nullptr);
            // The rejection counters start again with each list: four cases in a row are refused
            // for their opcode and each still reads 1.
            EXPECT_NE(json_member(json(), "rejected").find(std::string("\"") + c.rejected + "\":1"),
                      std::string::npos)
                << json_member(json(), "rejected");
            continue;
        }
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->x, c.x);
        EXPECT_EQ(item->w, c.w);
        EXPECT_EQ(item->y, c.y);
        EXPECT_EQ(item->h, c.h);
        EXPECT_EQ(item->op, u8(c.words[0] >> 24));
        EXPECT_EQ(item->rank, 0);
    }
}

TEST_F(WsHud, APacketEndsAtATransferAPolylineOrACommandPastItsSize)
{
    OrderingTable ot(kOtBase);
    // Packets before the first table entry belong to no rank.
    ot.node(sprite16(0, 0)).entry();
    // A CPU-to-VRAM transfer is followed by pixel data that looks like a sprite.
    ot.node(cat({sprite16(10, 0), {0xA0000000, xy(0, 0), 0x00010001}, sprite16(20, 0)}));
    // The sprite behind the polyline is not collected although the line is properly ended by
    // 0x55555555: nothing after a polyline is read from that packet. The same holds for the
    // transfer above.
    ot.node(cat({sprite16(30, 0), {0x48808080, xy(0, 0), xy(4, 4), 0x55555555}, sprite16(40, 0)}));
    // The header says 4 words: the second sprite does not fit.
    std::vector<u32> cut = cat({sprite16(50, 0), sprite16(60, 0)});
    ot.node(cut);
    // The list is written first and its last header patched afterwards. The pre-pass is then
    // called directly, because the helper would write the table again and restore the full size of
    // 6 words.
    const u32 start = ot.write();
    OrderingTable::poke(ot.last(), 4u << 24 | kListEnd);
    gpu_ws_prepass_linked_list(start);

    EXPECT_EQ(item_at(ot.command(0)), nullptr);
    EXPECT_NE(item_at(ot.command(2, 0)), nullptr);
    // Word 6 is the second sprite: 3 words of the first sprite and 3 of the transfer come before
    // it. Behind the 4-word polyline it is word 7.
    EXPECT_EQ(item_at(ot.command(2, 6)), nullptr);
    EXPECT_NE(item_at(ot.command(3, 0)), nullptr);
    EXPECT_EQ(item_at(ot.command(3, 7)), nullptr);
    EXPECT_NE(item_at(ot.command(4, 0)), nullptr);
    EXPECT_EQ(item_at(ot.command(4, 3)), nullptr);
    EXPECT_EQ(g_ws.ui_prepass_count, 3u);
}

TEST_F(WsHud, The2049thCandidateIsACapRejection)
{
    OrderingTable ot(0x80020000);
    ot.entry();
    for (int i = 0; i < 2049; ++i)
        ot.node(sprite16(i % 300, 10));
    prepass(ot);
    EXPECT_EQ(g_ws.ui_prepass_count, 2048u);
    // Node 0 is the entry, so packet n is also node n: 2048 is the last one kept and 2049 the
    // first one refused.
    EXPECT_NE(item_at(ot.command(2048)), nullptr);
    EXPECT_EQ(item_at(ot.command(2049)), nullptr);
    EXPECT_NE(json_member(json(), "rejected").find("\"cap\":1"), std::string::npos);
    EXPECT_EQ(g_ws.auto_ui_dense, 1);
}

TEST_F(WsHud, AListThatNeverEndsYieldsNothing)
{
    struct Case {
        const char* name;
        // An index into the table, where nodes 0 and 1 are entries and 2 and 3 are the sprites.
        int loop_to;
    } cases[] = {{"back to its first entry", 0}, {"back to a packet", 2}, {"its last node to itself", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderingTable ot(kOtBase);
        ot.entry().entry().node(sprite16(0, 0)).node(sprite16(20, 0));
        prepass(ot, c.loop_to);
        // The sprites come before the point where the list turns back, yet nothing is kept of
        // them: an endless list loses its whole result, and the rank reads 0xFFFF.
        EXPECT_EQ(g_ws.ui_prepass_count, 0u);
        EXPECT_EQ(g_ws.ui_prepass_rank, 0xFFFF);
        EXPECT_EQ(item_at(ot.command(2)), nullptr);
    }
}

TEST_F(WsHud, ListsLongerThanTheNodeBudgetAreAbandoned)
{
    // A chain of empty nodes, one word each, ending in a packet.
    const u32 base = 0x80010000, packet = 0x80190000;
    for (int nodes : {262145, 262146}) {
        SCOPED_TRACE(nodes);
        // The packet counts as a node too. With 262145 nodes there are 262144 empty ones of 4
        // bytes, exactly 1 MiB, which ends at 0x80110000 and stays clear of the packet at
        // 0x80190000.
        const int empties = nodes - 1;
        for (int k = 0; k < empties; ++k)
            OrderingTable::poke(base + 4 * u32(k), (base + 4 * u32(k + 1)) & 0xFFFFFF);
        // Redirects the last empty node, which the loop had linked to the word after it. The top
        // byte stays 0, so the node still carries no command words.
        OrderingTable::poke(base + 4 * u32(empties - 1), packet & 0xFFFFFF);
        const std::vector<u32> sprite = sprite16(0, 0);
        OrderingTable::poke(packet, 3u << 24 | kListEnd);
        for (size_t k = 0; k < sprite.size(); ++k)
            OrderingTable::poke(packet + 4 + 4 * u32(k), sprite[k]);
        gpu_ws_prepass_linked_list(base);
        EXPECT_EQ(g_ws.ui_prepass_count, nodes == 262145 ? 1u : 0u);
    }
}

TEST_F(WsHud, NothingIsCollectedWhileTheSquashIsOffAndEachListReplacesTheLast)
{
    OrderingTable ot(kOtBase);
    ot.entry().node(sprite16(0, 0));
    struct Case {
        const char* name;
        void (*set)();
    } cases[] = {
        {"automatic UI squash off", [] { gpu_ws_set_auto_ui_squash(0); }},
        {"ratio 1:1 in native-wide mode", [] { gpu_ws_configure(16, 9, 0, 0, 2); }},
        {"frame shown at 4:3", [] { show_display(1, kDepth24); next_frames(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a state in which the list does yield an item. The empty result
        // afterwards therefore shows both that the setting blocks collection and that the earlier
        // item was dropped.
        SetUp();
        prepass(ot);
        ASSERT_EQ(g_ws.ui_prepass_count, 1u);
        c.set();
        prepass(ot);
        EXPECT_EQ(g_ws.ui_prepass_count, 0u);
        EXPECT_EQ(item_at(ot.command(1)), nullptr);
    }
}

// ---- Sprite tags ----

class WsTags : public WsHud {
protected:
    void SetUp() override
    {
        WsHud::SetUp();
        // The base set-up configured 16:9 without an anchor address, which disables the tag hook,
        // so the configuration is repeated with one.
        gpu_ws_configure(16, 9, kAnchorAddr, 0, 1);
        poke_half(kAnchorAddr, u16(300));
        // Cleared on each call because tests also run SetUp between their cases. The hook reads
        // guest memory through read_half, so that has to be set again afterwards.
        ctx_ = CPUState{};
        ctx_.read_half = psx_read_half;
    }
    // The game's sprite routine is entered with the primitive's packet in a0.
    void tag(u32 packet, i16 anchor = 300)
    {
        // The anchor has to be in guest memory before the hook runs, since the hook receives only
        // the packet address in a0.
        poke_half(kAnchorAddr, u16(anchor));
        ctx_.gpr[kRegA0] = packet;
        psx_ws_sprite_tag(&ctx_);
    }
    static bool tagged(u32 packet_header)
    {
        // Takes the address of the packet's header. The GPU's source address is that of the
        // command word, 4 bytes further on.
        g_gpu.gp0_cmd_source_addr = i32(packet_header + 4);
        return psx_ws_prim_is_tagged() != 0;
    }

    CPUState ctx_{};
};

TEST_F(WsTags, ATaggedPrimitiveIsSquashedTowardItsTagAndNeverByItsGroup)
{
    OrderingTable ot(kOtBase);
    ot.entry().node(tex_quad(0, 20, 32, 28));
    prepass(ot);
    // Confirms that the quad also belongs to a group anchored at 0. The group would move it to 0
    // and 24, so the 75 and 99 expected below can come only from the tag.
    ASSERT_EQ(anchor_of(ot, 1), 0);
    tag(ot.last());
    EXPECT_EQ(g_ws.last_tag_stamp, now());

    RecordingRenderer rec;
    // The source address has to be set before the words are sent, as it is what links this
    // primitive to its tag.
    gpu_set_gp0_source(i32(ot.command(1)));
    for (u32 w : tex_quad(0, 20, 32, 28))
        gpu_write_gp0(w);
    ASSERT_EQ(rec.drawn.size(), 1u);
    // 300 + (0 - 300) * 3 / 4 and 300 + (32 - 300) * 3 / 4, rounded half away from zero.
    EXPECT_EQ(rec.drawn[0], (DrawnX{75, 99}));
    WsDebug d;
    gpu_ws_get_debug(&d);
    EXPECT_EQ(d.auto_ui.transforms, 0u);
}

TEST_F(WsTags, ATagCountsForTwoFramesThroughItsHeaderOrItsFirstWord)
{
    const u32 packet = 0x80050000;
    tag(packet, -20);
    i32 anchor = 0;
    g_gpu.gp0_cmd_source_addr = i32(packet + 4);
    EXPECT_EQ(ws_tagged_anchor(&anchor), 1);
    EXPECT_EQ(anchor, -20) << "a signed halfword";
    g_gpu.gp0_cmd_source_addr = i32(packet | 0xA0000000);  // the command's own word, KSEG1
    EXPECT_EQ(ws_tagged_anchor(&anchor), 1);
    // Only the tagged address itself or the word right after it matches. Two words on, the tag no
    // longer applies.
    g_gpu.gp0_cmd_source_addr = i32(packet + 8);
    EXPECT_EQ(ws_tagged_anchor(&anchor), 0);
    next_frames(2);
    EXPECT_TRUE(tagged(packet));
    next_frames(1);
    EXPECT_FALSE(tagged(packet)) << "3 frames old";
    drawing_without_source();
    EXPECT_EQ(psx_ws_prim_is_tagged(), 0);
}

TEST_F(WsTags, TheTagHookRecordsNothingWithoutItsPrerequisites)
{
    const u32 packet = 0x80050000;
    struct Case {
        const char* name;
        void (*set)();
        u32 a0;
    } cases[] = {
        {"widescreen off", [] { gpu_ws_configure(16, 9, kAnchorAddr, 0, 0); }, packet},
        {"no anchor address", [] { gpu_ws_configure(16, 9, 0, 0, 1); }, packet},
        {"a0 is 0", [] {}, 0},
        {"a0 is 0 in RAM", [] {}, 0xA0000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const u32 stamp = g_ws.last_tag_stamp;
        c.set();
        tag(c.a0);
        // The valid configuration is restored before the question is asked, so a negative answer
        // means that nothing was recorded and not merely that tagging is off now.
        gpu_ws_configure(16, 9, kAnchorAddr, 0, 1);
        EXPECT_FALSE(tagged(packet));
        EXPECT_EQ(g_ws.last_tag_stamp, stamp);
    }
}

TEST_F(WsTags, ANewTagTakesAnOldSlotBeforeAFreshOne)
{
    // Nine packets whose tags share one home slot (addresses 16 KiB apart), one no other
    // test uses.
    u32 packets[9];
    for (u32 i = 0; i < 9; ++i)
        packets[i] = 0x80070800 + i * 0x4000;
    for (u32 i = 0; i < 8; ++i)
        tag(packets[i]);
    // All eight probes fresh: the ninth takes the home slot.
    tag(packets[8]);
    // The ninth tag replaced the first one in the home slot, and the seven others kept theirs.
    EXPECT_FALSE(tagged(packets[0]));
    for (u32 i = 1; i < 9; ++i)
        EXPECT_TRUE(tagged(packets[i])) << i;

    // Three frames make all the tags stale. Packets 8 and 4 are then renewed in their own slots,
    // and packet 0, which has none left, takes over one of the six still stale without displacing
    // either.
    next_frames(3);
    tag(packets[8]);  // its own slot, the home one
    tag(packets[4]);
    tag(packets[0]);  // every slot is taken: the last old one after the home slot
    EXPECT_TRUE(tagged(packets[8]));
    EXPECT_TRUE(tagged(packets[4]));
    EXPECT_TRUE(tagged(packets[0]));
}

// ---- Rectangles and fixed-size sprites ----

TEST_F(WsHud, RectanglesOfAGroupAreSquashedInPositionAndWidth)
{
    OrderingTable ot(kOtBase);
    ot.entry().node(tex_rect(280, 10, 40, 8)).node(tex_rect(0, 200, 30, 10));
    prepass(ot);
    i32 x = 280, w = 40;
    drawing(ot, 1);
    // The rectangle ends at the right edge, so its group is anchored at 320. Position and width
    // shrink separately, and 290 + 30 still ends at 320.
    EXPECT_EQ(ws_auto_ui_transform_rect(&x, 10, &w, 8), 1);
    EXPECT_EQ(x, 290);  // 320 + (280 - 320) * 3 / 4
    EXPECT_EQ(w, 30);
    x = 0, w = 0;
    EXPECT_EQ(ws_auto_ui_transform_rect(&x, 200, &w, 10), 0) << "no width";
    x = 0, w = 30;
    drawing_without_source();
    EXPECT_EQ(ws_auto_ui_transform_rect(&x, 200, &w, 10), 0);
    EXPECT_EQ(w, 30);
}

TEST_F(WsTags, FixedSizeSpritesTakeTheirTagTheirGroupOrTheirThird)
{
    OrderingTable ot(kOtBase);
    ot.entry().node(sprite16(0, 100)).node(sprite16(0, 100));  // one group at the left edge
    prepass(ot);
    // The second sprite now has both a group anchor of 0 and a tag of 300. Its result of 75 shows
    // that the tag is used first.
    tag(ot.last(), 300);  // the second sprite's packet
    struct Case {
        const char* name;
        size_t packet;  // 0: not sent by DMA
        u8 hud_sprt;
        i32 x, moved_x;
        // The return value is the squashed width, 16 * 3 / 4 = 12. Offsets round half away from
        // zero: 10 gives 7.5 and so 8, and 150 gives 160 - 7.5, where the offset becomes -8 and
        // the result 152.
        int width;  // 0: nothing applied
    } cases[] = {
        {"tagged, and in a group", 2, 1, 0, 75, 12},
        {"in a group", 1, 1, 0, 0, 12},
        {"left third", 0, 1, 10, 8, 12},
        {"centre third", 0, 1, 150, 152, 12},
        {"right third", 0, 1, 300, 305, 12},
        {"no third without the HUD-sprite switch", 0, 0, 150, 150, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Tags and collected items survive this reconfiguration, otherwise the first two cases
        // would find nothing. The anchor address has to be passed again to keep tagging enabled.
        gpu_ws_configure(16, 9, kAnchorAddr, c.hud_sprt, 1);
        if (c.packet)
            drawing(ot, c.packet);
        else
            drawing_without_source();
        i32 x = c.x;
        EXPECT_EQ(ws_sprt_fixed_transform(&x, 100, 16), c.width);
        EXPECT_EQ(x, c.moved_x);
    }
}

TEST_F(WsHud, AxisAlignedQuads)
{
    struct Case {
        // Any vertex order is accepted as long as the four vertices are the four different corners
        // of one box with width and height.
        i32 xs[4], ys[4];
        int aligned;
    } cases[] = {
        {{0, 8, 0, 8}, {0, 0, 4, 4}, 1},
        {{8, 0, 8, 0}, {4, 4, 0, 0}, 1},
        {{0, 8, 8, 0}, {0, 4, 0, 4}, 1},
        {{0, 8, 0, 8}, {0, 0, 0, 4}, 0},  // a corner twice
        {{0, 8, 0, 9}, {0, 0, 4, 4}, 0},  // a vertex off the box
        {{0, 0, 0, 0}, {0, 0, 4, 4}, 0},  // no width
        {{4, 8, 0, 4}, {0, 4, 4, 8}, 0},  // a diamond
    };
    for (const Case& c : cases)
        EXPECT_EQ(ws_axis_aligned_quad(c.xs, c.ys), c.aligned) << c.xs[0] << "," << c.xs[1] << "," << c.xs[2];
}

// ---- The read-out ----

TEST_F(WsHud, TheJsonReadOutAndItsBounds)
{
    OrderingTable ot(kOtBase);
    ot.entry().node(sprite16(300, 220)).entry().node(tex_rect(-8, 100, 24, 12, 0x1234));
    prepass(ot);
    const std::string text = json();
    char expected[1024];
    // The key and the source address are computed instead of written out, since they depend on the
    // 0x1234 given to the rectangle and on where the builder placed node 3.
    std::snprintf(expected, sizeof expected,
                  "\"active\":1,\"squash\":1,\"dense\":0,\"rank\":1,\"disp_x\":0,\"disp_w\":320,\"join_gap\":24,"
                  "\"rejected\":{\"opcode\":0,\"not_axis\":0,\"degenerate\":0,\"too_big\":0,\"cap\":0,\"rank\":1},"
                  "\"n\":1,\"rank_dropped\":[{\"op\":\"7c\",\"rank\":0,\"x\":300,\"w\":16,\"y\":220,\"h\":16}],"
                  "\"items\":[{\"i\":0,\"op\":\"64\",\"key\":\"%08x\",\"root\":1,\"x\":-8,\"w\":24,\"y\":100,"
                  "\"h\":12,\"band\":4,\"family\":2,\"anchor\":0,\"src\":\"%08x\"}]",
                  (32u ^ (0x1234u * 0x9E3779B1u)) ^ 2u, ot.command(3) & 0x1FFFFC);
    // The whole text is compared, so a new, renamed or reordered member in the read-out has to be
    // matched here.
    EXPECT_EQ(text, expected);

    // Any buffer size: never written past and always terminated.
    for (int size : {0, 1, 2, 50, 119, 300, 500}) {
        SCOPED_TRACE(size);
        std::string buf(600, '#');
        const int n = psx_ws_ui_groups_json(size ? buf.data() : nullptr, size);
        if (size == 0) {
            EXPECT_EQ(n, 0);
            continue;
        }
        // The returned length leaves out the terminator and so stays below the size. The '#'
        // filling shows that the bytes from size onwards were not touched.
        ASSERT_LT(n, size);
        EXPECT_EQ(buf.find('\0'), size_t(n));
        EXPECT_EQ(buf.substr(size_t(size)), std::string(600 - size_t(size), '#'));
    }
    // Rank drops need 120 bytes left and items 220: with 100 left after the head, both
    // lists stay empty.
    const std::string head = text.substr(0, text.find("\"rank_dropped\""));
    // The two empty lists take 28 characters and fit in the 100 left, while a rank drop or an item
    // would not be started.
    std::string buf(head.size() + 100, '#');
    psx_ws_ui_groups_json(buf.data(), int(buf.size()));
    EXPECT_STREQ(buf.c_str(), (head + "\"rank_dropped\":[],\"items\":[]").c_str());
}

// ---- A whole list from the DMA controller to the renderer ----

TEST_F(WsHud, AListSentByDmaIsDrawnSquashedByThirds)
{
    OrderingTable ot(kOtBase);
    ot.entry();
    hud_column(ot, 0);
    hud_column(ot, 288);
    // At 170 x 80 the quad exceeds half the width, 160, and a quarter of the height, 60, so it is
    // drawn at its own x positions.
    ot.node(tex_quad(100, 150, 270, 230)).entry();  // too big to be HUD
    const u32 start = ot.write();

    // The recorder has to exist before the transfer starts, or primitives drawn earlier would be
    // missing from its list.
    RecordingRenderer rec;
    // The channel is enabled and given its start address first, because the write to the control
    // register below starts the transfer.
    psx_write_word(kDmaDpcrAddress, kDmaDpcrReset | dpcr_enable_bit(kDmaChGpu));
    psx_write_word(0x1F8010A0, start);
    psx_write_word(0x1F8010A8, kChcrStart | kChcrFromRam | kSyncLinkedList << kChcrSyncShift);
    EXPECT_EQ(g_ws.ui_prepass_count, 20u) << "the pre-pass ran when the transfer started";
    // The transfer advances only as cycles are charged. The loop stops when the start bit clears,
    // or after 200,000 cycles so that a stuck transfer fails instead of hanging.
    for (int i = 0; i < 200 && (psx_read_word(0x1F8010A8) & kChcrStart); ++i) {
        psx_cyc_charge(1000);
        psx_cyc_batch_flush();
    }
    ASSERT_FALSE(psx_read_word(0x1F8010A8) & kChcrStart) << "the walk did not finish";
    ASSERT_EQ(rec.drawn.size(), 21u);
    for (size_t k = 0; k < 10; ++k) {
        EXPECT_EQ(rec.drawn[k], (DrawnX{0, 24})) << k;
        // Primitives arrive in table order, so the second column follows the first ten: 288
        // becomes 296 and 320 stays on its anchor.
        EXPECT_EQ(rec.drawn[10 + k], (DrawnX{296, 320})) << k;
    }
    EXPECT_EQ(rec.drawn[20], (DrawnX{100, 270}));
    EXPECT_EQ(g_gpu.gp0_ot_rank, -1) << "the end of the transfer ends the rank";
}

} // namespace
