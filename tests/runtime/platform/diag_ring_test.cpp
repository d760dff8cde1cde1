// The diagnostic ring against a plain list of everything appended: what the newest k are,
// which sequence numbers are still held, and where each entry sits once the ring wraps.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/platform/diag_ring.h"

namespace {

struct Entry {
    uint64_t tag;
    uint32_t extra;
};

// Everything expected is worked out from the list, which must hold exactly what was appended since
// the last clear. With capacity 5 and 17 entries, held is 5, oldest is 12, head is 2, and
// newest(0) is entry 16 in slot 1.
template <class Ring>
void check_against(const Ring& ring, const std::vector<Entry>& all)
{
    const uint64_t n = all.size();
    const uint32_t cap = Ring::kCapacity;
    const uint64_t held = n < cap ? n : cap;
    ASSERT_EQ(ring.sequence(), n);
    ASSERT_EQ(ring.size(), held);
    EXPECT_EQ(ring.empty(), n == 0);
    EXPECT_EQ(ring.oldest(), n - held);
    EXPECT_EQ(ring.head(), n % cap);
    for (uint64_t k = 0; k < held; ++k) {
        const Entry* e = ring.newest(k);
        ASSERT_NE(e, nullptr) << "newest " << k;
        EXPECT_EQ(e->tag, all[n - 1 - k].tag) << "newest " << k;
    }
    EXPECT_EQ(ring.newest(held), nullptr) << "one past the oldest held";
    // Runs two past the end so that sequence numbers not yet handed out are probed too. The lower
    // bound n - held cannot wrap below zero, because held is never more than n.
    for (uint64_t s = 0; s < n + 2; ++s) {
        const Entry* e = ring.at(s);
        const bool kept = s < n && s >= n - held;
        EXPECT_EQ(e != nullptr, kept) << "sequence " << s;
        if (e && kept) {
            EXPECT_EQ(e->tag, all[s].tag) << "sequence " << s;
            EXPECT_EQ(e, ring.data() + s % cap) << "sequence " << s << " lives in slot s mod N";
        }
    }
}

template <uint32_t N>
void run_counts()
{
    // Covers empty, one short of full, exactly full, the first overwrite and several wraps. For
    // capacity 1, N - 1 is 0, so the empty case simply runs twice.
    for (uint64_t count : {uint64_t(0), uint64_t(1), uint64_t(N - 1), uint64_t(N), uint64_t(N + 1), uint64_t(3 * N + 2)}) {
        SCOPED_TRACE(testing::Message() << "capacity " << N << ", " << count << " appended");
        // One ring per capacity, shared by every count of the loop, so it must be cleared before
        // each round or the sequence would carry on from the round before.
        static DiagRing<Entry, N> ring;
        ring.clear();
        std::vector<Entry> all;
        for (uint64_t i = 0; i < count; ++i) {
            const Entry e{1000 + i * 7, uint32_t(i)};
            // Alternates the two ways of adding an entry, so both have to advance the same
            // sequence and head.
            if (i % 2 == 0) {
                ASSERT_TRUE(ring.append(e));
            } else {
                *ring.next() = e;  // filled in place
                ring.commit();
            }
            all.push_back(e);
        }
        check_against(ring, all);
    }
}

TEST(DiagRing, NewestAndSequenceNumbersFollowEverythingAppended)
{
    run_counts<1>();
    run_counts<5>();  // not a power of two
    run_counts<8>();
}

TEST(DiagRing, ClearForgetsEntriesAndZeroesTheSlots)
{
    static DiagRing<Entry, 4> ring;
    for (uint32_t i = 0; i < 6; ++i)
        ring.append(Entry{i + 1, i});
    // Six entries in four slots leave sequences 2 to 5, so newest(0) and at(5) must be the same
    // slot, not copies.
    ring.newest(0)->extra = 99;  // entries can be amended in place
    EXPECT_EQ(ring.at(5)->extra, 99u);
    ring.clear();
    check_against(ring, {});
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(ring.data()[i].tag, 0u) << "slot " << i;
    ring.append(Entry{42, 0});
    check_against(ring, {Entry{42, 0}});
}

TEST(DiagRing, ALazyRingHasNoStorageUntilItsFirstAppend)
{
    static LazyDiagRing<Entry, 1u << 16> ring;
    EXPECT_EQ(ring.data(), nullptr);
    EXPECT_EQ(ring.newest(0), nullptr);
    ring.clear();  // nothing to zero yet
    ASSERT_TRUE(ring.append(Entry{7, 1}));
    ASSERT_NE(ring.data(), nullptr);
    // Slot 0 holds the entry just appended, so slot 1 is the first untouched one.
    EXPECT_EQ(ring.data()[1].tag, 0u) << "the storage starts zero-filled";
    std::vector<Entry> all = {Entry{7, 1}};
    // Brings the total to 65540 entries in 65536 slots: sequence 4 is the oldest still held and
    // sequence 3 is already overwritten.
    for (uint64_t i = 0; i < (1u << 16) + 3; ++i) {
        ring.append(Entry{i, 0});
        all.push_back(Entry{i, 0});
    }
    EXPECT_EQ(ring.sequence(), all.size());
    EXPECT_EQ(ring.newest(0)->tag, all.back().tag);
    EXPECT_EQ(ring.at(all.size() - (1u << 16))->tag, all[all.size() - (1u << 16)].tag);
    EXPECT_EQ(ring.at(all.size() - (1u << 16) - 1), nullptr);
    ring.clear();
    EXPECT_EQ(ring.data(), nullptr) << "cleared, the storage is given back";
    check_against(ring, {});
    ASSERT_TRUE(ring.append(Entry{9, 9}));
    // Before the clear, slot 1 held sequence 65537 with tag 65536, so a zero here shows that old
    // contents did not come back.
    EXPECT_EQ(ring.data()[1].tag, 0u) << "and comes back zero-filled";
    check_against(ring, {Entry{9, 9}});
}

} // namespace
