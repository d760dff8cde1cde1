// The intro shell's CD-ROM driver and disc identification on the machine's CD-ROM model,
// with discs made here by xorriso: a disc with SYSTEM.CNF, one with only PSX.EXE, one with
// neither. The driver is run as the intro runs it: the poll with a limit of one second's
// frames once per frame, and the field wait whose poll routine polls it with no limit. The
// handlers are also run on their own inside a poll frame laid out on the stack, for the
// volume descriptor, the directory scan, the retry timer and the error count.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/machine/memory.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_render.h"
#include "tests/support/test_support.h"
#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/shell_addresses.h"
#include "translated_bios/shell_cd_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi::shell;
namespace fs = std::filesystem;

// Builds small discs, runs the driver on them, and judges it by the driver's own words in RAM and
// by the log of device writes. The fixture puts the shell image into RAM; from there run_frames
// drives the whole sequence frame by frame, while run_handler enters one handler, with the sector
// buffer prepared by put_descriptor or put_records where it reads one. The log grows through a
// test, so checks of a single step note its size first. State 14 stands for an identified disc; a
// failed one goes back to state 1 with its wait count started.
constexpr u32 kV0 = 2;
constexpr u32 kSp = 29;
constexpr u32 kFps = 60;

// The path goes through a command shell, so it is wrapped in single quotes; a quote inside closes
// the string, adds an escaped quote and opens it again.
std::string quoted(const fs::path& p)
{
    std::string out = "'";
    for (char c : p.string())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// An ISO 9660 image of the files given (name, contents), made by xorriso.
std::vector<u8> make_disc(const test_support::TempDir& dir, const std::vector<std::pair<std::string, std::string>>& files)
{
    const fs::path root = dir / "root";
    fs::create_directories(root);
    for (const auto& [name, text] : files)
        std::ofstream(root / name) << text;
    const fs::path iso = dir / "disc.iso";
    const std::string cmd = "xorriso -as mkisofs -quiet -V DZSHELL -sysid PLAYSTATION -o " + quoted(iso) + " " +
                            quoted(root) + " > " + quoted(dir / "xorriso.log") + " 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "xorriso";
    return test_support::read_file(iso);
}

// The top byte is widened to unsigned before its shift, since 0x80 or more would run into an int's
// sign bit. The caller keeps at + 3 inside the buffer.
u32 le32(const std::vector<u8>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<u32>(b[at + 3]) << 24);
}

// Packs 0 to 99 into two decimal digits: 59 gives 5 * 16 + 9 = 0x59.
u32 bcd(u32 v)
{
    return (v / 10) * 16 + v % 10;
}

class ShellCd : public testing::Test {
protected:
    ShellCd()
    {
        // The shell image as the boot copies it, its work area cleared.
        std::memcpy(&g_psx_memory.ram[0x30000], &g_psx_memory.bios_rom[0xA500], 0x13D44);
        // The copy ends at RAM offset 0x30000 + 0x13D44 = 0x43D44, the very byte where the clear
        // begins, so image and work area meet with no gap.
        m.fill(0x80043D44, 0x80045088 - 0x80043D44, 0);
        m.install_kernel_calls();
        m.set_kernel_call(0xA0, kStrncmpCall, virezazi::kBoundedCompare);
        m.ctx->cop0[12] = 0;  // the shell keeps interrupts off
    }

    // Frames as the intro runs them, until the driver reports the boot file or the count
    // runs out; the frames run.
    u32 run_frames(u32 frames)
    {
        gr_set_backend(GR_KIND_SOFTWARE);
        gpu_init();
        EXPECT_EQ(m.call(kGpuInit, {0}), End::Returned);
        m.stand_in(kSndTick, returning());
        EXPECT_EQ(m.call(kCdStart), End::Returned);
        for (u32 f = 0; f < frames; ++f) {
            EXPECT_EQ(m.call(kCdPoll, {kFps}), End::Returned);
            // Looked at between the poll and the field wait: a 14 reached inside the wait shows
            // after the next frame's poll. The result is a zero-based frame number, so a success
            // reported here is below frames.
            if (m.word(kCdState) == 14)
                return f;
            // kFieldPoll polls the driver with limit 0, which leaves the retry timer alone; only
            // the poll above counts, once a frame, and that makes kFps calls one second.
            EXPECT_EQ(m.call(kWaitField, {1, kFieldPoll}, 5), End::Returned);
        }
        return frames;
    }

