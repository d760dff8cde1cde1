// The kept starts' scoreboard compare (kept_access.h): a start from a measurement only from
// the very state it was measured from, whichever of the scoreboard's bytes differs.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "runtime/kit/kept_access.h"

namespace {

constexpr size_t kScoreboardAt = offsetof(CPUState, credit);
constexpr size_t kScoreboardBytes = sizeof(kit_detail::Scoreboard);

// A context whose scoreboard and neighbours hold distinct bytes, and a tape measured from it.
struct Start {
    CPUState ctx{};
    std::unique_ptr<PsxKeptTape> tape = std::make_unique<PsxKeptTape>();
    Start()
    {
        auto* bytes = reinterpret_cast<u8*>(&ctx);
        for (size_t i = 0; i < sizeof ctx; ++i)
            bytes[i] = static_cast<u8>(i * 7 + 3);
        std::memcpy(tape->start.bytes, bytes + kScoreboardAt, kScoreboardBytes);
    }
    u8& scoreboard(size_t i) { return reinterpret_cast<u8*>(&ctx)[kScoreboardAt + i]; }
};

} // namespace

TEST(KeptStarts, AScoreboardIsAMeasurementsStartOnlyWhenEveryByteIsEqual)
{
    {
        Start s;
        EXPECT_TRUE(kit_detail::scoreboard_is_start(&s.ctx, s.tape.get()));
        // The unit ready cycles before it are no part of it.
        s.ctx.gte_ready_cycle ^= ~u64{0};
        s.ctx.muldiv_ready_cycle += 5;
        EXPECT_TRUE(kit_detail::scoreboard_is_start(&s.ctx, s.tape.get()));
    }
    // Each byte, every credit, the live and last registers, the waiting load and each byte of
    // its latency, in either half or the last word, by a low and a high bit.
    for (size_t i = 0; i < kScoreboardBytes; ++i) {
        for (u8 bit : {u8{0x01}, u8{0x80}}) {
            Start s;
            s.scoreboard(i) ^= bit;
            EXPECT_FALSE(kit_detail::scoreboard_is_start(&s.ctx, s.tape.get())) << "byte " << i << " bit " << +bit;
            s.scoreboard(i) ^= bit;
            EXPECT_TRUE(kit_detail::scoreboard_is_start(&s.ctx, s.tape.get())) << "byte " << i;
        }
    }
    // A tape whose start is all zero against a context all zero but one credit.
    Start s;
    std::memset(s.tape->start.bytes, 0, kScoreboardBytes);
    std::memset(&s.scoreboard(0), 0, kScoreboardBytes);
    EXPECT_TRUE(kit_detail::scoreboard_is_start(&s.ctx, s.tape.get()));
    s.ctx.credit[kRegV0] = 1;
    EXPECT_FALSE(kit_detail::scoreboard_is_start(&s.ctx, s.tape.get()));
}
