// The card menu's port probe on the game machine, `memcard_probe` answering from a script per
// port: which ports it asks and how often (an error, no card and no answer asked again, at
// most three times), the status bytes it leaves and the card mask; the same cases again with
// an interrupt at each probe's return.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/translated_game/cd_request_rig.h"
#include "tests/translated_game/game_machine.h"
#include "translated_game/card_menu_addresses.h"
#include "translated_game/memory_card_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kR = kCardMenuRecord;
constexpr u8 kOld0 = 0x77, kOld1 = 0x66;  // status bytes from before

u8 byte(const GameMachine& g, u32 address)
{
    return static_cast<u8>(g.bytes(address, 1)[0]);
}

struct ProbeCase {
    const char* what;
    u32 mask;
    std::vector<u32> answers0, answers1;  // what the probe of each port answers, try by try
    std::vector<u32> asked;               // the ports asked, in order
    u8 status0, status1, card_mask;
};

const ProbeCase kCases[] = {
    {"both ports, no card anywhere: three tries each", 0, {2, 2, 2}, {2, 2, 2}, {0, 0, 0, 1, 1, 1}, 2, 2, 0},
    {"port 1 only, a ready card", 2, {}, {0}, {1}, kOld0, 0, 2},
    {"port 0: an error, then no card twice; the error's bit stays", 1, {1, 2, 2}, {}, {0, 0, 0}, 2, kOld1, 1},
    {"port 0: no answer three times", 1, {4, 4, 4}, {}, {0, 0, 0}, 4, kOld1, 1},
    {"port 0: a newly inserted ready card, asked once", 1, {128}, {}, {0}, 128, kOld1, 1},
    {"port 0: a new card's later request refused, asked once", 1, {132}, {}, {0}, 132, kOld1, 1},
    {"mask 3 as mask 0: unformatted in 0, ready in 1 after two misses", 3, {3}, {2, 2, 0}, {0, 1, 1, 1}, 3, 0, 3},
    {"port 0: no card, then an error, then ready", 1, {2, 1, 0}, {}, {0, 0, 0}, 0, kOld1, 1},
    {"a mask naming neither port asks none", 4, {}, {}, {}, kOld0, kOld1, 0},
    {"only the mask's low byte counts", 0x102, {}, {0}, {1}, kOld0, 0, 2},
};

std::string run(GameMachine& g, const ProbeCase& k, std::vector<u32>& asked)
{
    put_byte(g, kR + kCardMask, 0xFF);
    put_byte(g, kR + kCardStatus0, kOld0);
    put_byte(g, kR + kCardStatus0 + 1, kOld1);
    asked.clear();
    std::map<u32, size_t> next;
    g.record_calls(kCardProbe, 0, 0, [&, next](CPUState* c) mutable {
        const u32 port = c->gpr[4];
        asked.push_back(port);
        const std::vector<u32>& script = port == 0 ? k.answers0 : k.answers1;
        const size_t i = next[port]++;
        c->gpr[2] = i < script.size() ? script[i] : 0xDEAD;
    });
    EXPECT_EQ(g.call(kCardProbePorts, {kR, k.mask}), End::Returned);
    std::string left = g.bytes(kR + kCardMask, 1) + g.bytes(kR + kCardStatus0, 2);
    for (u32 port : asked)
        left += static_cast<char>('0' + port);
    return left;
}

TEST(CardProbePorts, AsksEachSelectedPortUpToThreeTimesAndKeepsItsAnswers)
{
    GameMachine g;
    for (const ProbeCase& k : kCases) {
        SCOPED_TRACE(k.what);
        std::vector<u32> asked;
        run(g, k, asked);
        EXPECT_EQ(asked, k.asked);
        EXPECT_EQ(byte(g, kR + kCardStatus0), k.status0);
        EXPECT_EQ(byte(g, kR + kCardStatus0 + 1), k.status1);
        EXPECT_EQ(byte(g, kR + kCardMask), k.card_mask);
    }
}

TEST(CardProbePorts, AnInterruptAtAProbesReturnChangesNothing)
{
    GameMachine g;
    std::vector<u32> asked;
    const std::vector<u32> missed = check_resumes(g, {0x80120B74, 0x80120BD4}, std::size(kCases),
                                                  [&](size_t i) { return run(g, kCases[i], asked); });
    EXPECT_TRUE(missed.empty());
}

} // namespace

namespace {

// Port 1 alone, ready at once: the entry's test, port 1's set-up, one probe, its answer and
// the exit; five loads (the card mask, then ra and s0-s2).
TEST(CardProbePorts, ThePathOfOneReadyPortCostsItsBlocks)
{
    GameMachine g;
    std::vector<u32> asked;
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        run(g, kCases[1], asked);
    EXPECT_EQ(g.cycles(), instructions_of({{kCardProbePorts, 0x80120B5C}, {kCardProbeSelect1, 0x80120C28}}) - 5);
}

} // namespace
