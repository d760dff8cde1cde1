// Memory-card image files in temporary folders: creation, refusal of files that are not
// card images, write-through with failures, a process killed in the middle of a write,
// and the launcher's summary, export, import, re-bind and reload.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "runtime/sio/memcard.h"
#include "runtime/sio/sio.h"
#include "tests/runtime/sio/sio_rig.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using test_support::read_file;
using test_support::names_in;
using test_support::TempDir;
using test_support::write_file;

// Exercises the memory-card store from both ends: sectors go in through the guest's serial
// protocol or the direct sector calls, and the resulting image files are read back from disk and
// compared byte for byte. A guest write changes the card in memory and is acknowledged at once;
// the file follows when writes have been idle long enough, on a flush, or at process exit. Tests
// therefore advance the rig's clock or flush before they expect new file contents. Cases that kill
// or end a process do so in a forked child, and the parent inspects the files left behind.
Bytes pattern(uint8_t seed)
{
    Bytes data(128);
    // 13 is odd, so the 128 bytes all differ modulo 256, and two different seeds differ at every
    // offset. Seed 1 gives 1, 14, 27 and so on, which makes a shifted or mixed-up sector show.
    for (int i = 0; i < 128; ++i)
        data[i] = uint8_t(i * 13 + seed);
    return data;
}

// Reference image from the formatter itself. The creation test also checks fixed offsets by hand,
// so an error in the formatter cannot hide behind this comparison.
Bytes formatted_image()
{
    Bytes image(MEMCARD_BYTES);
    memcard_format(image.data());
    return image;
}

// Sector 5 is bytes 640 to 767. There is no bounds check, so the image must reach past the
// sector's end; check the size first where a file may be short.
Bytes sector_of(const Bytes& image, int sector)
{
    return Bytes(image.begin() + sector * 128, image.begin() + sector * 128 + 128);
}

// A guest write of one sector through the card protocol; returns the result byte.
uint8_t guest_write(int port, uint16_t sector, const Bytes& data)
{
    // The protocol's checksum is the XOR of both address bytes and all data bytes. Sector 300 is
    // 0x012C, so it starts as 0x01 ^ 0x2C = 0x2D.
    uint8_t checksum = uint8_t(sector >> 8) ^ uint8_t(sector);
    for (uint8_t b : data)
        checksum ^= b;
    // 0x81 addresses the card and 0x57 is the write command. The two zeros clock in the card's ID
    // bytes, and the sector number follows, high byte first.
    Bytes bytes = {0x81, 0x57, 0x00, 0x00, uint8_t(sector >> 8), uint8_t(sector)};
    for (uint8_t b : data)
        bytes.push_back(b);
    bytes.push_back(checksum);
    // Three filler bytes clock out the two acknowledge bytes and then the result, so the last byte
    // received is the result. 0x47 means the sector was accepted.
    bytes.resize(bytes.size() + 3, 0x00);
    return rig::received(rig::transact(port, bytes)).back();
}

// SetUp binds no cards, because many cases must first put files in the folder or pass their own
// configuration. File names count from 1 and ports from 0: card1.mcd belongs to port 0.
class Memcard : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override { rig::fresh_machine(); }
    fs::path card1() const { return dir / "card1.mcd"; }
};