    std::vector<u32> commands() const
    {
        std::vector<u32> out;
        for (const DeviceWrite& w : m.device_writes())
            if ((w.address & 0x1FFFFFFF) == kCdCommand && w.width == 1)
                out.push_back(w.value & 0xFF);
        return out;
    }
    // Picks writes by address alone, without the controller's bank select, so an interrupt enable
    // sent through the same port is listed as well. from is an index into the write log.
    std::vector<u32> parameters(size_t from = 0) const
    {
        std::vector<u32> out;
        for (size_t i = from; i < m.device_writes().size(); ++i) {
            const DeviceWrite& w = m.device_writes()[i];
            if ((w.address & 0x1FFFFFFF) == kCdParameter && w.width == 1)
                out.push_back(w.value & 0xFF);
        }
        return out;
    }

    // Runs a handler as the poll's dispatch reaches it: inside a 56-byte poll frame at the
    // stack pointer whose saved ra leads back to the test (the frame is released on the way
    // out, so sp ends 56 higher).
    End run_handler(u32 handler)
    {
        // Whatever else the exit path reloads from the frame reads as 0; the last word, at 52, is
        // the one loaded into ra.
        m.fill(kStack, 56, 0);
        m.put_word(kStack + 52, kSentinel);
        // Registers 16 and 18 are s0 and s2, preset here because the poll's own set-up does not
        // run before the handler.
        m.r[16] = m.r[18] = kCdBase;
        return m.call(handler);
    }

    test_support::TempDir dir;
    BiosMachine m;
};

// Init twice, GetTN, GetID and Setmode, then two rounds of Setloc, ReadN and Pause: the first
// round fetches the volume descriptor at sector 16, the second the root directory that it points
// to.
const std::vector<u32> kCleanRun = {kCdInit, kCdInit, kCdGetTn, kCdGetId, kCdSetmode, kCdSetloc,
                                    kCdReadN, kCdPause, kCdSetloc, kCdReadN, kCdPause};

TEST_F(ShellCd, DiscWithTheConfigurationFileIsIdentified)
{
    const std::vector<u8> iso = make_disc(dir, {{"SYSTEM.CNF", "BOOT = cdrom:\\GAME.EXE;1\n"}, {"GAME.EXE", "x"}});
    const fs::path path = dir / "disc.iso";
    cdrom_init(path.c_str());
    const u32 frames = run_frames(400);
    ASSERT_LT(frames, 400u) << "identified";
    RecordProperty("frames_to_identify", static_cast<int>(frames));
    EXPECT_EQ(m.word(kCdState), 14u);
    EXPECT_EQ(commands(), kCleanRun);
    // The root directory's first sector, read where the descriptor says.
    const u32 root = le32(iso, 16 * 2048 + 158);
    // Sector 0 lies 150 frames into the disc, at 75 frames a second and 4500 a minute. The
    // descriptor itself is sector 16, so frame 166, sent as 00:02:16.
    const u32 n = root + 150;
    EXPECT_EQ(parameters(), (std::vector<u32>{0x1F /* the start's interrupt enable */, 0x00, 0x00, 0x02, 0x16, bcd(n / 4500), bcd(n % 4500 / 75), bcd(n % 75)}));
    EXPECT_EQ(m.bytes(kCdSector, 2048), std::string(iso.begin() + 2048 * root, iso.begin() + 2048 * (root + 1)));
    EXPECT_EQ(m.word(kCdErrors), 0u);
    for (const auto& [query, answer] : std::vector<std::pair<u32, u32>>{{kCdGaveUp, 0}, {kCdFound, 1}, {kCdState15, 0}}) {
        ASSERT_EQ(m.call(query), End::Returned);
        EXPECT_EQ(m.r[kV0], answer) << std::hex << query;
    }
    // Finished: a poll touches nothing.
    const size_t writes = m.device_writes().size();
    ASSERT_EQ(m.call(kCdPoll, {kFps}), End::Returned);
    EXPECT_EQ(m.device_writes().size(), writes);
    EXPECT_EQ(m.r[kSp], kStack);
}

