// Ordering tables written into guest RAM the way a game's GPU library links them: a chain
// of nodes, each a header word (size << 24 | next address) followed by size command words;
// empty nodes are the table's entries, the rest are primitive packets inserted between
// them. And the GP0 commands the HUD tests draw.
#pragma once

#include <cstring>
#include <initializer_list>
#include <vector>

#include "runtime/machine/memory.h"
#include "runtime/platform/psx_types.h"

namespace ws_test {

inline constexpr u32 kListEnd = 0xFFFFFF;

// GP0 vertex word.
constexpr u32 xy(i32 x, i32 y)
{
    return (u32(y) & 0x7FF) << 16 | (u32(x) & 0x7FF);
}

// A flat textured quad (2Ch) with corners in the order top-left, top-right, bottom-left,
// bottom-right; the CLUT and page go into the first and second texture words.
inline std::vector<u32> tex_quad(i32 x0, i32 y0, i32 x1, i32 y1, u16 clut = 0x7800, u16 page = 0x0008)
{
    return {0x2C808080, xy(x0, y0), u32(clut) << 16, xy(x1, y0), u32(page) << 16 | 0x0020, xy(x0, y1), 0x2000,
            xy(x1, y1), 0x2020};
}

// The Gouraud-shaded textured quad (3Ch) of the same box.
inline std::vector<u32> shaded_tex_quad(i32 x0, i32 y0, i32 x1, i32 y1, u16 clut = 0x7800, u16 page = 0x0008)
{
    return {0x3C808080, xy(x0, y0), u32(clut) << 16, 0x808080, xy(x1, y0), u32(page) << 16 | 0x0020,
            0x808080,   xy(x0, y1), 0x2000,          0x808080, xy(x1, y1), 0x2020};
}

// A flat textured quad whose four vertices are given as they are.
inline std::vector<u32> tex_quad_vertices(const i32 (&xs)[4], const i32 (&ys)[4])
{
    return {0x2C808080, xy(xs[0], ys[0]), 0x78000000, xy(xs[1], ys[1]), 0x00080020, xy(xs[2], ys[2]), 0x2000,
            xy(xs[3], ys[3]), 0x2020};
}

// A textured rectangle of variable size (64h).
inline std::vector<u32> tex_rect(i32 x, i32 y, i32 w, i32 h, u16 clut = 0x7800)
{
    return {0x64808080, xy(x, y), u32(clut) << 16, u32(h) << 16 | u32(w)};
}

// A plain rectangle of variable size (60h).
inline std::vector<u32> flat_rect(i32 x, i32 y, i32 w, i32 h)
{
    return {0x60404040, xy(x, y), u32(h) << 16 | u32(w)};
}

// A textured 16 x 16 sprite (7Ch).
inline std::vector<u32> sprite16(i32 x, i32 y, u16 clut = 0x7800)
{
    return {0x7C808080, xy(x, y), u32(clut) << 16};
}

inline std::vector<u32> cat(std::initializer_list<std::vector<u32>> parts)
{
    std::vector<u32> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

class OrderingTable {
public:
    // Nodes are laid out from base on, each after the previous one.
    explicit OrderingTable(u32 base) : base_(base) {}

    // An entry of the table (an empty node).
    OrderingTable& entry() { return node({}); }
    OrderingTable& entries(int n)
    {
        for (int i = 0; i < n; ++i)
            entry();
        return *this;
    }
    // A packet of command words; returns the table, the packet's header address in last().
    OrderingTable& node(std::vector<u32> words)
    {
        nodes_.push_back(Node{cursor_, std::move(words)});
        cursor_ += 4 * u32(nodes_.back().words.size() + 1) + 8;  // a gap between nodes
        return *this;
    }
    u32 last() const { return nodes_.back().address; }
    // The address of word k of packet n's commands (k 0: the first command word).
    u32 command(size_t n, u32 k = 0) const { return nodes_[n].address + 4 + 4 * k; }
    size_t size() const { return nodes_.size(); }

    // Writes the chain into RAM; the last node ends the list unless loop_to is a node index
    // (the list then never ends). Returns the first node's address.
    u32 write(int loop_to = -1) const
    {
        for (size_t i = 0; i < nodes_.size(); ++i) {
            const Node& n = nodes_[i];
            u32 next = kListEnd;
            if (i + 1 < nodes_.size())
                next = nodes_[i + 1].address;
            else if (loop_to >= 0)
                next = nodes_[size_t(loop_to)].address;
            poke(n.address, u32(n.words.size()) << 24 | (next & 0xFFFFFF));
            for (size_t k = 0; k < n.words.size(); ++k)
                poke(n.address + 4 + 4 * u32(k), n.words[k]);
        }
        return nodes_.empty() ? base_ : nodes_.front().address;
    }

    static void poke(u32 address, u32 word)
    {
        std::memcpy(memory_get_ram_ptr() + (address & kRamMask), &word, 4);
    }

private:
    struct Node {
        u32 address;
        std::vector<u32> words;
    };
    u32 base_;
    u32 cursor_ = base_;
    std::vector<Node> nodes_;
};

} // namespace ws_test
