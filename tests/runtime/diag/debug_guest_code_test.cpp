// The guest-code commands through a real loopback client, against a machine that first ran
// a guest program in the interpreter (code_target: a loop through a helper, then a word
// that is no instruction) and a native overlay library over guest functions placed in
// dirty RAM (the overlay loader tests' fixture library, installed in a private cache).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "guest/overlay_funcs.h"
#include "runtime/machine/code_pages.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "runtime/diag/trace/diag_hooks.h"
#include "runtime/disc/crc32.h"
#include "runtime/guest_code/autocompile.h"
#include "runtime/guest_code/code_provider.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/exec_probe_hooks.h"
#include "runtime/guest_code/guest_code_services.h"
#include "runtime/guest_code/interp.h"
#include "runtime/guest_code/overlay_abi.h"
#include "runtime/guest_code/overlay_capture.h"
#include "runtime/guest_code/overlay_loader.h"
#include "tests/runtime/diag/served_machine.h"
#include "tests/runtime/guest_code/guest_program.h"

namespace fs = std::filesystem;
using namespace guest_words;

namespace {

constexpr const char* kGame = "SLUS_TEST";
// Used twice: as the gc part of the cache folder name in install_library and as the hash given to
// overlay_loader_init. Both come from this one constant, so the folder on disk and the
// configuration the loader is started with can't drift apart.
constexpr u32 kHash = 0x0000C0DE;
constexpr u64 kGoodPair = 0x1122334455667788ull;
// Size in bytes of the whole fixture code block, from its first function to its end label.
// Dividing by 4 gives the number of instruction words copied into guest RAM.
constexpr u32 kCodeBytes = overlay_funcs_overlay_end - overlay_funcs_mix;
// The mask drops the top three address bits, turning a KSEG0 address into a physical one, for
// example 0x801E0000 into 0x001E0000. Replies and dirty-page calls use this physical form, while
// the guest is dispatched at the unmasked address.
constexpr u32 kRegion = overlay_funcs_mix & 0x1FFFFFFF;

std::string hex(u32 v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// Same digits as hex but without the 0x prefix, as used in cache file names, manifest lines and
// dump file names. The digits are upper case, so comparisons against file names depend on that.
std::string hex8(u32 v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// The attribute lets the compiler check the arguments against the format string. That matters here
// because the expected replies mix %u, %d and %llu, which is also why the 64-bit counters are cast
// to unsigned long long.
std::string fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* format, ...)
{
    // Output longer than 4095 characters is cut off by vsnprintf, so this helper suits single
    // replies, not the large reports, which go through report().
    char text[4096];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    return text;
}

// The fixture library's manifest: every function with its own bytes.
std::string manifest()
{
    const u32 entries[] = {overlay_funcs_mix, overlay_funcs_sum, overlay_funcs_poke, overlay_funcs_twice,
                           overlay_funcs_caller};
    char line[40];
    std::snprintf(line, sizeof line, "P %016llX\n", static_cast<unsigned long long>(kGoodPair));
    std::string text = line;
    // Four records come from five addresses: each function ends where the next begins.
    // overlay_funcs_caller serves only as the end of overlay_funcs_twice and gets no F or R line
    // of its own.
    for (int i = 0; i < 4; ++i) {
        const u32 length = entries[i + 1] - entries[i];
        // The byte offset from the start of the block is divided by 4 to index the word array, so
        // a function 0x20 bytes in starts at word 8. The checksum covers exactly the bytes that
        // before_serving copies to RAM.
        const u32* words = &overlay_funcs[(entries[i] - overlay_funcs_mix) / 4];
        text += "F " + hex8(entries[i]) + " " + hex8(crc32_compute(words, length)) + "\n";
        text += "R " + hex8(entries[i]) + " " + hex8(length) + "\n";
    }
    return text;
}

// The mode is applied with chmod after the file exists, so the result is the exact mode asked for
// and doesn't depend on the process umask.
void write_text(const fs::path& path, const std::string& text, mode_t mode)
{
    test_support::write_file(path, text.data(), text.size());
    ::chmod(path.c_str(), mode);
}

std::string read_text(const fs::path& path)
{
    const std::vector<u8> bytes = test_support::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs one of the loader's dump functions into a zeroed buffer and keeps the text up to the first
// NUL. Because the buffer starts zeroed, a function that writes nothing yields an empty string
// instead of garbage.
template <typename Fn>
std::string report(size_t capacity, Fn fn)
{
    std::vector<char> text(capacity, '\0');
    fn(text.data(), capacity);
    return text.data();
}

// Fixture whose machine already has a history before the first command is sent: one interpreted
// program that was abandoned at a bad word, and one native call into the overlay library. Many
// expected counts in the tests rest on exactly this history.
class DebugGuestCode : public ServedMachine {
protected:
    void before_serving() override
    {
        ::setenv("PSX_OVERLAY_FP_LOG", "1", 1);
        // Loader and capture state is global to the process, so both are cleared before the
        // library is installed and again in TearDown. Otherwise counts such as loads or registered
        // functions would carry over from the previous test.
        overlay_loader_reset();
        overlay_capture_reset();
        install_library();
        // The words must be in RAM before the closing call to overlay_funcs_mix, since both the
        // manifest checksums and any interpreted run refer to these bytes. The range is then
        // marked as executable dirty RAM.
        testbios::put_words(overlay_funcs_mix, overlay_funcs, kCodeBytes / 4);
        dirty_ram_mark_executable_range(kRegion, kCodeBytes);
        ASSERT_EQ(overlay_loader_init(root_.c_str(), kGame, kHash), 1) << overlay_loader_last_msg();

        program_ = load_guest_program("code_target");
        // Sets up what a normal program start would provide: gp from the loaded program, a stack
        // near the top of RAM and a zero return address.
        ctx->gpr[28] = program_.gp;
        ctx->gpr[29] = 0x801FFF00;
        ctx->gpr[31] = 0;
        psx_dispatch(ctx, program_.symbol("main"));
        // Worked out, (3 + 4) << 2 is 28, less 5 is 23. This is the only overlay function run
        // before serving, which explains the single load and the single fingerprint entry the
        // tests expect later.
        ASSERT_EQ(call(overlay_funcs_mix, 3, 4, 5), ((3u + 4u) << 2) - 5u) << "the library ran";
    }
    void TearDown() override
    {
        ServedMachine::TearDown();
        overlay_loader_reset();
        overlay_capture_reset();
        ::unsetenv("PSX_OVERLAY_FP_LOG");
    }

    // Builds the folder chain cache root / game / compiler / platform / tag, then puts three files
    // in the last folder: the library, its .ranges manifest and an empty ABI marker. All of it
    // must be on disk before overlay_loader_init is called.
    void install_library()
    {
        root_ = dir_.path() / "cache";
        ASSERT_EQ(::mkdir(root_.c_str(), 0700), 0);
        char tag[64];
        // The tag joins the codegen version, generator tag, game hash and codegen flags taken from
        // the runtime's own constants, so the fixture follows when any of them changes.
        std::snprintf(tag, sizeof tag, "cg%u_%08x_gc%08x_f%u", kOverlayCodegenVersion, kOverlayGeneratorTag, kHash,
                      kOverlayCodegenFlags);
        // Symbolic links are resolved first, because the status test compares the loader's
        // reported cache_dir with the canonical path.
        fs::path at = fs::canonical(root_);
        // Folders are made one level at a time, as mkdir can't create missing parents. The
        // explicit cast turns the tag array into the same pointer type as the other list items.
        for (const char* part : {kGame, "gcc", "linux-x64", static_cast<const char*>(tag)}) {
            at /= part;
            ASSERT_EQ(::mkdir(at.c_str(), 0755), 0) << at;
        }
        const fs::path lib = at / (hex8(kRegion) + "_0000ABCD.so");
        fs::copy_file(OVERLAY_FIXTURE_GOOD, lib);
        ::chmod(lib.c_str(), 0755);
        // replace_extension works on a copy of the path, so lib itself keeps its .so name. The
        // manifest ends up beside the library with the same stem.
        write_text(fs::path(lib).replace_extension(".ranges"), manifest(), 0644);
        char marker[32];
        std::snprintf(marker, sizeof marker, ".abi_%08x.ok", kOverlayAbiVersion);
        write_text(at / marker, "", 0644);
    }

    // Runs one guest function as a fresh call: up to three arguments in a0 to a2, the stack
    // pointer put back to the same place, and ra zero. The result is read from v0. Whether it ran
    // natively or interpreted can't be seen from the result, so callers check counters.
    u32 call(u32 pc, u32 a0 = 0, u32 a1 = 0, u32 a2 = 0)
    {
        ctx->gpr[4] = a0;
        ctx->gpr[5] = a1;
        ctx->gpr[6] = a2;
        ctx->gpr[29] = 0x801FFF00;
        ctx->gpr[31] = 0;
        psx_dispatch(ctx, pc);
        return ctx->gpr[2];
    }

    fs::path out_dir() const { return dir_.path() / kDebugOutputDir; }

    fs::path root_;
    GuestProgram program_;
};

// ---- The interpreter's run ----

TEST_F(DebugGuestCode, TheInterpretedRunAndWhereItWasAbandoned)
{
    const u32 main = program_.symbol("main");
    // Statistics are keyed by physical address, hence the mask on main.
    const DirtyPcStats* stats = dirty_ram_pc_stats(main & 0x1FFFFFFF);
    ASSERT_NE(stats, nullptr) << "the interpreter ran main";
    const std::string r = ask("dirty_ram_stats");
    // rfind with position 0 can only match at the very start, so a result of 0 means the reply
    // begins with this text. The same idiom is used for prefixes further down.
    EXPECT_EQ(r.rfind(fmt("{\"id\":1,\"ok\":true,\"blocks_run\":%llu,\"insns_run\":%llu,\"aborts\":%llu,",
                          static_cast<unsigned long long>(g_dirty_ram_blocks_run),
                          static_cast<unsigned long long>(g_dirty_ram_insns_run),
                          static_cast<unsigned long long>(g_dirty_ram_aborts)),
                      0),
              0u)
        << r;
    EXPECT_GT(g_dirty_ram_insns_run, 100u) << "fifty passes through the helper";
    // The reply renames the fields: "hits" carries entries, "insns" carries instructions, and
    // "entries" carries unchained_entries. Mixing up the two entry counts would still give
    // well-formed output, so the full record is compared.
    EXPECT_TRUE(contains(r, fmt("{\"pc\":\"0x%08X\",\"hits\":%llu,\"insns\":%llu,\"entries\":%llu}", stats->pc,
                                static_cast<unsigned long long>(stats->entries),
                                static_cast<unsigned long long>(stats->instructions),
                                static_cast<unsigned long long>(stats->unchained_entries))))
        << r;
    std::string words;
    for (u32 i = 0; i < dirty_ram_get_bitmap_word_count(); ++i)
        words += (i ? "," : "") + std::string("\"") + hex(dirty_ram_get_bitmap_word(i)) + "\"";
    EXPECT_TRUE(contains(r, "\"dirty_bitmap_words\":[" + words + "]")) << r;
    // The bitmap has one bit per 4 KiB page and 32 pages per word. For 0x001E0000, shifting by 17
    // selects word 15, and (addr >> 12) & 31 selects bit 0.
    EXPECT_NE(dirty_ram_get_bitmap_word(kRegion >> 17) & (1u << ((kRegion >> 12) & 31)), 0u)
        << "the overlay's page is dirty";
    EXPECT_TRUE(contains(r, "\"text_modified_bitmap_words\":[\"0x")) << r;
    EXPECT_EQ(r.substr(r.size() - 4), "]}\n\n");

    EXPECT_EQ(ask("dirty_ram_unsupported"),
              fmt("{\"id\":1,\"ok\":true,\"aborts\":%llu,\"midblock\":%llu,\"entry\":\"%s\",\"entry_ra\":\"0x%08X\","
                  "\"entry_sp\":\"0x%08X\",\"entry_insns\":%u,\"last_pc\":\"%s\",\"last_insn\":\"0xFC000000\","
                  "\"reason\":\"primary opcode\"}\n\n",
                  static_cast<unsigned long long>(g_dirty_ram_aborts),
                  static_cast<unsigned long long>(g_dirty_ram_unsupported_midblock), hex(main).c_str(),
                  g_dirty_ram_last_unsupported_entry_ra, g_dirty_ram_last_unsupported_entry_sp, static_cast<u32>(g_dirty_ram_last_unsupported_insns), hex(program_.symbol("bad_word")).c_str()));
    EXPECT_GE(g_dirty_ram_unsupported_midblock, 1u);
    // Bounds are used instead of exact values because the return address and frame size depend on
    // how the guest program was compiled. The return address has to lie between main and bad_word.
    EXPECT_GT(g_dirty_ram_last_unsupported_entry_ra, main) << "the return from the helper, inside main";
    EXPECT_LT(g_dirty_ram_last_unsupported_entry_ra, program_.symbol("bad_word"));
    EXPECT_LT(g_dirty_ram_last_unsupported_entry_sp, 0x801FFF00u) << "main's frame";
    EXPECT_GT(g_dirty_ram_last_unsupported_insns, 100u);
}

// ---- The overlay loader ----

TEST_F(DebugGuestCode, LoaderStatusOfTheLoadedLibrary)
{
    const std::string r = ask("overlay_loader_status");
    const std::string root = fs::canonical(root_).string();
    // Each fragment is looked for separately, so the test doesn't fix the values of fields between
    // them, such as the pending warm-up count.
    for (const std::string& part :
         {std::string("{\"id\":1,\"ok\":true,\"active\":1,\"registered\":") +
              std::to_string(overlay_loader_registered_count()) + ",",
          std::string("\"cache_dir\":\"") + root + "\"", std::string("\"game_id\":\"SLUS_TEST\""),
std::string("\"regions\":1,\"loads\":1,"),
          std::string("\"dispatch_native\":1,"), std::string("\"lazy_manifests\":4,"),
          std::string("\"image_warm_pending\":")})
        EXPECT_TRUE(contains(r, part)) << part << "\n" << r;
    EXPECT_TRUE(contains(r, "\"last_msg\":\"loaded ")) << r;
    // The character class excludes a closing bracket, so the region must be found inside the
    // "checked" array itself and not in some later field. Other regions may stand before or after
    // it.
    EXPECT_TRUE(std::regex_search(r, std::regex("\"checked\":\\[[^\\]]*\"" + hex(kRegion) + "\"[^\\]]*\\]")))
        << "the region the load recovered: " << r;
    EXPECT_EQ(r.back(), '\n');
    EXPECT_LE(r.size(), 4096u);
}

// Every switch is checked twice, by its reply and by the state it leaves in the loader or core, so
// a handler that only echoes its argument would fail.
TEST_F(DebugGuestCode, SwitchesReachTheLoaderAndTheCore)
{
    struct Case {
        const char* cmd;
        const char* fields;
        const char* reply;
        std::function<bool()> effect;
    };
    // The starting values -1 and 99 match no case in the table, so a getter that leaves its
    // outputs untouched can't pass by accident.
    auto suppress = [](int want_on, u32 want_rate) {
        return [=] {
            int on = -1;
            u32 rate = 99;
            overlay_loader_get_irq_suppress(&on, &rate, nullptr);
            return on == want_on && rate == want_rate;
        };
    };
    // The order matters, as rows build on the state left by earlier ones. The rate limit rows
    // expect suppression to be still on, n of 0 or no n at all gives 1, and switching suppression
    // off also brings the rate back to 0. The mode is matched by exact case, and a missing mode is
    // an error that changes nothing.
    const Case cases[] = {
        {"overlay_rescan", "", "{\"id\":1,\"ok\":true}\n\n", [] { return overlay_loader_active() == 1; }},
        {"overlay_irq_suppress_on", "", "{\"id\":1,\"ok\":true,\"irq_suppress\":1}\n\n", suppress(1, 0)},
        {"overlay_irq_ratelimit", ",\"n\":5", "{\"id\":1,\"ok\":true,\"irq_suppress\":1,\"ratelimit\":5}\n\n",
         suppress(1, 5)},
        {"overlay_irq_ratelimit", ",\"n\":0", "{\"id\":1,\"ok\":true,\"irq_suppress\":1,\"ratelimit\":1}\n\n",
         suppress(1, 1)},
        {"overlay_irq_ratelimit", "", "{\"id\":1,\"ok\":true,\"irq_suppress\":1,\"ratelimit\":1}\n\n", suppress(1, 1)},
        {"overlay_irq_suppress_off", "", "{\"id\":1,\"ok\":true,\"irq_suppress\":0,\"was_suppressed\":0}\n\n",
         suppress(0, 0)},
        {"overlay_native_event_granularity", ",\"mode\":\"conservative\"",
         "{\"id\":1,\"ok\":true,\"event_granularity\":\"conservative\"}\n\n",
         [] { return g_event_step_conservative == 1; }},
        {"overlay_native_event_granularity", ",\"mode\":\"Conservative\"",
         "{\"id\":1,\"ok\":true,\"event_granularity\":\"normal\"}\n\n", [] { return g_event_step_conservative == 0; }},
        {"overlay_native_event_granularity", "", "{\"id\":1,\"ok\":false,\"error\":\"missing mode (conservative|normal)\"}\n",
         [] { return g_event_step_conservative == 0; }},
        {"overlay_native_off", "", "{\"id\":1,\"ok\":true,\"native_exec\":0}\n\n",
         [] { return overlay_loader_get_native_exec() == 0; }},
        {"overlay_native_on", "", "{\"id\":1,\"ok\":true,\"native_exec\":1}\n\n",
         [] { return overlay_loader_get_native_exec() == 1; }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ask(c.cmd, c.fields), c.reply) << c.cmd << c.fields;
        EXPECT_TRUE(c.effect()) << c.cmd << c.fields;
    }
    // The setting is a process-wide global, so it is left at normal for whatever runs next.
    psx_set_event_step_conservative(0);

    // Shadow comparison on: the next native run is compared with the interpreter.
    auto comparisons = [] {
        u64 n = 0;
        overlay_loader_get_shadow_summary(&n, nullptr, nullptr);
        return n;
    };
    EXPECT_EQ(ask("overlay_diff_on"), "{\"id\":1,\"ok\":true,\"diff_mode\":1}\n\n");
    // The count is read after the switch and before the call, so only this call can raise it. The
    // result, (2 + 2) << 2 less 2, is 14 with or without the comparison.
    const u64 before = comparisons();
    EXPECT_EQ(call(overlay_funcs_mix, 2, 2, 2), 14u);
    EXPECT_GT(comparisons(), before);
    EXPECT_EQ(ask("overlay_diff_off"), "{\"id\":1,\"ok\":true,\"diff_mode\":0}\n\n");
    const u64 after = comparisons();
    call(overlay_funcs_mix, 2, 2, 2);
    EXPECT_EQ(comparisons(), after);

    // Native execution off: the library's function is interpreted instead.
    ask("overlay_native_off");
    // The value 7 would be the same natively, so the proof that the interpreter ran is the growth
    // of its instruction counter.
    const u64 insns = g_dirty_ram_insns_run;
    EXPECT_EQ(call(overlay_funcs_mix, 1, 1, 1), 7u);
    EXPECT_GT(g_dirty_ram_insns_run, insns);
    ask("overlay_native_on");
}

TEST_F(DebugGuestCode, TheBlockListAndTheCandidateProbe)
{
    // The address is sent with its segment bits and comes back as a physical address. The hit
    // count is still 0 because nothing has called the function since it was blocked.
    EXPECT_EQ(ask("overlay_native_block", ",\"addr\":\"" + hex(overlay_funcs_sum) + "\""),
              "{\"id\":1,\"ok\":true,\"count\":1,\"hits\":0,\"blocked\":[\"" + hex(overlay_funcs_sum & 0x1FFFFFFF) +
                  "\"]}\n\n");
    // The blocked function runs in the interpreter, and the block is counted.
    const u64 insns = g_dirty_ram_insns_run;
    call(overlay_funcs_sum, 7, 5);
    EXPECT_GT(g_dirty_ram_insns_run, insns);
    const std::string hits = fmt("\"hits\":%llu,", static_cast<unsigned long long>(overlay_loader_native_block_hits()));
    EXPECT_GE(overlay_loader_native_block_hits(), 1u);
    EXPECT_TRUE(contains(ask("overlay_native_block"), hits));

    // Together with overlay_funcs_sum this makes 71 requests for distinct addresses, enough to go
    // past the listing limit.
    for (u32 i = 0; i < 70; ++i)
        ask("overlay_native_block", ",\"addr\":\"" + hex(0x80100000 + 4 * i) + "\"");
    const std::string full = ask("overlay_native_block");
    size_t listed = 0;
    // Only the blocked addresses are quoted strings starting with 0x in this reply, so counting
    // that pattern counts the list entries. The count and hits fields are bare numbers.
    for (size_t at = full.find("\"0x"); at != std::string::npos; at = full.find("\"0x", at + 1))
        ++listed;
    EXPECT_EQ(listed, 64u) << "at most 64 addresses are listed";
    // Clearing empties the list and also sets the hit counter back to 0, though the blocked call
    // above had raised it.
    EXPECT_EQ(ask("overlay_native_block", ",\"clear\":1"),
              "{\"id\":1,\"ok\":true,\"count\":0,\"hits\":0,\"blocked\":[]}\n\n");

    EXPECT_TRUE(contains(ask("overlay_cps_probe", ",\"addr\":\"" + hex(overlay_funcs_poke) + "\""),
                         "\"probe_pc\":\"" + hex(overlay_funcs_poke & 0x1FFFFFFF)))
        << "the probe address is stored";
    u32 pc = 0, count = 0, chosen = 0;
    i32 ci = 0, ranges = 0, match = 0, outcome = 0, in_range = 0;
    // The getter returns the range count last, but the reply prints cands_in_range before
    // crc_matched and outcome. The arguments of the fmt call below are therefore in a different
    // order from this one.
    overlay_loader_cps_probe_get(&pc, &count, &chosen, &ci, &ranges, &match, &outcome, &in_range);
    EXPECT_EQ(ask("overlay_cps_probe"),
              fmt("{\"id\":1,\"ok\":true,\"probe_pc\":\"0x%08X\",\"count\":%u,\"chosen_addr\":\"0x%08X\",\"ci\":%d,"
                  "\"chosen_nranges\":%d,\"cands_in_range\":%d,\"crc_matched\":%d,\"outcome\":%d}\n\n",
                  pc, count, chosen, ci, ranges, in_range, match, outcome))
        << "without addr the probe is only read";
}

TEST_F(DebugGuestCode, EmbeddedReportsAndTheFingerprintFile)
{
    struct Case {
        const char* cmd;
        const char* fields;
        std::string key;
        std::string text;
        const char* tail;
    };
    // The expected texts are produced directly from the loader while the table is built, before
    // any command is sent. The comparisons thus also require that asking for one report doesn't
    // change the others.
    const Case cases[] = {
        {"overlay_candidates", "", "candidates", report(65536, overlay_loader_dump_candidates), "}\n\n"},
        {"overlay_candidates", ",\"pc\":\"0x801E0000\"", "candidates",
         report(65536, [](char* b, size_t n) { return overlay_loader_dump_candidates_at(0x801E0000, b, n); }), "}\n\n"},
        {"overlay_candidates", ",\"pc\":\"0x801E0000\",\"lazy\":1", "candidates",
         report(65536, [](char* b, size_t n) { return overlay_loader_dump_lazy_at(0x801E0000, b, n); }), "}\n\n"},
        {"overlay_native_ring", "", "ring", report(1 << 21, overlay_loader_dump_native_ring), "}\n"},
        {"overlay_shadow_dump", "", "shadow", report(262144, overlay_loader_dump_shadow), "}\n\n"},
        {"overlay_shadow_detail", "", "detail", report(8192, overlay_loader_dump_shadow_detail), "}\n\n"},
    };
    for (const Case& c : cases) {
        // Without this check, a dump function that wrote nothing would give an empty text on both
        // sides and the comparison would prove little.
        ASSERT_FALSE(c.text.empty()) << c.cmd;
        EXPECT_EQ(ask(c.cmd, c.fields), "{\"id\":1,\"ok\":true,\"" + c.key + "\":" + c.text + c.tail)
            << c.cmd << c.fields;
    }
    EXPECT_TRUE(contains(cases[1].text, "1E0000")) << cases[1].text;

    const fs::path fp = out_dir() / "fp.json";
    // The one entry comes from the native call to overlay_funcs_mix made during setup. A relative
    // file name is placed in the output folder, and the reply gives the full path.
    EXPECT_EQ(ask("overlay_fp_dump", ",\"path\":\"fp.json\""),
              "{\"id\":1,\"ok\":true,\"file\":\"" + fp.string() + "\",\"entries\":1}\n\n");
    const std::string text = read_text(fp);
    EXPECT_TRUE(contains(text, "\"addr\":\"0x001E0000\"")) << text;
    EXPECT_TRUE(contains(text, "\"native\":1")) << text;
    EXPECT_TRUE(contains(ask("overlay_fp_dump"), "overlay_fp.json\",\"entries\":1}"));
    // The three refused forms are a step to the parent, an absolute path and a subfolder. Only a
    // plain file name is accepted.
    for (const char* bad : {"../fp.json", "/tmp/fp.json", "a/b.json"})
        EXPECT_EQ(ask("overlay_fp_dump", std::string(",\"path\":\"") + bad + "\""),
                  "{\"id\":1,\"ok\":false,\"error\":\"path must be a file name in the output folder\"}\n")
            << bad;
}

TEST_F(DebugGuestCode, TheInstructionFreezeCountsTheWatchedNativeEntry)
{
    // With nth at 2, the first native entry at the address only counts and the second freezes the
    // log. The address is given with segment bits and reported as physical.
    EXPECT_EQ(ask("insn_freeze", ",\"addr\":\"" + hex(overlay_funcs_mix) + "\",\"nth\":2"),
              "{\"id\":1,\"ok\":true,\"freeze_addr\":\"" + hex(kRegion) + "\",\"nth\":2}\n\n");
    const std::string status = "{\"id\":1,\"ok\":true,\"freeze_addr\":\"" + hex(kRegion) + "\",\"nth\":2,";
    EXPECT_EQ(ask("insn_freeze_status"), status + "\"count\":0,\"frozen\":0,\"insn_log_seq\":0}\n\n");
    call(overlay_funcs_mix, 1, 2, 3);
    EXPECT_EQ(ask("insn_freeze_status"), status + "\"count\":1,\"frozen\":0,\"insn_log_seq\":0}\n\n");
    // Writes one record while the log is still running, moving the sequence to 1. The next call
    // freezes it, so the marker after that must leave the sequence unchanged.
    dirty_ram_log_marker(1, 2, 60);
    call(overlay_funcs_mix, 1, 2, 3);
    EXPECT_EQ(ask("insn_freeze_status"), status + "\"count\":2,\"frozen\":1,\"insn_log_seq\":1}\n\n");
    dirty_ram_log_marker(3, 4, 60);
    EXPECT_EQ(g_dirty_ram_insn_log_seq, 1u) << "a frozen log takes no record";

    // Without addr the address stays and the count starts again.
    EXPECT_EQ(ask("insn_freeze"), "{\"id\":1,\"ok\":true,\"freeze_addr\":\"" + hex(kRegion) + "\",\"nth\":1}\n\n");
    // Re-arming clears the count and the frozen flag and lets nth fall back to 1, but the log
    // sequence keeps its value.
    EXPECT_TRUE(contains(ask("insn_freeze_status"), "\"count\":0,\"frozen\":0,\"insn_log_seq\":1}"));

    // Marks the snapshot as valid by hand, so the valid:0 in the snapshot reply below shows that
    // setting a new target discards the old snapshot. The target is also parsed as hexadecimal
    // without a 0x prefix.
    g_insn_freeze_snapshot.valid = 1;
    EXPECT_EQ(ask("insn_freeze_target", ",\"target\":\"80012345\""),
              "{\"id\":1,\"ok\":true,\"freeze_on_target\":\"0x80012345\"}\n\n");
    std::string regs;
    for (const char* name : {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2", "t3", "t4", "t5",
                             "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "t8", "t9", "k0", "k1", "gp",
                             "sp", "fp", "ra"})
        regs += (regs.empty() ? "" : ",") + std::string("\"") + name + "\":\"0x00000000\"";
    EXPECT_EQ(ask("insn_freeze_snapshot"), "{\"id\":1,\"ok\":true,\"valid\":0,\"pc\":\"0x00000000\",\"insn\":"
                                           "\"0x00000000\",\"tcb\":\"0x00000000\",\"target\":\"0x80012345\",\"regs\":{" +
                                               regs + "}}\n\n");
    // These are process globals that the fixture doesn't reset. 0xFFFFFFFF is not word aligned, so
    // no instruction address can equal it.
    g_insn_freeze_addr = 0xFFFFFFFF;
    g_insn_freeze_on_target = 0;
    g_dirty_ram_insn_log_seq = 0;
}

TEST_F(DebugGuestCode, LastRecordLogsAndTheirFiles)
{
    // The frame number is fixed so that the record's "frame" field is predictable. A marker fills
    // in no registers or PC, and so every address field in the expected entry is zero.
    s_frame_count = 77;
    dirty_ram_log_marker(0x11, 0x22, 60);
    const std::string entry =
        "{\"seq\":1,\"pc\":\"0x00000000\",\"insn\":\"0x00000000\",\"next_pc\":\"0x00000000\",\"target\":\"0x00000000\","
        "\"before_s0\":\"0x00000000\",\"after_s0\":\"0x00000000\",\"sp\":\"0x00000000\",\"ra\":\"0x00000000\","
        "\"v0\":\"0x00000000\",\"v1\":\"0x00000000\",\"a0\":\"0x00000000\",\"a1\":\"0x00000000\",\"a2\":\"0x00000000\","
        "\"a3\":\"0x00000000\",\"t0\":\"0x00000000\",\"t1\":\"0x00000000\",\"t2\":\"0x00000000\",\"at\":\"0x00000000\","
        "\"k0\":\"0x00000000\",\"k1\":\"0x00000000\",\"current_tcb\":\"0x00000000\",\"task_ptr\":\"0x00000000\","
        "\"task_mode\":\"0x00000000\",\"task_submode\":\"0x00000000\",\"frame\":77,\"transferred\":0}";
    const std::string head = "{\"id\":1,\"ok\":true,\"total\":1,\"available\":1,";
    struct Case {
        const char* fields;
        std::string reply;
    };
    // Filters affect only the entries and "emitted", while total and available stay at 1. The
    // marker's PC of 0 lies below a pc_lo of 0x10, and its before_s0 and after_s0 are equal, so
    // changed_only leaves it out too.
    const Case insn_cases[] = {
        {"", head + "\"pc_lo\":\"0x00000000\",\"pc_hi\":\"0xFFFFFFFF\",\"changed_only\":0,\"entries\":[" + entry +
                 "],\"emitted\":1}\n\n"},
        {",\"pc_lo\":\"0x10\",\"count\":5",
         head + "\"pc_lo\":\"0x00000010\",\"pc_hi\":\"0xFFFFFFFF\",\"changed_only\":0,\"entries\":[],\"emitted\":0}\n\n"},
        {",\"changed_only\":1",
         head + "\"pc_lo\":\"0x00000000\",\"pc_hi\":\"0xFFFFFFFF\",\"changed_only\":1,\"entries\":[],\"emitted\":0}\n\n"},
    };
    for (const Case& c : insn_cases)
        EXPECT_EQ(ask("dirty_insn_log", c.fields), c.reply) << c.fields;

    const std::string empty = "{\"id\":1,\"ok\":true,\"total\":0,\"available\":0,\"target_lo\":\"0x00000000\","
                              "\"target_hi\":\"0xFFFFFFFF\",\"entries\":[],\"emitted\":0}\n\n";
    EXPECT_EQ(ask("dirty_flow_log"), empty);
    EXPECT_EQ(ask("dirty_block_log"), empty);

    // A block record as the interpreter would leave it.
    g_dirty_ram_block_log = BlockLogRecord{0x80030000, 0x80010020, {1, 2, 3, 4}, 0x801FFE00, {5, 6, 7}, 9};
    // Only the latest record is held, so a sequence of 3 is reported as a total of 3 with 1
    // available, and the record itself carries seq 3.
    g_dirty_ram_block_log_seq = 3;
    const std::string block =
        "{\"seq\":3,\"target\":\"0x80030000\",\"ra\":\"0x80010020\",\"a0\":\"0x00000001\",\"a1\":\"0x00000002\","
        "\"a2\":\"0x00000003\",\"a3\":\"0x00000004\",\"sp\":\"0x801FFE00\",\"t0\":\"0x00000005\",\"t1\":\"0x00000006\","
        "\"t2\":\"0x00000007\",\"frame\":9}";
    EXPECT_EQ(ask("dirty_block_log"), "{\"id\":1,\"ok\":true,\"total\":3,\"available\":1,\"target_lo\":\"0x00000000\","
                                      "\"target_hi\":\"0xFFFFFFFF\",\"entries\":[" +
                                          block + "],\"emitted\":1}\n\n");
    EXPECT_TRUE(contains(ask("dirty_block_log", ",\"target_hi\":\"0x80030000\""), "\"entries\":[],\"emitted\":0}"))
        << "the range is half-open";

    // The file holds just the array with the entries and a final newline, without the reply's id
    // and totals. With no path given, a default name is used.
    EXPECT_EQ(ask("dirty_insn_dump_file"), "{\"id\":1,\"ok\":true,\"file\":\"" +
                                               (out_dir() / "dirty_insn_log.json").string() + "\",\"entries\":1}\n\n");
    EXPECT_EQ(read_text(out_dir() / "dirty_insn_log.json"), "[" + entry + "]\n");
    EXPECT_EQ(ask("dirty_block_dump_file", ",\"path\":\"blk.json\""),
              "{\"id\":1,\"ok\":true,\"file\":\"" + (out_dir() / "blk.json").string() + "\",\"entries\":1}\n\n");
    EXPECT_EQ(read_text(out_dir() / "blk.json"), "[" + block + "]\n");
    EXPECT_EQ(ask("dirty_block_dump_file", ",\"path\":\"../blk.json\""),
              "{\"id\":1,\"ok\":false,\"error\":\"path must be a file name in the output folder\"}\n");
    // This is where ../blk.json would have ended up, so the check shows that the refused command
    // wrote nothing there.
    EXPECT_FALSE(fs::exists(dir_.path() / "blk.json"));

    EXPECT_EQ(ask("dirty_insn_gate", ",\"lo\":\"0x80010000\",\"hi\":\"80020000\""),
              "{\"id\":1,\"ok\":true,\"gate_lo\":\"0x80010000\",\"gate_hi\":\"0x80020000\"}\n\n");
    EXPECT_EQ(ask("dirty_insn_gate", ",\"hi\":\"0x80030000\""),
              "{\"id\":1,\"ok\":true,\"gate_lo\":\"0x80010000\",\"gate_hi\":\"0x80030000\"}\n\n")
        << "a bound not given stays";

    // The single-record logs are globals too. Tests that expect empty logs or a sequence of 0
    // depend on them being cleared here.
    g_dirty_ram_block_log = BlockLogRecord{};
    g_dirty_ram_block_log_seq = 0;
    g_dirty_ram_insn_log = InsnLogRecord{};
    g_dirty_ram_insn_log_seq = 0;
}

TEST_F(DebugGuestCode, DirtyPagesAreWrittenAsRegionFiles)
{
    const u8* ram = memory_get_ram_ptr();
    // Whole pages are dumped, so the end is rounded up and the start rounded down. A block of 0x60
    // bytes at 0x1E0000 gives 0x1E1 - 0x1E0, one page, or 4096 bytes.
    const u32 size = ((kRegion + kCodeBytes + 4095) / 4096 - kRegion / 4096) * 4096;
    const u32 crc = crc32_compute(ram + kRegion, size);
    // The file is named after the CRC of the dumped RAM, which covers the rest of the last page as
    // well as the overlay code.
    const fs::path file = out_dir() / "overlays" / (hex8(crc) + ".bin");
    const std::string region = fmt("{\"addr\":\"0x%08X\",\"size\":%u,\"crc32\":\"0x%08X\",\"file\":\"%s\"}", kRegion,
                                   size, crc, file.string().c_str());
    const std::string r = ask("overlay_dump");
    // A containment check is used because the reply may list other dirty regions besides the
    // overlay's.
    EXPECT_TRUE(contains(r, region)) << r;
    EXPECT_EQ(r.rfind("{\"id\":1,\"ok\":true,\"regions\":[", 0), 0u) << r;
    const std::vector<u8> bytes = test_support::read_file(file);
    ASSERT_EQ(bytes.size(), size);
    EXPECT_EQ(std::memcmp(bytes.data(), ram + kRegion, size), 0);

    // A region starting exactly at lo is included, whereas the next request, one page higher, must
    // no longer name it.
    EXPECT_TRUE(contains(ask("overlay_dump", ",\"lo\":\"0x1E0000\",\"dir\":\"ov2\""),
                         fmt("{\"addr\":\"0x%08X\",\"size\":%u", kRegion, size)));
    EXPECT_TRUE(fs::exists(out_dir() / "ov2" / (hex8(crc) + ".bin")));
    EXPECT_FALSE(contains(ask("overlay_dump", ",\"lo\":\"0x1E1000\",\"dir\":\"ov3\""), fmt("\"0x%08X\"", kRegion)))
        << "pages below lo are not dumped";
    EXPECT_EQ(ask("overlay_dump", ",\"dir\":\"../up\""),
              "{\"id\":1,\"ok\":false,\"error\":\"path must be a file name in the output folder\"}\n");
    EXPECT_FALSE(fs::exists(dir_.path() / "up"));

    // Sixteen words of 32 bits cover 512 pages of 4 KiB, which is the console's full 2 MiB of RAM.
    // With all bits clear there is nothing to dump.
    const u32 none[16] = {};
    dirty_ram_set_bitmap_words(none, 16);
    EXPECT_EQ(ask("overlay_dump", ",\"dir\":\"empty\""), "{\"id\":1,\"ok\":true,\"regions\":[]}\n\n");
    // is_empty throws if the folder doesn't exist, so this also shows that the folder is created
    // even when no region is written.
    EXPECT_TRUE(fs::is_empty(out_dir() / "empty"));
}

// Kept at namespace scope because the hook lambdas below capture nothing and can still read it
// from here.
u64 s_transitions_total = 0;

TEST_F(DebugGuestCode, CompilerCaptureKernelBodiesAndLoadTransitions)
{
    const std::string compile = report(4096, autocompile_status_json);
    const std::string status = ask("autocompile_status");
    EXPECT_EQ(status.rfind("{\"id\":1,\"ok\":true,\"autocapture_enabled\":0,\"triggers\":0,", 0), 0u) << status;
    EXPECT_TRUE(contains(status, "\"autocapture\":{\"wedged\":0,\"gate\":\"" +
                                     std::string(overlay_autocapture_gate_name()) + "\",")) << status;
    EXPECT_TRUE(contains(status, ",\"compile\":" + compile + "}\n")) << status;
    EXPECT_EQ(ask("autocompile_run"), "{\"id\":1,\"ok\":true,\"started\":0,\"backend\":\"" +
                                          std::string(code_provider_active()->name) + "\"}\n\n")
        << "nothing is configured, so no run starts";

    // A CD-ROM block the DMA hands over after the game has started.
    ASSERT_EQ(overlay_capture_set_out_dir(dir_.path().c_str()), 1);
    overlay_capture_set_enabled(1);
    // The game-started hook is replaced only around the one DMA call and put back straight after,
    // so nothing later in the test sees a started game.
    const auto started = g_machine_hooks.fntrace_is_game_started;
    g_machine_hooks.fntrace_is_game_started = [] { return 1; };
    std::vector<u8> block(2048, 0x24);
    overlay_capture_on_dma(0x100000, static_cast<u32>(block.size()), block.data());
    g_machine_hooks.fntrace_is_game_started = started;
    EXPECT_EQ(ask("overlay_capture_dump"), "{\"id\":1,\"ok\":true,\"capture_entries\":1}\n\n");
    // The file is looked for only after pending capture work has finished. Checking right after
    // the dump reply could be too early.
    overlay_capture_wait_pending();
    EXPECT_TRUE(fs::exists(overlay_capture_path())) << overlay_capture_path();

    u64 k[6] = {};
    psx_kernel_bless_stats(k);
    EXPECT_EQ(ask("kernel_bless"),
              fmt("{\"id\":1,\"ok\":true,\"entries\":%llu,\"clean\":%llu,\"mismatch\":%llu,\"native_hits\":%llu,"
                  "\"verifies\":%llu,\"invalidations\":%llu}\n",
                  static_cast<unsigned long long>(k[0]), static_cast<unsigned long long>(k[1]),
                  static_cast<unsigned long long>(k[2]), static_cast<unsigned long long>(k[3]),
                  static_cast<unsigned long long>(k[4]), static_cast<unsigned long long>(k[5])));

    // Asked before the hooks are installed, so it covers the case with no ring at all: an empty
    // list and a total of 0, not an error.
    EXPECT_EQ(ask("load_transitions"), "{\"id\":1,\"ok\":true,\"total\":0,\"edges\":[\n]}\n\n")
        << "without the frontend's ring";
    // The frontend's ring: five transitions, of which it no longer holds the second.
    s_transitions_total = 5;
    g_diag_hooks.load_transition_total = [] { return s_transitions_total; };
    g_diag_hooks.load_transition_get = [](u64 seq, DiagLoadTransition* out) {
        // Returning 0 stands for a transition that is no longer held. Sequence 1 is a gap in the
        // middle, and anything from the total upward doesn't exist yet.
        if (seq == 1 || seq >= s_transitions_total)
            return 0;
        const u32 s = static_cast<u32>(seq);
        *out = DiagLoadTransition{100 + s, 1000 * s, s & 1, 1, 0, 10 + s};
        return 1;
    };
    // Rebuilds the line expected for a sequence number from the same formulas as the hook. For 3
    // that is frame 103, host_ms 3000, read 1 and load_run 13. The comma goes in front, so the
    // first printed edge has none.
    auto edge = [](u32 s, bool first) {
        return fmt("%s{\"seq\":%u,\"frame\":%u,\"host_ms\":%u,\"read\":%u,\"load\":1,\"turbo\":0,\"load_run\":%u}\n",
                   first ? "" : ",", s, 100 + s, 1000 * s, s & 1, 10 + s);
    };
    const std::string head = "{\"id\":1,\"ok\":true,\"total\":5,\"edges\":[\n";
    struct Case {
        const char* fields;
        std::string reply;
    };
    // count selects the last sequence numbers, not the last available edges. With 4 the window is
    // 1 to 4, and as 1 is gone only three edges appear, without 0 being taken in to fill up. A
    // count of 0 is treated as 1.
    const Case cases[] = {
        {"", head + edge(0, true) + edge(2, false) + edge(3, false) + edge(4, false) + "]}\n\n"},
        {",\"count\":3", head + edge(2, true) + edge(3, false) + edge(4, false) + "]}\n\n"},
        {",\"count\":0", head + edge(4, true) + "]}\n\n"},
        {",\"count\":4", head + edge(2, true) + edge(3, false) + edge(4, false) + "]}\n\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ask("load_transitions", c.fields), c.reply) << c.fields;
    // The hooks go back to null, the state in which load_transitions answers with an empty list.
    g_diag_hooks.load_transition_total = nullptr;
    g_diag_hooks.load_transition_get = nullptr;
}

} // namespace