TEST_F(ShellCd, DiscWithOnlyTheExecutableIsIdentified)
{
    make_disc(dir, {{"PSX.EXE", "x"}, {"README.TXT", "y"}});
    const fs::path path = dir / "disc.iso";
    cdrom_init(path.c_str());
    ASSERT_LT(run_frames(400), 400u);
    EXPECT_EQ(m.word(kCdState), 14u);
    EXPECT_FALSE(m.calls_to(virezazi::kBoundedCompare).empty());
}

TEST_F(ShellCd, DiscWithoutABootFileIsNotAndTheDriverRetries)
{
    make_disc(dir, {{"README.TXT", "no boot file here"}, {"DATA.BIN", "z"}});
    const fs::path path = dir / "disc.iso";
    cdrom_init(path.c_str());
    // 240 frames are four seconds, enough for one failed identification, the 60 counted polls
    // after it and the start of a second round.
    EXPECT_EQ(run_frames(240), 240u) << "never identified";
    EXPECT_NE(m.word(kCdState), 14u);
    EXPECT_FALSE(m.calls_to(kCdIdentifyFailed).empty());
    EXPECT_FALSE(m.calls_to(kCdRestart).empty()) << "Init again one second later";
    const std::vector<u32> sent = commands();
    ASSERT_GT(sent.size(), kCleanRun.size() + 2);
    EXPECT_EQ(std::vector<u32>(sent.begin(), sent.begin() + kCleanRun.size()), kCleanRun);
    EXPECT_EQ(sent[kCleanRun.size()], kCdInit) << "the sequence starts over";
    for (const auto& [query, answer] : std::vector<std::pair<u32, u32>>{{kCdGaveUp, 0}, {kCdFound, 0}}) {
        ASSERT_EQ(m.call(query), End::Returned);
        EXPECT_EQ(m.r[kV0], answer);
    }
}

TEST_F(ShellCd, StatusQueries)
{
    struct Case {
        u32 state, errors, gave_up, found, state15;
    };
    // Giving up shows in state 0 or from ten errors on (9 does not, 10 does); found covers 14 and
    // 15, with 13 and 16 as the neighbours that must answer 0.
    const Case cases[] = {{0, 0, 1, 0, 0},  {1, 9, 0, 0, 0},  {1, 10, 1, 0, 0}, {7, 200, 1, 0, 0},
                          {13, 0, 0, 0, 0}, {14, 0, 0, 1, 0}, {15, 0, 0, 1, 1}, {16, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " errors " << c.errors);
        m.put_word(kCdState, c.state);
        m.put_word(kCdErrors, c.errors);
        ASSERT_EQ(m.call(kCdGaveUp), End::Returned);
        EXPECT_EQ(m.r[kV0], c.gave_up);
        ASSERT_EQ(m.call(kCdFound), End::Returned);
        EXPECT_EQ(m.r[kV0], c.found);
        ASSERT_EQ(m.call(kCdState15), End::Returned);
        EXPECT_EQ(m.r[kV0], c.state15);
    }
}

