// The CD-ROM and DMA commands over a real loopback socket, after the drive read a sector
// of an xorriso-made ISO into RAM through DMA channel 3, driven through the bus the way
// the BIOS does it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <initializer_list>
#include <regex>
#include <string>
#include <thread>

#include "runtime/machine/dma.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_diag.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/runtime/diag/debug_client.h"
#include "tests/runtime/cdrom/cdrom_fixture.h"
#include "tests/support/test_support.h"

namespace {

// rd and wr add a port number from 0 to 3 to this base. What a port means depends on the index
// last written to port 0, so the helpers below select an index first.
constexpr u32 kPorts = 0x1F801800;
constexpr u32 kIStat = 0x1F801070;
constexpr u32 kIMask = 0x1F801074;
constexpr u32 kCh3Madr = 0x1F8010B0;
constexpr u32 kCh3Bcr = 0x1F8010B4;
constexpr u32 kCh3Chcr = 0x1F8010B8;
constexpr u32 kDpcr = 0x1F8010F0;
// Serves both as the DMA target address and as an offset into memory_get_ram_ptr(), so it must
// stay a physical address without segment bits.
constexpr u32 kBuffer = 0x00100000;
constexpr int kLba = 16;  // the primary volume descriptor: 01 "CD001" 01
// SetUp stores this in s_frame_count before the drive works, so the records carry frame 7. That is
// why the filters frame_lo 8 and frame_hi 6 must both come back empty.
constexpr u32 kFrame = 7;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

int count_of(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A read goes over the emulated bus with its side effects: reading port 1 takes a byte out of the
// response queue, and a read is also recorded in the register trace.
u8 rd(int port)
{
    return u8(psx_read_byte(kPorts + u32(port)));
}
void wr(int port, u8 value)
{
    psx_write_byte(kPorts + u32(port), value);
}
// Advances in steps of at most kServiceHorizonCap cycles and then brings the devices up to the
// reached time, so a register read that follows sees their current state.
void run(u64 cycles)
{
    while (cycles > 0) {
        // The minimum is taken in 64 bits before narrowing; casting a large cycle count first
        // would lose its upper half.
        const u32 step = u32(std::min<u64>(cycles, kServiceHorizonCap));
        psx_advance_cycles(step);
        cycles -= step;
    }
    psx_devices_mmio_sync();
}
// Waits for the drive's line, then reads and acknowledges its flag like an interrupt
// handler; 0 on time-out.
u8 await_irq(u64 limit = 40000000)
{
    // Bit 2 of I_STAT is the CD-ROM's line. Time passes only through run, 128 cycles a turn, so
    // the default limit of 40000000 is a little over one second of console time, not of host time.
    for (u64 waited = 0; !(psx_read_word(kIStat) & 4u); waited += 128) {
        if (waited >= limit)
            return 0;
        run(128);
    }
    // With index 1, port 3 reads as the interrupt flag; its low three bits hold the interrupt
    // number that callers compare with the CD_INT_ constants.
    wr(0, 1);
    const u8 flag = rd(3) & 7;
    while (rd(0) & CD_PORT_RESPONSE_READY)
        rd(1);
    wr(0, 1);
    wr(3, 0x1F | CD_ACK_CLEAR_PARAMS);
    // Writing a 0 bit to I_STAT clears it and a 1 bit leaves it alone, so ~4 drops only the
    // CD-ROM's line. Left set, it would make the next await_irq return at once without a new
    // interrupt.
    psx_write_word(kIStat, ~4u);
    return flag;
}
// Returns the command's first interrupt only. A command that answers twice, such as Pause, needs a
// further await_irq for its completion. Parameters have to be queued before the command byte is
// written, because that write uses them.
u8 command(u8 cmd, std::initializer_list<u8> params = {})
{
    wr(0, 0);
    for (u8 p : params)
        wr(2, p);
    wr(1, cmd);
    return await_irq();
}
// Holds for 0 to 99: 16 gives (1 << 4) | 6 = 0x16.
u8 bcd(int v)
{
    return u8(((v / 10) << 4) | (v % 10));
}

class DebugCdrom : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        // The server runs from before the drive's work, as a program's does from its start:
        // the records only it reads are taken while it runs.
        DebugServerConfig config;
        // Port 0 lets the system pick a free one, so runs side by side do not collide; the status
        // call below fetches the number chosen.
        config.port = 0;
        config.run_dir = dir_.path().string();
        ASSERT_EQ(debug_server_start(config), 0);
        debug_server_get_status(nullptr, &port_, nullptr);
        debug_server_set_cpu(ctx);
        // Has to be set before read_sector, since the records take the frame number at the time of
        // the event.
        s_frame_count = kFrame;
        cdrom_init(cdrom_test::cdrom_images().iso.string().c_str());
        psx_write_word(kIMask, psx_read_word(kIMask) | 4u);
        // Start-up may leave records of its own. Clearing after cdrom_init and just before the
        // read lets the tests expect exact totals and sequence numbers from 0.
        cdrom_debug_clear_command_history();
        cdrom_debug_clear_sector_history();
        dma_debug_clear_trace();
        dma_debug_clear_cdrom_history();
        read_sector();
        pumping_ = true;
        // ask blocks the test thread until the server closes the connection, so polling needs a
        // thread of its own. It starts only after read_sector, which keeps the set-up's drive work
        // on one thread.
        pump_ = std::thread([this] {
            while (pumping_) {
                g_machine_hooks.debug_server_poll();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    void TearDown() override
    {
        // The pump must be stopped and joined before the server shuts down, otherwise a poll could
        // run in the middle of the shutdown.
        pumping_ = false;
        pump_.join();
        debug_server_shutdown();
        debug_server_set_cpu(nullptr);
        s_frame_count = 0;
        // The rate outlives the fixture, and the timing test raises it to 4096; later tests expect
        // 32 again.
        cdrom_set_instant_rate(32);
    }
    // Setloc, ReadN, the first sector by DMA into kBuffer, Pause.
    void read_sector()
    {
        // Disc addresses start two seconds, or 150 sectors, before LBA 0. LBA 16 becomes 166:
        // minute 166 / 4500 = 0, second 166 / 75 % 60 = 2, sector 166 % 75 = 16, sent as BCD 00 02
        // 16.
        const int a = kLba + 150;
        ASSERT_EQ(command(CD_CMD_SETLOC, {bcd(a / 4500), bcd(a / 75 % 60), bcd(a % 75)}), CD_INT_ACKNOWLEDGE);
        ASSERT_EQ(command(CD_CMD_READN), CD_INT_ACKNOWLEDGE);
        // ReadN answers twice: the acknowledgement taken above, then a data-ready interrupt once a
        // sector has arrived. The data may be requested only after the second.
        ASSERT_EQ(await_irq(), CD_INT_DATA_READY);
        // await_irq leaves index 1 selected. Port 3 is the request register only under index 0.
        wr(0, 0);
        wr(3, CD_REQUEST_WANT_DATA);
        // 8 << 12 is bit 15, the master enable of channel 3; the OR keeps the other channels'
        // settings.
        psx_write_word(kDpcr, psx_read_word(kDpcr) | (8u << 12));
        psx_write_word(kCh3Madr, kBuffer);
        psx_write_word(kCh3Bcr, 0x00010200);  // 512 words: the 2048-byte sector
        psx_write_word(kCh3Chcr, 0x11000000);  // to RAM, start and trigger
        // Bit 24 of CHCR stays set while the transfer runs. The loop gives up after 1000 * 64 =
        // 64000 cycles, and the assertion below then reports the unfinished transfer.
        for (int i = 0; i < 1000 && (psx_read_word(kCh3Chcr) & 0x01000000); ++i)
            run(64);
        ASSERT_FALSE(psx_read_word(kCh3Chcr) & 0x01000000);
        ASSERT_EQ(command(CD_CMD_PAUSE), CD_INT_ACKNOWLEDGE);
        ASSERT_EQ(await_irq(), CD_INT_COMPLETE);
    }
    // Opens a new connection for each call. The default id of 1 is what the expected replies start
    // with.
    std::string ask(const std::string& cmd, const std::string& fields = "", int id = 1)
    {
        return debug_client::exchange(port_, debug_client::request(cmd, id, debug_server_token(), fields));
    }
    test_support::TempDir dir_;
    int port_ = 0;
    std::atomic<bool> pumping_{false};
    std::thread pump_;
};

TEST_F(DebugCdrom, TheReadSectorInRamAndTheDriveState)
{
    // Byte 0 of the descriptor is its type, 01; the identifier occupies bytes 1 to 5.
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(memory_get_ram_ptr() + kBuffer + 1), 5), "CD001");
    const std::string state = ask("cdrom_state");
    EXPECT_TRUE(std::regex_search(state, std::regex(R"(^\{"id":1,"ok":true,"seq":\d+,"has_disc":1,"index":\d+,"stat":"0x[0-9A-F]{2}",)")))
        << state;
    EXPECT_TRUE(contains(state, "\"last_sector\":{\"lba\":16,\"size\":2048,\"frame\":7,\"mode\":\"0x00\",\"have_raw\":0},"))
        << state;
    // The read position equals the sector size because DMA took all 512 words.
    EXPECT_TRUE(contains(state, "\"sector_read_pos\":2048,\"sector_size\":2048,")) << state;
    EXPECT_TRUE(std::regex_search(state, std::regex(R"("i_stat":"0x[0-9A-F]{8}"\}\n$)"))) << state;

    // The whole sector was read by DMA: the buffer holds no unread bytes.
    EXPECT_EQ(ask("cdrom_sector_dump", ",\"len\":8"),
              "{\"id\":1,\"ok\":true,\"current\":{\"available\":0,\"read_pos\":2048,\"size\":2048},"
              "\"last\":{\"lba\":16,\"size\":2048,\"frame\":7,\"mode\":\"0x00\",\"have_raw\":0},"
              "\"offset\":0,\"len\":8,\"hex\":\"0143443030310100\"}\n");
    // An offset past the end is echoed unchanged and yields no bytes, while a negative offset
    // becomes 0 and a length of 0 becomes 1, which leaves just the first byte, 01.
    const std::string beyond = ask("cdrom_sector_dump", ",\"offset\":5000,\"len\":9999");
    EXPECT_TRUE(contains(beyond, "\"offset\":5000,\"len\":0,\"hex\":\"\"}\n")) << beyond;
    const std::string negative = ask("cdrom_sector_dump", ",\"offset\":-3,\"len\":0");
    EXPECT_TRUE(contains(negative, "\"offset\":0,\"len\":1,\"hex\":\"01\"}\n")) << negative;
}

TEST_F(DebugCdrom, CommandAndSectorHistories)
{
    // Newest first: Pause, ReadN, Setloc with its three BCD parameters.
    const std::string history = ask("cdrom_command_history", ",\"count\":3");
    // The total is exactly 3 because SetUp cleared the history after cdrom_init: Setloc is 0,
    // ReadN 1 and Pause 2.
    EXPECT_TRUE(std::regex_search(history, std::regex(R"(^\{"id":1,"ok":true,"total":3,"oldest":0,"entries":\[\{"seq":2,"cycle":\d+,"frame":7,"kind":"exec","cmd":"0x09","param_count":0,"params":\[\],)")))
        << history;
    EXPECT_TRUE(contains(history, "{\"seq\":1,")) << history;
    EXPECT_TRUE(contains(history, "\"cmd\":\"0x02\",\"param_count\":3,\"params\":[\"0x00\",\"0x02\",\"0x16\"],"))
        << history;
    EXPECT_TRUE(contains(history, "],\"emitted\":3}\n")) << history;
    EXPECT_TRUE(contains(ask("cdrom_command_history", ",\"frame_lo\":8"), "\"entries\":[],\"emitted\":0}"));
    // A count below 1 is raised to 1, so the newest entry still comes back.
    EXPECT_TRUE(contains(ask("cdrom_command_history", ",\"count\":0"), "\"emitted\":1}"));

    const std::string sectors = ask("cdrom_sector_history", ",\"lba\":16");
    EXPECT_TRUE(std::regex_search(sectors, std::regex(R"("entries":\[\{"seq":\d+,"lba":16,"size":2048,"frame":7,"mode":"0x00","have_raw":0,)")))
        << sectors;
    EXPECT_TRUE(contains(sectors, "\"data_delivered\":1,")) << sectors;
    EXPECT_TRUE(contains(sectors, "\"bytes_len\":128,\"hex\":\"01434430303101")) << sectors;
    // Quoted, the LBA is hexadecimal text: "16" is LBA 22, which was never read.
    EXPECT_TRUE(contains(ask("cdrom_sector_history", ",\"lba\":\"16\""), "\"entries\":[],\"emitted\":0}"));
    EXPECT_TRUE(contains(ask("cdrom_sector_history", ",\"lba\":\"0x10\""), "\"lba\":16,"));

    EXPECT_EQ(ask("cdrom_command_history_clear"), "{\"id\":1,\"ok\":true}\n");
    EXPECT_EQ(ask("cdrom_command_history"), "{\"id\":1,\"ok\":true,\"total\":0,\"oldest\":0,\"entries\":[],\"emitted\":0}\n");
    EXPECT_EQ(ask("cdrom_sector_history_clear"), "{\"id\":1,\"ok\":true}\n");
    EXPECT_EQ(ask("cdrom_sector_history"), "{\"id\":1,\"ok\":true,\"total\":0,\"oldest\":0,\"entries\":[],\"emitted\":0}\n");
}

TEST_F(DebugCdrom, RegisterTraceWindowAndClear)
{
    const std::string one = ask("cdrom_trace_dump", ",\"count\":0");
    EXPECT_EQ(count_of(one, "{\"seq\":"), 1) << one;
    EXPECT_TRUE(contains(one, "],\"emitted\":1}\n")) << one;
    // Taken after the reply, so the check also requires that answering a request adds no register
    // record. Numbering starts at 0, hence total - 1 for the newest.
    const u64 total = cdrom_debug_get_trace(nullptr);
    EXPECT_TRUE(contains(one, "{\"seq\":" + std::to_string(total - 1) + ",")) << "the newest record";

    // The command write to port 1: a register write of one byte at recording frame 7.
    const std::string all = ask("cdrom_trace_dump", ",\"count\":65536");
    EXPECT_TRUE(std::regex_search(all, std::regex(R"("kind":"write","addr":"0x1F801801","val":"0x00000006","w":1,"func":"0x[0-9A-F]{8}","pc":"0x[0-9A-F]{8}","frame":7,)")))
        << "ReadN written";
    EXPECT_TRUE(contains(all, "\"kind\":\"cmd\",\"addr\":\"0x00000000\",")) << "the command event";
    EXPECT_TRUE(contains(all, "\"kind\":\"sector\",")) << "the sector event";
    EXPECT_TRUE(contains(ask("cdrom_trace_dump", ",\"frame_hi\":6"), "\"entries\":[],\"emitted\":0}"));

    EXPECT_EQ(ask("cdrom_trace_clear"), "{\"id\":1,\"ok\":true}\n");
    EXPECT_EQ(ask("cdrom_trace_dump"), "{\"id\":1,\"ok\":true,\"total\":0,\"oldest\":0,\"entries\":[],\"emitted\":0}\n");
    rd(0);  // a later record gets sequence 0 again
    EXPECT_TRUE(contains(ask("cdrom_trace_dump"), "\"total\":1,\"oldest\":0,\"entries\":[{\"seq\":0,\"kind\":\"read\","));
}

TEST_F(DebugCdrom, TimingBurstsRateAndOverwrites)
{
    // Only the value 1 resets. The counters are cleared before that reply is built, so it already
    // shows zero data sectors.
    const std::string timing = ask("cdrom_timing", ",\"reset\":2");
    EXPECT_TRUE(std::regex_search(timing, std::regex(R"(^\{"id":1,"ok":true,"stream_starts":\d+,.*"data_sectors":[1-9]\d*,.*"latency_upper_cycles":\d+\}\n\n$)")))
        << "reset 2 does not reset: " << timing;
    EXPECT_TRUE(contains(ask("cdrom_timing", ",\"reset\":1"), "\"data_sectors\":0,"));

    // The per-sector records survive the counter reset made just above.
    const std::string records = ask("cdrom_timing_dump", ",\"lba_lo\":16,\"lba_hi\":16");
    EXPECT_TRUE(std::regex_search(records, std::regex(R"(^\{"id":1,"ok":true,"total":\d+,"entries":\[\n\{"seq":\d+,"lba":16,"frame":7,"due":\d+,"buffer":\d+,"irq_arm":\d+,"intc":\d+,"data":1,"dma":[01],"pended":0,"lost":0,"irq_armed":1,"intc_seen":1\}\n)")))
        << records;
    EXPECT_TRUE(contains(records, "\n]}\n\n")) << records;
    EXPECT_TRUE(contains(ask("cdrom_timing_dump", ",\"lba_lo\":17"), "\"entries\":[\n]}\n\n"));

    // Has to be asked before the rate changes below, as the reply contains the current limit of
    // 32. One frame is reported because s_frame_count stands at 7 during the whole read.
    const std::string bursts = ask("cdrom_bursts", ",\"count\":1");
    EXPECT_TRUE(std::regex_search(bursts, std::regex(R"(^\{"id":1,"ok":true,"total":[1-9]\d*,"instant_max_per_frame":32,"bursts":\[\n\{"start_frame":7,"end_frame":7,"frames":1,"ms":\d+,"sectors":[1-9]\d*,"rate":\d+,"divisor":\d+\}\n\]\}\n\n$)")))
        << bursts;

    EXPECT_EQ(ask("cdrom_instant_rate"), "{\"id\":1,\"ok\":true,\"instant_max_per_frame\":32}\n\n");
    // Values above 4096 are cut to 4096; a negative one is ignored and the previous rate stays.
    // These replies end with an empty line, which the exact comparison includes.
    EXPECT_EQ(ask("cdrom_instant_rate", ",\"n\":5000"), "{\"id\":1,\"ok\":true,\"instant_max_per_frame\":4096}\n\n");
    EXPECT_EQ(ask("cdrom_instant_rate", ",\"n\":-4"), "{\"id\":1,\"ok\":true,\"instant_max_per_frame\":4096}\n\n");
    EXPECT_EQ(cdrom_get_instant_rate(), 4096);

    // All zero: no interrupt replaced one still waiting, since await_irq acknowledges each flag it
    // finds.
    EXPECT_EQ(ask("cd_overwrite"), "{\"id\":1,\"ok\":true,\"overwrites\":0,\"first\":{\"prev_int\":0,\"new_int\":0,"
                                   "\"frame\":0},\"last\":{\"prev_int\":0,\"new_int\":0,\"frame\":0}}\n\n");
}

TEST_F(DebugCdrom, DmaStateTraceAndTransfers)
{
    const std::string state = ask("dma_state");
    EXPECT_TRUE(std::regex_search(state, std::regex(R"(^\{"id":1,"ok":true,"dpcr":"0x[0-9A-F]{8}","dicr":"0x[0-9A-F]{8}","channels":\[\{"ch":0,)")))
        << state;
    EXPECT_EQ(count_of(state, "{\"ch\":"), 7);
    // The channel leaves MADR behind the last word: 0x00100000 + 0x800.
    EXPECT_TRUE(contains(state, "{\"ch\":3,\"madr\":\"0x00100800\",\"bcr\":")) << "MADR after 2048 bytes: " << state;

    const std::string trace = ask("dma_trace_dump");
    EXPECT_TRUE(std::regex_search(trace, std::regex(R"("kind":"start","ch":3,"words":512,"madr":"0x00100000",)"))) << trace;
    EXPECT_TRUE(contains(trace, "\"kind\":\"complete\",\"ch\":3,")) << trace;
    EXPECT_TRUE(contains(ask("dma_trace_dump", ",\"count\":-1"), "\"emitted\":1}"));
    EXPECT_EQ(ask("dma_trace_clear"), "{\"id\":1,\"ok\":true}\n");
    EXPECT_EQ(ask("dma_trace_dump"), "{\"id\":1,\"ok\":true,\"total\":0,\"oldest\":0,\"entries\":[],\"emitted\":0}\n");

    // The transfer's words are the sector's own: 01 43 44 30 read little-endian.
    const std::string history = ask("dma_cdrom_history");
    EXPECT_TRUE(std::regex_search(history, std::regex(R"("entries":\[\{"seq":0,"frame_start":7,"frame_end":7,"start_addr":"0x00100000","final_addr":"0x00100800","requested_words":512,"moved_words":512,)")))
        << history;
    EXPECT_TRUE(contains(history, "\"lba\":16,\"sector_size\":2048,\"sector_read_pos_start\":0,"
                                  "\"sector_read_pos_end\":2048,\"mode\":\"0x00\",\"sector_available_start\":1,"
                                  "\"sector_available_end\":0,\"completed\":1,\"first_words\":[\"0x30444301\","))
        << history;
    EXPECT_TRUE(std::regex_search(history, std::regex(R"("last_words":\[("0x[0-9A-F]{8}",){15}"0x[0-9A-F]{8}"\]\}\],"emitted":1\}\n$)")))
        << history;
    // The last word starts at 2048 - 4 = 2044. RAM is little-endian, so the bytes are printed from
    // the highest down; the text needs 13 characters and a terminator.
    const u8* ram = memory_get_ram_ptr() + kBuffer + 2044;
    char last[16];
    std::snprintf(last, sizeof last, "\"0x%02X%02X%02X%02X\"]", ram[3], ram[2], ram[1], ram[0]);
    EXPECT_TRUE(contains(history, last)) << "the newest word closes last_words";
    EXPECT_TRUE(contains(ask("dma_cdrom_history", ",\"frame_lo\":8"), "\"entries\":[],\"emitted\":0}"));
}

TEST_F(DebugCdrom, NewestTransfersAndTheReadLog)
{
    read_sector();  // the same sector again: two transfers, two log records
    // Without newest the selection starts at the oldest record, so count 1 gives sequence 0; with
    // it, sequence 1.
    const std::string oldest = ask("dma_cdrom_history", ",\"count\":1");
    EXPECT_TRUE(contains(oldest, "\"entries\":[{\"seq\":0,")) << oldest;
    const std::string newest = ask("dma_cdrom_history", ",\"count\":1,\"newest\":1");
    EXPECT_TRUE(contains(newest, "\"entries\":[{\"seq\":1,")) << newest;
    EXPECT_TRUE(contains(newest, "\"emitted\":1}")) << newest;

    // SetUp does not clear this log, so its total is read back instead of being assumed to be 2.
    const u32 total = cd_dma_log_get_total();
    ASSERT_GE(total, 2u);
    const std::string log = ask("cd_read_log", ",\"tail\":2");
    EXPECT_EQ(log, "{\"id\":1,\"ok\":true,\"total\":" + std::to_string(total) +
                       ",\"count\":2,\"entries\":[\n{\"lba\":16,\"dest\":\"0x00100000\",\"size\":2048}\n,"
                       "{\"lba\":16,\"dest\":\"0x00100000\",\"size\":2048}\n]}\n\n");
    // With max_entries 0 the count still tells how many records match, but none is listed.
    EXPECT_EQ(ask("cd_read_log", ",\"max_entries\":0"),
              "{\"id\":1,\"ok\":true,\"total\":" + std::to_string(total) + ",\"count\":" + std::to_string(total) +
                  ",\"entries\":[\n]}\n\n");
    EXPECT_TRUE(contains(ask("cd_read_log", ",\"lba_lo\":17"), "\"entries\":[\n]}\n\n"));
}

} // namespace