TEST_F(Memcard, MissingFilesAreCreatedFormattedInANewDirectory)
{
    fs::path nested = dir / "saves" / "durezavor" / "cards";
    // Three missing folder levels and a trailing slash: the levels must be created, and the slash
    // must not upset the file names.
    memcard_init_slots((nested.string() + "/").c_str(), nullptr);
    EXPECT_EQ(names_in(nested), (std::vector<std::string>{"card1.mcd", "card2.mcd"})) << "no temporary file left";
    for (const char* name : {"card1.mcd", "card2.mcd"}) {
        Bytes image = read_file(nested / name);
        ASSERT_EQ(image.size(), 131072u);
        EXPECT_EQ(image[0], 'M');
        EXPECT_EQ(image[1], 'C');
        // 0x1F80 is frame 63, the last of the first 8 KB block, which repeats the header's "MC".
        EXPECT_EQ(image[0x1F80], 'M');
        EXPECT_EQ(image[0x1F81], 'C');
        // Checksum of the header frame: 'M' ^ 'C' = 0x4D ^ 0x43 = 0x0E, the other bytes being
        // zero.
        EXPECT_EQ(image[0x7F], 0x0E);
        // Frame 1 is the first directory entry. 0xA0 marks its block free, and the checksum at
        // 0xFF is also 0xA0 because the bytes in between cancel out.
        EXPECT_EQ(image[0x80], 0xA0);
        EXPECT_EQ(image[0xFF], 0xA0);
        // 0x808 is byte 8 of frame 16, the first frame after the 15 directory entries.
        EXPECT_EQ(image[0x808], 0xFF) << "bad-sector list: no next block";
        for (size_t i = 0x2000; i < image.size(); ++i)
            ASSERT_EQ(image[i], 0xFF) << "offset " << i;
        // Frames 0 to 35 are the header, 15 directory entries and 20 bad-sector entries. Each ends
        // in the XOR of its first 127 bytes.
        for (int frame = 0; frame < 36; ++frame) {
            uint8_t x = 0;
            for (int i = 0; i < 127; ++i)
                x ^= image[frame * 128 + i];
            EXPECT_EQ(image[frame * 128 + 127], x) << "checksum of frame " << frame;
        }
        EXPECT_EQ(image, formatted_image());
    }
    EXPECT_EQ(memcard_is_present(0), 1);
    EXPECT_EQ(memcard_is_present(1), 1);
}