TEST_F(ShellCd, RetryTimer)
{
    struct Case {
        const char* what;
        u32 state, wait, limit;
        u32 wait_after;
        std::vector<u32> sent;
    };
    // Reaching the limit sets the wait count back to 0, even where there is nothing to send; the
    // case at kFps + 5 starts past the limit, so a test for equality would not do.
    const Case cases[] = {
        {"limit 0 leaves a running timer alone", 5, 3, 0, 3, {}},
        {"below the limit it counts", 5, 5, kFps, 6, {}},
        {"at the limit in state 3: GetTN again", 3, kFps, kFps, 0, {kCdGetTn}},
        {"at the limit in state 4: GetID again", 4, kFps, kFps, 0, {kCdGetId}},
        {"at the limit in state 2: the start again", 2, kFps, kFps, 0, {kCdInit}},
        {"at the limit in state 9: nothing to send", 9, kFps + 5, kFps, 0, {}},
        {"finished: nothing at all", 14, 7, kFps, 7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m.put_word(kCdState, c.state);
        m.put_word(kCdWait, c.wait);
        const size_t from = m.device_writes().size();
        // Six callee-saved registers, s0 to s5, get distinct values (s0 is 0x5A000010), so a
        // swapped restore shows as well as a lost one.
        for (u32 s = 16; s < 22; ++s)
            m.r[s] = 0x5A000000 + s;
        ASSERT_EQ(m.call(kCdPoll, {c.limit}), End::Returned);
        EXPECT_EQ(m.word(kCdWait), c.wait_after);
        std::vector<u32> sent;
        size_t writes = 0;
        for (size_t i = from; i < m.device_writes().size(); ++i) {
            ++writes;
            if ((m.device_writes()[i].address & 0x1FFFFFFF) == kCdCommand)
                sent.push_back(m.device_writes()[i].value & 0xFF);
        }
        EXPECT_EQ(sent, c.sent);
        if (c.sent.empty()) {
            EXPECT_EQ(writes, 0u) << "no register touched";
        }
        EXPECT_EQ(m.word(kCdState), c.state == 2 ? 1u : c.state) << "a retry keeps the state";
        EXPECT_EQ(m.r[kSp], kStack);
        for (u32 s = 16; s < 22; ++s)
            EXPECT_EQ(m.r[s], 0x5A000000 + s) << "s" << s - 16 << " given back";
    }
}

TEST_F(ShellCd, ErrorsAreCountedAndTheTwentyFirstStartsOver)
{
    struct Case {
        u32 errors, state, state_after;
    };
    // The step from 20 to 21 puts state 6 back to 1, while 21 to 22 leaves state 9 as it is. At 10
    // kCdGaveUp begins to answer 1, yet the handler keeps the state.
    for (const Case& c : {Case{0, 6, 6}, Case{9, 6, 6}, Case{20, 6, 1}, Case{21, 9, 9}}) {
        SCOPED_TRACE(c.errors);
        m.put_word(kCdErrors, c.errors);
        m.put_word(kCdState, c.state);
        m.put_word(kCdWait, 0);
        ASSERT_EQ(run_handler(kCdError), End::Returned);
        EXPECT_EQ(m.word(kCdErrors), c.errors + 1);
        EXPECT_EQ(m.word(kCdState), c.state_after);
        EXPECT_EQ(m.word(kCdWait), 1u) << "the next polls count towards a retry";
        EXPECT_EQ(m.r[kSp], kStack + 56);
    }
}

// A volume descriptor in the buffer.
void put_descriptor(BiosMachine& m, const char* id, u32 version, u32 root)
{
    m.fill(kCdSector, 2048, 0);
    m.put_bytes(kCdSector + 1, id);
    m.put_bytes(kCdSector + 6, std::string(1, static_cast<char>(version)));
    // Little-endian, 22 becoming 16 00 00 00; a brace list keeps the zero bytes that a C string
    // would end at.
    m.put_bytes(kCdSector + 158, std::string{static_cast<char>(root), static_cast<char>(root >> 8),
                                             static_cast<char>(root >> 16), static_cast<char>(root >> 24)});
}

TEST_F(ShellCd, VolumeDescriptorCheckAndRootPosition)
{
    struct Case {
        const char* id;
        u32 version, root;
        std::vector<u32> setloc;  // empty: identification failed
    };
    // Root 22 gives frame 172, or 00:02:22; 4350 gives 4500, the carry to 01:00:00; 0x12345 is
    // 74565, giving 74715, or 16:36:15. The failing cases change the version or the identifier.
    const Case cases[] = {
        {"CD001", 1, 22, {0x00, 0x02, 0x22}},
        {"CD001", 1, 4350, {0x01, 0x00, 0x00}},
        {"CD001", 1, 0x12345, {bcd((0x12345 + 150) / 4500), bcd((0x12345 + 150) % 4500 / 75), bcd((0x12345 + 150) % 75)}},
        {"CD001", 2, 22, {}},
        {"CD002", 1, 22, {}},
        {"BEA01", 1, 22, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " v" << c.version << " root " << c.root);
        put_descriptor(m, c.id, c.version, c.root);
        m.put_word(kCdState, 9);
        m.put_word(kCdWait, 0);
        const size_t from = m.device_writes().size();
        ASSERT_EQ(run_handler(kCdCompleteState9), End::Returned);
        EXPECT_EQ(parameters(from), c.setloc);
        // Failure goes back to state 1 with the wait count started, so later polls with a limit
        // lead to a restart; success moves to state 10 with the count at rest.
        EXPECT_EQ(m.word(kCdState), c.setloc.empty() ? 1u : 10u);
        EXPECT_EQ(m.word(kCdWait), c.setloc.empty() ? 1u : 0u);
    }
}

// Directory records: (identifier, length byte); a length of 0 ends the sector.
void put_records(BiosMachine& m, const std::vector<std::string>& ids)
{
    m.fill(kCdSector, 2048, 0);
    u32 p = kCdSector;
    for (const std::string& id : ids) {
        const u32 len = 34 + static_cast<u32>(id.size()) + ((id.size() + 1) & 1);
        std::string rec(len, '\0');
        rec[0] = static_cast<char>(len);
        rec[32] = static_cast<char>(id.size());
        rec.replace(33, id.size(), id);
        m.put_bytes(p, rec);
        p += len;
    }
}

TEST_F(ShellCd, DirectoryScan)
{
    struct Case {
        const char* what;
        std::vector<std::string> ids;
        bool found;
        size_t compares;
    };
    // A compare is made for identifiers of 9 or 12 characters, the lengths of PSX.EXE;1 and
    // SYSTEM.CNF;1. GAME.EXE;1 has 10 and is passed over, README.TXT;1 has 12 and costs one
    // compare, and SYSTEM.CN has 9, hence three compares for the near misses.
    const Case cases[] = {
        {"configuration file", {std::string(1, '\0'), std::string(1, '\1'), "GAME.EXE;1", "SYSTEM.CNF;1"}, true, 1},
        {"executable", {std::string(1, '\0'), "PSX.EXE;1", "ZZZ"}, true, 1},
        {"ten-character name skipped", {"ABCDEFGH;1", "README.TXT;1"}, false, 1},
        {"near misses", {"PSX.EXE;2", "SYSTEM.CNF;2", "SYSTEM.CN"}, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put_records(m, c.ids);
        m.put_word(kCdState, 13);
        m.put_word(kCdWait, 0);
        const size_t compares = m.calls_to(virezazi::kBoundedCompare).size();
        ASSERT_EQ(run_handler(kCdCompleteState13), End::Returned);
        EXPECT_EQ(m.word(kCdState), c.found ? 14u : 1u);
        EXPECT_EQ(m.word(kCdWait), c.found ? 0u : 1u);
        EXPECT_EQ(m.calls_to(virezazi::kBoundedCompare).size() - compares, c.compares);
    }
    // A zero length before the match ends the scan, whatever follows it.
    put_records(m, {"README.TXT;1"});
    // The first record takes 47 bytes and byte 47 is 0, so the complete record at 200 is never
    // reached.
    m.put_bytes(kCdSector + 200, std::string{static_cast<char>(46)} + std::string(31, '\0') + "\x0C" + "SYSTEM.CNF;1");
    m.put_word(kCdState, 13);
    ASSERT_EQ(run_handler(kCdCompleteState13), End::Returned);
    EXPECT_EQ(m.word(kCdState), 1u);
    // A match in the record that ends the sector still counts.
    m.fill(kCdSector, 2048, 0);
    const u32 last = kCdSector + 2048 - 48;
    // Eight fillers of 250 bytes lead to 8 * 250 = 2000, where the last 48-byte record runs
    // exactly to 2048. Their identifier length is 0, so they cannot match.
    for (u32 i = 0; i < 8; ++i)
        m.put_bytes(kCdSector + 250 * i, std::string(1, static_cast<char>(250)));
    std::string rec(48, '\0');
    rec[0] = 48;
    rec[32] = 12;
    rec.replace(33, 12, "SYSTEM.CNF;1");
    m.put_bytes(last, rec);
    m.put_word(kCdState, 13);
    ASSERT_EQ(run_handler(kCdCompleteState13), End::Returned);
    EXPECT_EQ(m.word(kCdState), 14u);
}

} // namespace
