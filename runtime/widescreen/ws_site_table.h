// A fixed-capacity table of guest code sites for the widescreen engine's per-instruction
// predicates. The interpreter asks several tables for every SLT, SLTI, ADDIU, LW... it
// executes, almost always for a pc that holds no site, so a lookup must not scan: a
// 4096-bit filter on the pc answers most misses with one bit test, and a hit is found by
// binary search over the entries kept sorted by pc.
#pragma once

#include <algorithm>
#include <array>

#include "runtime/platform/psx_types.h"

inline constexpr u32 kWsSitePhysMask = 0x1FFFFFFF;

// Entry has a u32 `pc` (stored physical); entries with one pc keep the order they were
// given in, so "the first matching entry" means the first as configured.
template <class Entry, int Capacity>
class WsSiteTable {
public:
    static constexpr int kCapacity = Capacity;

    // Replaces the contents by make(0) .. make(n - 1), n = count clamped to [0, Capacity].
    template <class Make>
    void assign(int count, Make make)
    {
        n_ = std::clamp(count, 0, Capacity);
        for (int i = 0; i < n_; ++i) {
            entries_[i] = make(i);
            entries_[i].pc &= kWsSitePhysMask;
        }
        std::stable_sort(entries_.data(), entries_.data() + n_,
                         [](const Entry& a, const Entry& b) { return a.pc < b.pc; });
        filter_.fill(0);
        for (int i = 0; i < n_; ++i)
            filter_[bucket(entries_[i].pc) >> 6] |= u64{1} << (bucket(entries_[i].pc) & 63);
    }

    void clear()
    {
        assign(0, [](int) { return Entry{}; });
    }

    // The first entry with pc's physical address for which accept holds, or null.
    template <class Accept>
    Entry* find(u32 pc, Accept accept)
    {
        if (n_ == 0)
            return nullptr;
        const u32 p = pc & kWsSitePhysMask;
        if (((filter_[bucket(p) >> 6] >> (bucket(p) & 63)) & 1) == 0)
            return nullptr;
        Entry* const last = entries_.data() + n_;
        Entry* it = std::lower_bound(entries_.data(), last, p, [](const Entry& e, u32 value) { return e.pc < value; });
        for (; it != last && it->pc == p; ++it)
            if (accept(*it))
                return it;
        return nullptr;
    }

    Entry* find(u32 pc)
    {
        return find(pc, [](const Entry&) { return true; });
    }

    bool contains(u32 pc)
    {
        return find(pc) != nullptr;
    }

    int size() const { return n_; }
    Entry* begin() { return entries_.data(); }
    Entry* end() { return entries_.data() + n_; }

private:
    static constexpr u32 kFilterBits = 4096;
    static u32 bucket(u32 p) { return (p >> 2) & (kFilterBits - 1); }

    std::array<Entry, Capacity> entries_{};
    int n_ = 0;
    std::array<u64, kFilterBits / 64> filter_{};
};

// The entry of a list that names sites by address alone.
struct WsPcSite {
    u32 pc;
};

// The entry of a list whose sites also name the instruction word expected there.
struct WsWordSite {
    u32 pc;
    u32 word;
};