// Files that exist but are not card images: the card is absent, the file stays exactly as
// it was (also after the exit flush), and the player is told.
TEST_F(Memcard, FilesThatAreNotCardImagesAreLeftUntouched)
{
    // A plain function pointer is enough for make, since the lambdas capture nothing and get the
    // path to occupy as their argument.
    struct Case {
        const char* name;
        void (*make)(const fs::path&);
    };
    // 131071 and 131073 lie one byte either side of a real image's 131072, so the size must match
    // exactly.
    const Case cases[] = {
        {"short file", [](const fs::path& p) { write_file(p, Bytes(131071, 0x5A).data(), 131071); }},
        {"long file", [](const fs::path& p) { write_file(p, Bytes(131073, 0x5A).data(), 131073); }},
        {"empty file", [](const fs::path& p) { write_file(p, "", 0); }},
        {"directory", [](const fs::path& p) { fs::create_directory(p); }},
        {"dangling link", [](const fs::path& p) { fs::create_symlink("nowhere.mcd", p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        fs::path p = d / "card1.mcd";
        c.make(p);
        // symlink_status looks at the link itself, so the dangling link still has a type to
        // compare. Only regular files have contents to read back.
        auto status_before = fs::symlink_status(p);
        Bytes before = fs::is_regular_file(status_before) ? read_file(p) : Bytes{};

        testing::internal::CaptureStderr();
        memcard_init_slots(d.path().c_str(), nullptr);
        memcard_flush_all();
        std::string err = testing::internal::GetCapturedStderr();

        EXPECT_EQ(memcard_is_present(0), 0);
        EXPECT_EQ(memcard_is_present(1), 1) << "the other card is unaffected";
        EXPECT_EQ(fs::symlink_status(p).type(), status_before.type());
        if (fs::is_regular_file(status_before)) {
            EXPECT_EQ(read_file(p), before);
        }
        // Saving through the dangling link would have created its target, which resolves inside
        // this folder.
        EXPECT_FALSE(fs::exists(d / "nowhere.mcd"));
        EXPECT_NE(err.find("durezavor: memory card 1: "), std::string::npos) << err;
        EXPECT_NE(err.find("left untouched"), std::string::npos) << err;

        sio_init();
        // A present card acknowledges 0x81 with an interrupt; an empty slot stays silent.
        EXPECT_EQ(rig::transcript(rig::transact(0, {0x81}), 0).find("irq"), std::string::npos)
            << "the guest sees no card";
    }
}

TEST_F(Memcard, DisabledCardsAndMissingLocationsStayAbsent)
{
    // Each slot is a path and an enabled flag. A null path with the flag set falls back to the
    // folder's default name.
    MemcardConfig only_card1{{{nullptr, 1}, {nullptr, 0}}};
    memcard_init_slots(dir.path().c_str(), &only_card1);
    EXPECT_EQ(memcard_is_present(0), 1);
    EXPECT_EQ(memcard_is_present(1), 0);
    EXPECT_FALSE(fs::exists(dir / "card2.mcd"));

    // Cards bound by the previous call must not survive a start without a location.
    memcard_init_slots(nullptr, nullptr);
    EXPECT_EQ(memcard_is_present(0), 0);
    EXPECT_EQ(memcard_is_present(1), 0);
    memcard_init_slots("", nullptr);
    EXPECT_EQ(memcard_is_present(0), 0);

    // Configured paths win over the directory, and work without one.
    fs::path a = dir / "a.mcd", b = dir / "sub-b.mcd";
    // The configuration holds raw pointers, so these strings must outlive the calls that use it.
    std::string sa = a.string(), sb = b.string();
    MemcardConfig paths{{{sa.c_str(), 1}, {sb.c_str(), 1}}};
    memcard_init_slots(nullptr, &paths);
    EXPECT_EQ(memcard_is_present(0), 1);
    EXPECT_EQ(memcard_is_present(1), 1);
    EXPECT_EQ(read_file(a), formatted_image());
    EXPECT_EQ(read_file(b), formatted_image());

    // A path that does not fit is refused rather than cut to another file's name.
    std::string long_path = (dir / std::string(600, 'x')).string();
    MemcardConfig too_long{{{long_path.c_str(), 1}, {nullptr, 0}}};
    testing::internal::CaptureStderr();
    memcard_init_slots(nullptr, &too_long);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("too long"), std::string::npos);
    EXPECT_EQ(memcard_is_present(0), 0);
}

TEST_F(Memcard, SectorAccessRange)
{
    memcard_init_slots(dir.path().c_str(), nullptr);
    Bytes data = pattern(9), out(128);
    // 1023 is the last sector, as 1024 * 128 = 131072 is the whole image. Ports are 0 and 1, so
    // port 2 is refused too.
    EXPECT_EQ(memcard_write_sector(0, 1023, data.data()), 0);
    EXPECT_EQ(memcard_read_sector(0, 1023, out.data()), 0);
    EXPECT_EQ(out, data);
    EXPECT_EQ(memcard_write_sector(0, 1024, data.data()), -1);
    EXPECT_EQ(memcard_write_sector(0, -1, data.data()), -1);
    EXPECT_EQ(memcard_write_sector(2, 0, data.data()), -1);
    // The 0xEE filler shows that a refused read leaves the caller's buffer alone.
    Bytes untouched(128, 0xEE);
    EXPECT_EQ(memcard_read_sector(1, 1024, untouched.data()), -1);
    EXPECT_EQ(untouched, Bytes(128, 0xEE));
    EXPECT_EQ(memcard_flush(0), 0);
    EXPECT_EQ(sector_of(read_file(card1()), 1023), data);
}

// A card file the player made read-only: the guest's save completes, the card keeps the
// sector and stays dirty, the failure is reported once, and the next flush after the
// file is writable again saves it.
TEST_F(Memcard, ReadOnlyFileKeepsTheCardDirty)
{
    memcard_init_slots(dir.path().c_str(), nullptr);
    Bytes before = read_file(card1());
    // The folder stays writable, so a replacement file could still be put in place. The refusal
    // has to come from the card file's own mode.
    fs::permissions(card1(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    testing::internal::CaptureStderr();
    EXPECT_EQ(guest_write(0, 5, pattern(1)), 0x47);
    // Each idle wait lets one background save run and fail. Two are needed to show that the second
    // failure is not reported again.
    rig::run_for(MEMCARD_FLUSH_IDLE_CYCLES);
    EXPECT_EQ(guest_write(0, 6, pattern(2)), 0x47);
    rig::run_for(MEMCARD_FLUSH_IDLE_CYCLES);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(card1()), before);
    int present = 0, dirty = 0;
    memcard_debug_info(0, nullptr, 0, nullptr, &present, &dirty);
    EXPECT_EQ(dirty, 1);
    EXPECT_EQ(memcard_write_failed(0), 1);
    EXPECT_NE(err.find("durezavor: memory card 1: cannot save to "), std::string::npos) << err;
    EXPECT_NE(err.find("read-only"), std::string::npos) << err;
    // The first and last match being the same position means the text occurs exactly once.
    EXPECT_EQ(err.find("cannot save"), err.rfind("cannot save")) << "reported once, not per attempt";
    EXPECT_EQ(memcard_flush_all(), -1);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"card1.mcd", "card2.mcd"}));

    fs::permissions(card1(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(memcard_flush_all(), 0);
    memcard_debug_info(0, nullptr, 0, nullptr, &present, &dirty);
    EXPECT_EQ(dirty, 0);
    EXPECT_EQ(memcard_write_failed(0), 0);
    Bytes after = read_file(card1());
    // One flush brings both sectors, because the card in memory kept everything since the last
    // successful save.
    EXPECT_EQ(sector_of(after, 5), pattern(1));
    EXPECT_EQ(sector_of(after, 6), pattern(2));
    // The saved file is a new one, so the old file's mode has to be carried over to it.
    EXPECT_EQ(fs::status(card1()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << "the card keeps its permissions";
}

// The process dies in the middle of writing the card (the file-size limit kills it with
// SIGXFSZ half-way through the temporary file): the card file is the previous card, and
// the next start loads it and leaves no temporary file. With the signal ignored the same
// write fails cleanly instead.
TEST_F(Memcard, AWriteCutOffHalfWayLeavesThePreviousCardIntact)
{
    memcard_init_slots(dir.path().c_str(), nullptr);
    Bytes old_sector = pattern(0x30);
    // Flushed before the forks, so the previous card holds a known sector that the child's version
    // would visibly change.
    ASSERT_EQ(memcard_write_sector(0, 100, old_sector.data()), 0);
    ASSERT_EQ(memcard_flush(0), 0);
    Bytes previous = read_file(card1());

    for (bool ignore_signal : {false, true}) {
        SCOPED_TRACE(ignore_signal ? "write fails" : "process killed");
        // Limits lowered this way cannot be raised again by an ordinary process, and the signal
        // kills, so both stay in a child. It inherits the cards already bound.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // SIGXFSZ dumps core by default; a zero limit keeps a core file from being written.
            struct rlimit no_core {0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            // 65536 bytes, half an image. The write that crosses it raises SIGXFSZ, or fails with
            // an error when the signal is ignored.
            struct rlimit half {MEMCARD_BYTES / 2, MEMCARD_BYTES / 2};
            setrlimit(RLIMIT_FSIZE, &half);
            if (ignore_signal)
                signal(SIGXFSZ, SIG_IGN);
            Bytes fresh = pattern(0x77);
            memcard_write_sector(0, 100, fresh.data());
            int rc = memcard_flush(0);
            int dirty = 0;
            memcard_debug_info(0, nullptr, 0, nullptr, nullptr, &dirty);
            // _exit skips the exit handlers, so no save at exit runs and only the explicit flush
            // is tested. Status 0 needs all three: flush failed, card still dirty, failure flag
            // set.
            _exit(rc == -1 && dirty == 1 && memcard_write_failed(0) == 1 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (ignore_signal) {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0) << "flush must fail and keep the card dirty";
        } else {
            ASSERT_TRUE(WIFSIGNALED(status));
            // Death by this very signal proves that the child got as far as writing and did not
            // stop earlier.
            EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
        }
        EXPECT_EQ(read_file(card1()), previous);
    }

    // Stands for the next start. The folder listing shows that the killed child's temporary file
    // was cleared away.
    memcard_init_slots(dir.path().c_str(), nullptr);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"card1.mcd", "card2.mcd"}));
    ASSERT_EQ(memcard_is_present(0), 1);
    Bytes out(128);
    memcard_read_sector(0, 100, out.data());
    EXPECT_EQ(out, old_sector);
}

// A save is many sector writes in a row; each is acknowledged at once, and the card file
// is replaced once, when the writes stop, rather than once per sector. Every replacement
// gives the card file a new inode, which counts them.
TEST_F(Memcard, ASaveReplacesTheFileOnceWhenItsWritesStop)
{
    memcard_init_slots(dir.path().c_str(), nullptr);
    const Bytes before = read_file(card1());
    // Returns a value, so it can use EXPECT but not ASSERT, which needs a void function.
    auto inode = [](const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0);
        return st.st_ino;
    };
    ino_t last = inode(card1());
    int replacements = 0;
    // Sees only whether the inode changed since its last call, so two replacements between calls
    // would count as one. Call it after every step that may save.
    auto count = [&] {
        const ino_t now = inode(card1());
        replacements += now != last ? 1 : 0;
        last = now;
    };

    // Sectors 64 to 87 begin at 0x2000, the first data block, and so stay clear of the directory.
    for (int s = 0; s < 24; ++s) {
        ASSERT_EQ(guest_write(0, uint16_t(64 + s), pattern(uint8_t(s))), 0x47);
        count();
    }
    EXPECT_EQ(replacements, 0);
    EXPECT_EQ(read_file(card1()), before);
    // A flag and not a count: it is 1 with 24 sectors waiting.
    EXPECT_EQ(g_memcard_writes_waiting, 1);
    // The idle time is split to show that it runs from the last write: no save at half, one at the
    // full period.
    rig::run_for(MEMCARD_FLUSH_IDLE_CYCLES / 2);
    count();
    EXPECT_EQ(replacements, 0) << "half the idle time";
    rig::run_for(MEMCARD_FLUSH_IDLE_CYCLES / 2);
    count();
    EXPECT_EQ(replacements, 1);
    EXPECT_EQ(g_memcard_writes_waiting, 0);
    const Bytes after = read_file(card1());
    for (int s = 0; s < 24; ++s)
        EXPECT_EQ(sector_of(after, 64 + s), pattern(uint8_t(s))) << "sector " << 64 + s;
    rig::run_for(4 * MEMCARD_FLUSH_IDLE_CYCLES);
    count();
    EXPECT_EQ(replacements, 1) << "nothing waits, nothing is written";

    // Writes still waiting when the cards are flushed (at exit): each card once.
    const ino_t card2_before = inode(dir / "card2.mcd");
    ASSERT_EQ(guest_write(0, 200, pattern(0x61)), 0x47);
    ASSERT_EQ(guest_write(1, 201, pattern(0x62)), 0x47);
    EXPECT_EQ(memcard_flush_all(), 0);
    count();
    // One from the idle save above and one from this flush.
    EXPECT_EQ(replacements, 2);
    EXPECT_NE(inode(dir / "card2.mcd"), card2_before);
    EXPECT_EQ(sector_of(read_file(card1()), 200), pattern(0x61));
    EXPECT_EQ(sector_of(read_file(dir / "card2.mcd"), 201), pattern(0x62));
    EXPECT_EQ(g_memcard_writes_waiting, 0);
}

// The process ends (by exit, as on a normal quit or a fatal stop) with a save still
// waiting and nobody flushing the cards: the save reaches the file anyway.
TEST_F(Memcard, AWaitingSaveReachesTheFileWhenTheProcessExits)
{
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Cards are bound in the child only, so nothing in the parent can write the save in its
        // place.
        memcard_init_slots(dir.path().c_str(), nullptr);
        bool acked = guest_write(0, 300, pattern(0x21)) == 0x47 && guest_write(1, 301, pattern(0x22)) == 0x47;
        // std::exit runs the exit handlers, which is where the save must happen. Status 0 also
        // confirms that both writes were accepted and still waiting at that moment; 3 means the
        // setup failed.
        std::exit(acked && g_memcard_writes_waiting == 1 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(sector_of(read_file(card1()), 300), pattern(0x21));
    EXPECT_EQ(sector_of(read_file(dir / "card2.mcd"), 301), pattern(0x22));
}

TEST_F(Memcard, StartUpRemovesTheTemporaryFileOfAKilledSave)
{
    // The name carries a process id. One that no longer runs marks the file as abandoned by its
    // writer.
    const fs::path leftover = dir / ("card1.mcd.tmp." + std::to_string(test_support::dead_pid()) + ".0");
    write_file(leftover, Bytes(4096, 0x11).data(), 4096);
    memcard_init_slots(dir.path().c_str(), nullptr);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"card1.mcd", "card2.mcd"}));
    EXPECT_EQ(memcard_is_present(0), 1);
}

TEST_F(Memcard, ALinkedCardIsWrittenWhereTheLinkPoints)
{
    TempDir elsewhere;
    fs::path real = elsewhere / "synced-card.mcd";
    Bytes image = formatted_image();
    write_file(real, image.data(), image.size());
    fs::create_symlink(real, card1());
    memcard_init_slots(dir.path().c_str(), nullptr);
    ASSERT_EQ(memcard_is_present(0), 1);
    EXPECT_EQ(guest_write(0, 7, pattern(5)), 0x47);
    rig::run_for(MEMCARD_FLUSH_IDLE_CYCLES);
    // Replacing the link by name would leave a regular file here and the real card unchanged, so
    // the save has to resolve the link first.
    EXPECT_TRUE(fs::is_symlink(card1()));
    EXPECT_EQ(sector_of(read_file(real), 7), pattern(5));
}

TEST_F(Memcard, SummaryOfACardFile)
{
    Bytes image = formatted_image();
    // The first byte of directory frames 1 and 2: 0x51 is the first block of a save, 0x52 a middle
    // one, and both count as used. The frame checksums are left stale, which does not stop the
    // count. used[0] belongs to frame 1.
    image[1 * 128] = 0x51;
    image[2 * 128] = 0x52;
    write_file(card1(), image.data(), image.size());
    MemcardSummary s;
    ASSERT_EQ(memcard_summary_path(card1().c_str(), &s), 0);
    EXPECT_EQ(s.present, 1);
    EXPECT_EQ(s.formatted, 1);
    EXPECT_EQ(s.used_blocks, 2);
    // An image has 16 blocks of 8 KB, and the first holds the directory.
    EXPECT_EQ(s.total_blocks, 15);
    EXPECT_EQ(s.used[0], 1);
    EXPECT_EQ(s.used[1], 1);
    EXPECT_EQ(s.used[2], 0);
    EXPECT_EQ(s.bytes_read, 131072u);
    EXPECT_GT(s.modified_time, 0);

    // One byte short: the file is present but not counted as formatted, and bytes_read gives its
    // real length.
    write_file(card1(), image.data(), 131071);
    ASSERT_EQ(memcard_summary_path(card1().c_str(), &s), 0);
    EXPECT_EQ(s.present, 1);
    EXPECT_EQ(s.formatted, 0);
    EXPECT_EQ(s.used_blocks, 0);
    EXPECT_EQ(s.bytes_read, 131071u);

    // A missing file or an empty path is an answer, not an error: the call returns 0. The -1 below
    // is for a null result pointer.
    ASSERT_EQ(memcard_summary_path((dir / "missing.mcd").c_str(), &s), 0);
    EXPECT_EQ(s.present, 0);
    EXPECT_EQ(s.total_blocks, 15);
    EXPECT_EQ(memcard_summary_path("", &s), 0);
    EXPECT_EQ(memcard_summary_path(card1().c_str(), nullptr), -1);
}

TEST_F(Memcard, ExportImportAndFormatFile)
{
    memcard_init_slots(dir.path().c_str(), nullptr);
    Bytes image(MEMCARD_BYTES);
    ASSERT_EQ(memcard_export_raw(0, image.data()), 0);
    EXPECT_EQ(image, formatted_image());
    EXPECT_EQ(memcard_export_raw(2, image.data()), -1);
    EXPECT_EQ(memcard_export_raw(0, nullptr), -1);

    image[0x2000] = 0x12;
    // The file is compared without a flush in between, so an import has to save before it returns.
    ASSERT_EQ(memcard_import_raw(1, image.data()), 0);
    EXPECT_EQ(read_file(dir / "card2.mcd"), image);
    EXPECT_EQ(memcard_import_raw(2, image.data()), -1);
    EXPECT_EQ(memcard_import_raw(0, nullptr), -1);

    // A failed import write is a failure for the caller, and the card keeps the image.
    fs::permissions(dir / "card2.mcd", fs::perms::owner_read);
    image[0x2001] = 0x34;
    testing::internal::CaptureStderr();
    EXPECT_EQ(memcard_import_raw(1, image.data()), -1);
    testing::internal::GetCapturedStderr();
    Bytes kept(MEMCARD_BYTES);
    memcard_export_raw(1, kept.data());
    EXPECT_EQ(kept, image);

    fs::path fresh = dir / "new.mcd";
    EXPECT_EQ(memcard_format_file(fresh.c_str()), 0);
    EXPECT_EQ(read_file(fresh), formatted_image());
    EXPECT_EQ(memcard_format_file(""), -1);
    EXPECT_EQ(memcard_format_file(nullptr), -1);

    uint8_t buf[200];
    // Reads are cut at the image's end: 131072 - 131000 leaves 72 of the 200 bytes asked for.
    // Starting at the end gives 0.
    EXPECT_EQ(memcard_debug_read_buffer(0, 131000, 200, buf), 72u);
    EXPECT_EQ(memcard_debug_read_buffer(0, 131072, 1, buf), 0u);
    EXPECT_EQ(memcard_debug_read_buffer(0, 0, 0, buf), 0u);
    EXPECT_EQ(memcard_debug_read_buffer(3, 0, 1, buf), 0u);
    char path[512];
    uint8_t first[2];
    EXPECT_EQ(memcard_debug_info(0, path, sizeof(path), first, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(path), card1().string());
    EXPECT_EQ(first[0], 'M');
    EXPECT_EQ(memcard_debug_info(2, nullptr, 0, nullptr, nullptr, nullptr), -1);
}

TEST_F(Memcard, RebindMovesCardsButNeverOverAnotherCard)
{
    memcard_init_slots(dir.path().c_str(), nullptr);
    Bytes data = pattern(3);
    // Not flushed, so the re-bind has to carry the sector from memory to the new folder.
    memcard_write_sector(0, 9, data.data());
    TempDir target;
    Bytes other = formatted_image();
    other[0x2000] = 0x99;
    write_file(target / "card2.mcd", other.data(), other.size());

    testing::internal::CaptureStderr();
    // The cards move independently: card 1 reaches the target while card 2 stays where it was, and
    // one refusal is enough for -1.
    EXPECT_EQ(memcard_rebind_dir(target.path().c_str()), -1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("already exists"), std::string::npos) << err;
    EXPECT_EQ(sector_of(read_file(target / "card1.mcd"), 9), data);
    EXPECT_EQ(read_file(target / "card2.mcd"), other) << "the card already there is kept";
    char path[512];
    memcard_debug_info(1, path, sizeof(path), nullptr, nullptr, nullptr);
    EXPECT_EQ(std::string(path), (dir / "card2.mcd").string());
    EXPECT_EQ(memcard_rebind_dir(""), -1);

    // Reload picks up what is in the bound files now.
    write_file(target / "card1.mcd", other.data(), other.size());
    EXPECT_EQ(memcard_reload_bound(), 0);
    Bytes out(128);
    // Sector 64 starts at 64 * 128 = 0x2000, where the other image has its mark.
    memcard_read_sector(0, 64, out.data());
    EXPECT_EQ(out[0], 0x99);
    // 1000 bytes are no card image, so the reload drops the card and must not pad or reformat the
    // file.
    write_file(target / "card1.mcd", other.data(), 1000);
    memcard_reload_bound();
    EXPECT_EQ(memcard_is_present(0), 0);
    EXPECT_EQ(read_file(target / "card1.mcd").size(), 1000u);

    std::string p1 = (dir / "x.mcd").string();
    EXPECT_EQ(memcard_rebind_paths(p1.c_str(), ""), 0);
    memcard_debug_info(0, path, sizeof(path), nullptr, nullptr, nullptr);
    EXPECT_EQ(std::string(path), p1);
    EXPECT_FALSE(fs::exists(p1)) << "re-binding paths touches no file";
}

// Binding a card to a path where something already is would have the card's next write
// replace it whole: refused, as the directory re-bind refuses it.
TEST_F(Memcard, RebindingAPathNeverTakesOverAnotherFile)
{
    memcard_init_slots(dir.path().c_str(), nullptr);
    TempDir other;
    Bytes friends = formatted_image();
    friends[0x2000] = 0x99;
    write_file(other / "friend.mcd", friends.data(), friends.size());
    // An empty file counts as taken, as do the folder and the dangling link, even though no card
    // data would be lost there.
    write_file(other / "empty.mcd", "", 0);
    fs::create_directory(other / "folder.mcd");
    fs::create_symlink(other / "nowhere.mcd", other / "dangling.mcd");
    // Left waiting through all four refusals; it must still reach card1.mcd at the flush.
    ASSERT_EQ(guest_write(0, 9, pattern(3)), 0x47);

    for (const char* name : {"friend.mcd", "empty.mcd", "folder.mcd", "dangling.mcd"}) {
        SCOPED_TRACE(name);
        const std::string taken = (other / name).string();
        testing::internal::CaptureStderr();
        EXPECT_EQ(memcard_rebind_paths(taken.c_str(), nullptr), -1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("durezavor: memory card 1: " + taken + " already exists; the card stays at " +
                           card1().string()),
                  std::string::npos)
            << err;
        char path[512];
        memcard_debug_info(0, path, sizeof(path), nullptr, nullptr, nullptr);
        EXPECT_EQ(std::string(path), card1().string());
    }
    ASSERT_EQ(guest_write(0, 10, pattern(4)), 0x47);
    EXPECT_EQ(memcard_flush_all(), 0);
    EXPECT_EQ(read_file(other / "friend.mcd"), friends);
    EXPECT_EQ(fs::file_size(other / "empty.mcd"), 0u);
    EXPECT_FALSE(fs::exists(other / "nowhere.mcd"));
    EXPECT_EQ(sector_of(read_file(card1()), 9), pattern(3));
    EXPECT_EQ(sector_of(read_file(card1()), 10), pattern(4));

    // The card's own file under another spelling is no other file.
    const std::string spelled = (dir.path() / "." / "card1.mcd").string();
    // The strings differ but name the same file, so comparing the text alone would refuse this
    // wrongly.
    EXPECT_EQ(memcard_rebind_paths(spelled.c_str(), nullptr), 0);

    // A free place: a save still waiting goes to the file it was made on, and the card's
    // next save creates the new file.
    ASSERT_EQ(guest_write(0, 11, pattern(5)), 0x47);
    const fs::path moved = other / "moved.mcd";
    EXPECT_EQ(memcard_rebind_paths(moved.c_str(), nullptr), 0);
    // The re-bind itself writes the waiting sector to the old file, as no flush is called before
    // this check.
    EXPECT_EQ(sector_of(read_file(card1()), 11), pattern(5));
    EXPECT_FALSE(fs::exists(moved));
    ASSERT_EQ(guest_write(0, 12, pattern(6)), 0x47);
    EXPECT_EQ(memcard_flush_all(), 0);
    const Bytes image = read_file(moved);
    // The first save at the new place writes the whole card, not just sector 12. Sectors 9 to 12
    // were written with seeds 3 to 6, hence s - 6.
    for (int s = 9; s <= 12; ++s)
        EXPECT_EQ(sector_of(image, s), pattern(uint8_t(s - 6))) << "sector " << s;
}

} // namespace
