// The kernel's resume points and their specialised entries: every body of the kernel below
// the heap declares the resume points the kernel's layout lists for it (RAM address, and an
// asterisk for a point with an entry of its own), and each specialised entry, entered with a
// prepared context, goes on exactly as its body entered with that resume value would: the
// same registers, next pc, memory and device writes, and the values the layout gives.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/guest_routines.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "tests/support/test_support.h"
#include "tests/translated_bios/kernel_machine.h"
#include "translated_bios/routine_set.h"

namespace {

using namespace biostest;

// Adding it to RAM address 0x720 gives 0xBFC1E6F4, which is both the value the pc slot carries for
// that point and the hex suffix of its entry's name.
constexpr u32 kRomForm = 0xBFC1DFD4;  // kernel RAM address + this = the kseg1 ROM form
constexpr u32 kV0 = 2, kV1 = 3, kA0 = 4, kA1 = 5, kT1 = 9, kS0 = 16, kS1 = 17, kSp = 29, kRa = 31;
constexpr u32 kFrame = 0x801FD000;  // sp of the prepared contexts
constexpr u32 kCaller = 0x80123450;  // ra of the prepared contexts
// It lies at the bottom of the watched frame range, so base() clears it before each run and a
// stray write to it shows up in the outcome. The highest offset a case uses, 148, is at kFrame -
// 108, well below the 24 bytes that some entries push under kFrame.
constexpr u32 kTcb = kFrame - 0x100;  // a thread control block the tail's entries read

// Walks the linked list of registered routines once and indexes it by name. The map holds pointers
// into that list and owns nothing; if two links shared a name, the later one would win.
std::map<std::string, const PsxRoutineDecl*> declarations()
{
    std::map<std::string, const PsxRoutineDecl*> by_name;
    for (const PsxRoutineLink* l = psx_routines_VireZAZI.links; l != nullptr; l = l->next)
        by_name[l->decl->name] = l->decl;
    return by_name;
}

// One expected row of the layout table. The points are kept as text so that the asterisk can stand
// beside the address it marks.
struct BodyPoints {
    const char* body;    // the body's first RAM address, eight hex digits
    u32 range_bytes;
    const char* points;  // RAM addresses; '*': a specialised entry
};

TEST(KernelResumeEntries, EachBodyDeclaresTheKernelsResumePointsAndEntries)
{
    // The points of a row must be in the order the body declares them, because they are compared
    // as a sequence. In the row of 0000070C, "0x720*" asks for resume value 0xBFC1E6F4 and for an
    // entry named VireZAZI_func_0000070C_cont_BFC1E6F4, while "0x750" asks for the resume value
    // 0xBFC1E724 alone.
    const BodyPoints bodies[] = {
        {"00000540", 0x1B8, "0x548 0x554 0x55C 0x568 0x56C 0x5B8 0x5C0 0x5C8 0x5D0 0x5D4 0x5D8 0x6E0 0x6E8 0x6F0"},
        {"0000070C", 0x68, "0x720* 0x730* 0x740* 0x750"},
        {"00000774", 0x8C, "0x79C 0x7AC 0x7BC 0x7CC 0x7DC 0x7EC"},
        {"00000820", 0x18, "0x824 0x828"},
        {"00000874", 0x84, "0x8D8* 0x8F0*"},
        {"00000978", 0x9C, "0x990 0x9A4 0x9D8 0x9F8 0xA08 0xA0C"},
        {"00000A14", 0x3C, "0xA28 0xA48*"},
        {"00000A50", 0x3C, "0xA64 0xA84*"},
        {"00000A8C", 0xF0, "0xAA4 0xAB8 0xADC 0xAF8 0xB0C 0xB38 0xB58"},
        {"00000B7C", 0x84, "0xB98 0xBA0 0xBA8 0xBB0 0xBB4 0xBC4 0xBCC 0xBD4 0xBE0 0xBE4 0xBEC 0xBF8"},
        {"00000C24", 0x14, "0xC28* 0xC2C*"},
        {"00000C40", 0xC, "0xC44*"},
        {"00000C4C", 0x10, "0xC50*"},
        {"00000C60", 0x10, "0xC64"},
        {"00000CCC", 0x34, "0xCDC 0xCE4 0xCEC* 0xCF8* 0xCFC*"},
        {"00000D08", 0xE8, "0xD0C* 0xD10* 0xD1C 0xD24 0xD30 0xD38 0xD40 0xD48 0xD50 0xD64 0xD74 0xD80 0xD90 0xD98 0xDA8 0xDB4 0xDC0 0xDC8 0xDD4 0xDE0"},
        {"00000DF0", 0x110, "0xE04 0xE0C 0xE1C 0xE24 0xE34 0xE50 0xE60 0xE90 0xEAC 0xEBC 0xEC4 0xECC 0xED8 0xEE0 0xEEC 0xEF4 0xEF8"},
        {"00000F00", 0x10, "0xF0C*"},
        {"00000F10", 0x18, "0xF18* 0xF20*"},
        {"00000F50", 0x10, "0xF58*"},
        {"00000F60", 0x90, "0xFA0 0xFB4 0xFD4* 0xFD8*"},
        {"00001060", 0x90, "0x106C 0x1070 0x1078 0x1080 0x10A8 0x10B0 0x10B8 0x10C4 0x10E0 0x10E8 0x10EC"},
        {"000010F0", 0x38, "0x10F8* 0x1100 0x1108 0x110C 0x111C*"},
        {"00001128", 0xF4, "0x113C 0x1148 0x1158 0x1160 0x1174 0x1188 0x1198 0x11A0 0x11A8 0x11B8 0x11C0 0x11C8 0x11D8 0x11EC 0x11F8 0x1200 0x1208 0x1210"},
        {"0000121C", 0xA0, "0x124C 0x1254 0x1264 0x128C 0x1294 0x12A0 0x12B0 0x12B4"},
        {"000012BC", 0xDC, "0x12D8 0x12E4 0x12F8 0x12FC 0x130C 0x1314 0x1328 0x1330 0x1344 0x134C 0x1354"},
        {"00001398", 0x5C, "0x13B8* 0x13C0 0x13E4*"},
        {"000013F4", 0x28, "0x1410* 0x1414*"},
        {"00001424", 0x10, "0x142C*"},
        {"00001434", 0x94, "0x143C 0x1454 0x1460 0x1464 0x14AC"},
        {"000014C8", 0x74, "0x14E4 0x14E8* 0x14F8* 0x1500 0x1524"},
        {"00001594", 0x150, "0x1658 0x1660 0x16AC 0x16BC 0x16C4 0x16D0 0x16D4"},
        {"000016E4", 0x11C, "0x1710 0x171C 0x1730 0x1740 0x1744 0x1760 0x176C 0x1780 0x1790 0x17B0 0x17BC 0x17D0 0x17E0 0x17E4"},
        {"00001850", 0x10, "0x185C*"},
        {"00001880", 0x1F4, "0x1884 0x18A0 0x18AC 0x18C0 0x18D0 0x18F0 0x18FC 0x1910 0x1920 0x1924 0x1940 0x194C 0x1960 0x1970 0x1990 0x199C 0x19B0 0x19C0 0x19C4 0x19E0 0x19EC 0x1A00 0x1A10 0x1A30 0x1A3C 0x1A50 0x1A60"},
        {"00001A74", 0x58, "0x1A8C 0x1AA0* 0x1AB4* 0x1AC4*"},
        {"00001ACC", 0x58, "0x1AE4 0x1AF8* 0x1B0C* 0x1B1C*"},
        {"00001B24", 0x58, "0x1B3C 0x1B50* 0x1B64* 0x1B74*"},
        {"00001B7C", 0x54, "0x1B94 0x1BA8* 0x1BB8* 0x1BC8*"},
        {"00001BD0", 0x30, "0x1BE4* 0x1BFC*"},
        {"00001C1C", 0x18, "0x1C30*"},
        {"00001C58", 0x14, "0x1C64*"},
        {"00001C78", 0x28, "0x1C80* 0x1C98*"},
        {"00001CA0", 0x28, "0x1CB0 0x1CC0*"},
        {"00001CE0", 0xA4, "0x1D20 0x1D30 0x1D44"},
        {"00001DA0", 0x24, "0x1DAC* 0x1DBC*"},
        {"00001DC4", 0x60, "0x1DD4 0x1E10* 0x1E14* 0x1E1C*"},
        {"00001E8C", 0x2C, "0x1E9C 0x1EB0*"},
        {"00001EDC", 0x90, "0x1EFC 0x1F04 0x1F10 0x1F20 0x1F24 0x1F2C 0x1F3C 0x1F40 0x1F48 0x1F5C 0x1F64"},
        {"00001F6C", 0x94, "0x1F94 0x1FA4 0x1FC4 0x1FCC 0x1FD4 0x1FDC 0x1FE8 0x1FF4 0x1FFC"},
        {"00002020", 0x10, "0x2024*"},
        {"00002030", 0xC, "0x2038*"},
        {"00002044", 0x14, "0x2050*"},
        {"00002070", 0xC, "0x2074*"},
    };
    const auto by_name = declarations();
    for (const BodyPoints& b : bodies) {
        const std::string name = std::string("VireZAZI_func_") + b.body;
        SCOPED_TRACE(name);
        auto it = by_name.find(name);
        ASSERT_NE(it, by_name.end());
        const PsxRoutineDecl& d = *it->second;
        EXPECT_EQ(d.range_start, d.entry);
        EXPECT_EQ(d.range_bytes, b.range_bytes);
        std::vector<u32> resumes;
        std::set<std::string> special;
        std::istringstream in(b.points);
        for (std::string p; in >> p;) {
            // stoul in base 16 accepts the 0x prefix and stops at the first character that is no
            // hex digit, so a trailing asterisk does not disturb the number.
            const u32 ram = static_cast<u32>(std::stoul(p, nullptr, 16));
            resumes.push_back(ram + kRomForm);
            if (p.back() == '*') {
                // Eight digits and the terminating zero. The digits have to be upper case, as they
                // are in the declared names.
                char hex[9];
                std::snprintf(hex, sizeof hex, "%08X", ram + kRomForm);
                special.insert(name + "_cont_" + hex);
            }
        }
        EXPECT_EQ(std::vector<u32>(d.resumes, d.resumes + d.resume_count), resumes);
        std::set<std::string> declared;
        // A null `specialised` means the body has no entries of its own; the loop is then skipped
        // and the empty set must match a row without asterisks. Being sets, the names are compared
        // without regard to their order.
        for (u32 i = 0; d.specialised != nullptr && i < d.specialised->count; ++i) {
            const PsxResumeEntry& e = d.specialised->items[i];
            declared.insert(e.name);
            char hex[9];
            std::snprintf(hex, sizeof hex, "%08X", e.resume);
            // Ties the name to the resume field. The set comparison below looks at names only and
            // would not notice an entry that carries the right name but serves another value.
            EXPECT_EQ(std::string(e.name), name + "_cont_" + hex) << "named by its resume value";
        }
        EXPECT_EQ(declared, special);
    }

    // Below the heap (0x500-0x2087): 140 bodies, 289 resume points, 54 bodies with any; 61
    // specialised entries (31 of the CD-ROM driver, 26 of the interrupt and timer bodies,
    // 4 of the system-call handler's tail).
    u32 kernel_bodies = 0, points = 0, with_points = 0, specialised = 0;
    for (const auto& [name, d] : by_name) {
        // The upper bound is exclusive: 0x2088 is itself the entry of a body, the first one past
        // this range.
        if (d->entry < 0x500 || d->entry >= 0x2088)
            continue;
        ++kernel_bodies;
        points += d->resume_count;
        with_points += d->resume_count != 0 ? 1 : 0;
        specialised += d->specialised != nullptr ? d->specialised->count : 0;
    }
    // These totals close the table above from the other side. It has 54 rows, each with at least
    // one point, so a body that gained resume points without getting a row would raise with_points
    // to 55 and fail here.
    EXPECT_EQ(kernel_bodies, 140u);
    EXPECT_EQ(points, 289u);
    EXPECT_EQ(with_points, 54u);
    EXPECT_EQ(specialised, 61u);
}

// ---- The entries at work ----

// What a run of one entry leaves.
struct Outcome {
    // The defaulted comparison goes through the arrays and vectors element by element, so a single
    // differing register, watched word or device write makes two outcomes unequal.
    u32 gpr[32];
    u32 hi, lo, pc, last_entry;
    // The words of the kWatched ranges, one range after the other without gaps; ram_word() turns
    // an address back into an index.
    std::vector<u32> ram;
    std::vector<DeviceWrite> writes;
    bool operator==(const Outcome&) const = default;
};

// Guest RAM the entries can touch: address 0, the CD report, the driver's and the
// interrupt side's variables, the frame.
constexpr std::pair<u32, u32> kWatched[] = {
    {0x0, 0x10}, {0x4BE0, 0x4C00}, {0x5E00, 0x6600}, {kFrame - 0x100, kFrame + 0x100}};

// One context and what must come of it. `prepare` may be null, which leaves the context of base()
// as it is; `check` is called unconditionally and has to be set.
struct Case {
    const char* entry;  // body _cont_ resume value, as named
    std::function<void(BiosMachine&)> prepare;
    std::function<void(const Outcome&)> check;
    // Zero means that every register is compared, which works as a marker because register 0 is
    // never a result.
    u32 running = 0;  // a register that holds a running counter's value: not compared
};

// The fixture is itself the kernel machine, so each test starts on a new one. Within a test the
// cases share that machine, and only what base() and `prepare` set again is the same from run to
// run.
class KernelEntries : public ::testing::Test, protected KernelMachine {
protected:
    // The context every case starts from: registers that name harmless RAM, the frame
    // holding a saved ra and s0, interrupts off.
    void base()
    {
        // Each register gets a value of its own, a0 for instance 0x80180400, so a result taken
        // from the wrong register is visible. sp and ra are overwritten right after the loop, so
        // they must stay below it.
        for (u32 i = 1; i < 32; ++i)
            m.r[i] = 0x80180000 + 0x100 * i;
        m.r[kSp] = kFrame;
        m.r[kRa] = kCaller;
        m.ctx->hi = 0x11;
        m.ctx->lo = 0x22;
        m.ctx->cop0[12] = 0;
        // Clearing has to come before the words below are stored, as both the frame and 0x5F10 lie
        // in watched ranges. It also removes what the previous run left, without which the
        // specialised entry and its body would not start from equal memory.
        for (const auto& [from, to] : kWatched)
            m.fill(from, to - from, 0);
        m.put_word(kFrame + 20, 0x80134560);
        m.put_word(kFrame + 16, 0x80145670);
        // A value other than zero lets a case tell a skipped store from one that took place:
        // entered at 0xD0C the body puts 0x1234 here, entered one instruction later it leaves
        // 0xFFFF.
        m.put_word(0x5F10, 0xFFFF);
    }

    Outcome capture(size_t writes_before) const
    {
        Outcome o{};
        for (u32 i = 0; i < 32; ++i)
            o.gpr[i] = m.r[i];
        o.hi = m.ctx->hi;
        o.lo = m.ctx->lo;
        o.pc = m.ctx->pc;
        o.last_entry = g_psx_last_fn_entry;
        for (const auto& [from, to] : kWatched)
            for (u32 a = from; a < to; a += 4)
                o.ram.push_back(m.word(a));
        // The device write log runs on over all cases, so only the part after the first
        // `writes_before` items belongs to this run.
        o.writes.assign(m.device_writes().begin() + static_cast<long>(writes_before), m.device_writes().end());
        return o;
    }

    // The case's context, then one call of `fn` with the pc slot `slot`.
    Outcome run(const Case& c, PsxTranslatedFn fn, u32 slot)
    {
        base();
        if (c.prepare)
            c.prepare(m);
        // Counted after `prepare`, because a preparation may write to devices itself, as the one
        // for counter 2 does, and those writes are not the entry's.
        const size_t before = m.device_writes().size();
        const i32 depth = g_psx_cyc_bb_defer;
        // Set last, so that nothing in the preparation can change it. Zero is for a specialised
        // entry, which serves one point only; a body needs the resume value to find its point. The
        // function is called directly and once, so a guest call it makes is not carried out: its
        // target is simply left in pc.
        m.ctx->pc = slot;
        fn(m.ctx);
        EXPECT_EQ(g_psx_cyc_bb_defer, depth) << "the nesting count is back";
        return capture(before);
    }
};

u32 key(u32 pc)
{
    return psx_bios_dispatch_key(pc);
}

// The pairs are copied into a vector that the lambda owns, since the array behind an
// initializer_list is gone by the time the case runs. The registers are set on top of those from
// base().
auto set(std::initializer_list<std::pair<u32, u32>> regs)
{
    std::vector<std::pair<u32, u32>> list(regs);
    return [list](BiosMachine& m) {
        for (const auto& [reg, value] : list)
            m.r[reg] = value;
    };
}

// A call of `target` returning to `ret`.
auto calls(u32 target, u32 ret)
{
    return [target, ret](const Outcome& o) {
        EXPECT_EQ(o.pc, target);
        EXPECT_EQ(o.gpr[kRa], ret);
    };
}

// Compares dispatch keys and not the raw pc, so the expected place can be written as a plain RAM
// address whichever form the code left in the slot.
auto leaves_to(u32 ram)
{
    return [ram](const Outcome& o) { EXPECT_EQ(key(o.pc), ram) << std::hex << "pc 0x" << o.pc; };
}

// The return through the ra register, with sp where it started. An entry that loaded ra from the
// frame would end at 0x80134560 instead of kCaller.
auto returns()
{
    return [](const Outcome& o) {
        EXPECT_EQ(o.pc, kCaller);
        EXPECT_EQ(o.gpr[kSp], kFrame);
    };
}

// The frame's ra and s0 back, the 24 bytes released, on at the saved ra.
auto returns_from_frame()
{
    return [](const Outcome& o) {
        EXPECT_EQ(o.pc, 0x80134560u);
        EXPECT_EQ(o.gpr[kRa], 0x80134560u);
        EXPECT_EQ(o.gpr[kS0], 0x80145670u);
        EXPECT_EQ(o.gpr[kSp], kFrame + 24);
    };
}

// Folds the checks into one, run from left to right. They use EXPECT macros, so a failing check
// does not keep the later ones from reporting.
template <class... F>
auto all(F... checks)
{
    return [=](const Outcome& o) { (checks(o), ...); };
}

auto reg(u32 r, u32 value)
{
    return [r, value](const Outcome& o) { EXPECT_EQ(o.gpr[r], value) << "register " << r; };
}

// Expects exactly these writes in this order, so an empty list means that no device was written.
// Addresses are compared as the code formed them: with v0 = 0xBF800000 the expected address is
// 0xBF801070, not 0x1F801070.
auto writes(std::vector<DeviceWrite> expected)
{
    return [expected](const Outcome& o) { EXPECT_EQ(o.writes, expected); };
}

// Adds up the words of the ranges before the one that holds the address. For 0x5F10 that is 4 + 8
// words for the first two ranges and 0x110 / 4 = 68 within the third, hence index 80. An address
// outside the ranges is reported as a failure, so the 0 returned for it cannot pass for a match.
u32 ram_word(const Outcome& o, u32 address)
{
    u32 index = 0;
    for (const auto& [from, to] : kWatched) {
        if (address >= from && address < to)
            return o.ram[index + (address - from) / 4];
        index += (to - from) / 4;
    }
    ADD_FAILURE() << "not watched";
    return 0;
}

auto word_at(u32 address, u32 value)
{
    return [address, value](const Outcome& o) { EXPECT_EQ(ram_word(o, address), value) << std::hex << "0x" << address; };
}

TEST_F(KernelEntries, EachSpecialisedEntryGoesOnAsItsBodyWould)
{
    const u32 io = 0xBF800000, cd = 0x1F800000;
    // A name can occur several times, once for each way its code can go. The entry of 0xCEC shows
    // where the limits lie: v0 = 9 and 18 lead to 0xD00 with v0 = 1 and 0, while 19 and 0xFFFF
    // lead to 0xD1C with v0 unchanged.
    const Case cases[] = {
        // CD-ROM driver: the withdrawals of 0x70C, each leading to the next point.
        {"0000070C_cont_BFC1E6F4", set({{kS0, 0xB0}, {kS1, 0xF0000000}}),
         all(calls(0xB0, 0x730), reg(kA0, 0xF0000003), reg(kA1, 0x80), reg(kT1, 0x20))},
        {"0000070C_cont_BFC1E704", set({{kS0, 0xB0}, {kS1, 0xF0000000}}),
         all(calls(0xB0, 0x740), reg(kA0, 0xF0000003), reg(kA1, 0x8000), reg(kT1, 0x20))},
        {"0000070C_cont_BFC1E714", set({{kS0, 0xB0}, {kS1, 0xF0000000}}),
         all(calls(0xB0, 0x750), reg(kA0, 0xF0000003), reg(kA1, 0x100), reg(kT1, 0x20))},
        {"00000874_cont_BFC1E8AC", set({{kV0, cd}}),
         all(returns(), reg(kV0, 0), reg(kV1, 9), word_at(0x5F10, 0xFFF),
             writes({{0x1F801800, 0, 1}, {0x1F801801, 9, 1}}))},
        {"00000874_cont_BFC1E8C4", nullptr, all(returns(), writes({}))},
        {"00000A14_cont_BFC1EA1C", nullptr, returns()},
        {"00000A50_cont_BFC1EA58", nullptr, returns()},
        {"00000C24_cont_BFC1EBFC", nullptr, all(calls(0xB0, 0xC3C), reg(kA0, 0xF0000003), reg(kA1, 0x40))},
        {"00000C24_cont_BFC1EC00", set({{kA1, 0x77}}), all(calls(0xB0, 0xC3C), reg(kA0, 0xF0000003), reg(kA1, 0x77))},
        {"00000C40_cont_BFC1EC18", set({{kV0, 0xF6}}), all(leaves_to(0xBF8), reg(kV1, 0xF6))},
        {"00000C40_cont_BFC1EC18", set({{kV0, 0x03}}), all(leaves_to(0xC50), reg(kV1, 0xF6))},
        {"00000C4C_cont_BFC1EC24", set({{kV0, 0xFB}}), all(leaves_to(0xBF8), reg(kT1, 7))},
        {"00000C4C_cont_BFC1EC24", set({{kV0, 0x04}}), all(leaves_to(0xC5C), reg(kT1, 7))},
        {"00000CCC_cont_BFC1ECC0", set({{kV0, 18}}), all(leaves_to(0xD00), reg(kV0, 0), reg(kA0, 1))},
        {"00000CCC_cont_BFC1ECC0", set({{kV0, 9}}), all(leaves_to(0xD00), reg(kV0, 1))},
        {"00000CCC_cont_BFC1ECC0", set({{kV0, 19}}), all(leaves_to(0xD1C), reg(kV0, 19), reg(kA0, 0))},
        {"00000CCC_cont_BFC1ECC0", set({{kV0, 0xFFFF}}), all(leaves_to(0xD1C), reg(kV0, 0xFFFF), reg(kA0, 0))},
        {"00000CCC_cont_BFC1ECCC", set({{kV0, 9}}), all(leaves_to(0xD00), reg(kV0, 1))},
        {"00000CCC_cont_BFC1ECCC", set({{kV0, 12}}), all(leaves_to(0xD00), reg(kV0, 0))},
        {"00000CCC_cont_BFC1ECD0", set({{kV0, 1}}), all(leaves_to(0xD00), reg(kV0, 1))},
        {"00000CCC_cont_BFC1ECD0", set({{kV0, 2}}), all(leaves_to(0xD00), reg(kV0, 0))},
        {"00000D08_cont_BFC1ECE0", set({{kV0, 0x1234}, {kV1, 0}}),
         all(leaves_to(0xC2C), word_at(0x5F10, 0x1234), reg(kT1, 7), reg(kA1, 0x20))},
        {"00000D08_cont_BFC1ECE4", set({{kV0, 0x1234}, {kV1, 0}}),
         all(leaves_to(0xC2C), word_at(0x5F10, 0xFFFF), reg(kT1, 7), reg(kA1, 0x20))},
        {"00000F00_cont_BFC1EEE0", nullptr, all(leaves_to(0xF10), reg(kV1, 0xF14))},
        {"00000F10_cont_BFC1EEEC", set({{kV0, 0xFFFF}, {kV1, 0xFFFF}}), all(leaves_to(0xBE4), reg(kT1, 7))},
        {"00000F10_cont_BFC1EEEC", set({{kV0, 0x1}, {kV1, 0xFFFF}}), all(leaves_to(0xC00), reg(kT1, 7))},
        {"00000F10_cont_BFC1EEF4", nullptr, leaves_to(0xC00)},
        {"00000F50_cont_BFC1EF2C", nullptr, leaves_to(0xC00)},
        {"00000F60_cont_BFC1EFAC",
         [](BiosMachine& m) {
             m.r[kA0] = 0x1F800000;
             // The quotient and remainder that 25 divided by 10 leaves. They must come out as the
             // single byte 0x25, that is 2 * 16 + 5, with the tens as 20 in v0.
             m.ctx->lo = 2;
             m.ctx->hi = 5;
         },
         all(leaves_to(0xFF0), reg(kA1, 0x20), reg(kV0, 20), writes({{0x1F801802, 0x25, 1}}))},
        {"000010F0_cont_BFC1F0CC", set({{kV0, cd}, {kV1, 6}}), all(leaves_to(0xC00), writes({{0x1F801801, 6, 1}}))},
        {"000010F0_cont_BFC1F0CC", set({{kV0, cd}, {kV1, 0x1B}}),
         all(leaves_to(0xC00), writes({{0x1F801801, 0x1B, 1}}))},
        {"00001398_cont_BFC1F38C", set({{kA0, 0x80100040}}), all(calls(0x774, 0x13C0), word_at(kFrame + 24, 0x80100040))},
        {"00001398_cont_BFC1F3B8", nullptr, returns_from_frame()},
        {"000013F4_cont_BFC1F3E4", set({{kV0, 5}}),
         all(leaves_to(0x141C), reg(kV0, 0), reg(kRa, 0x80134560), reg(kS0, 0x80145670), reg(kSp, kFrame))},
        {"000013F4_cont_BFC1F3E8", set({{kV0, 5}}), all(leaves_to(0x141C), reg(kV0, 5), reg(kRa, 0x80134560))},
        {"00001424_cont_BFC1F400", set({{kA0, 3}, {kA1, 0x80100000}}),
         all(leaves_to(0x1434), word_at(kFrame + 24, 3), word_at(kFrame + 28, 0x80100000))},
        {"000014C8_cont_BFC1F4BC", nullptr, returns_from_frame()},
        {"000014C8_cont_BFC1F4CC", set({{kA0, 0x1F}}), all(calls(0x774, 0x1500), word_at(kFrame + 24, 0x1F))},

        // Interrupts and timers.
        {"00001850_cont_BFC1F830", set({{kV0, 5}}), all(leaves_to(0x1860), reg(kV0, 0))},
        {"00001A74_cont_BFC1FA74", set({{kA0, 0xF2000000}}),
         all(calls(0x2610, 0x1AB4), reg(kA0, 0xF2000003), reg(kA1, 2), reg(kSp, kFrame - 24),
             word_at(kFrame - 4, kCaller))},
        {"00001A74_cont_BFC1FA88", nullptr,
         all(reg(kV0, 1), reg(kRa, 0x80134560), reg(kSp, kFrame + 24), [](const Outcome& o) { EXPECT_EQ(o.pc, 0x80134560u); })},
        {"00001A74_cont_BFC1FA98", set({{kV0, 0}}), all(returns(), reg(kRa, kCaller), reg(kV0, 0))},
        {"00001ACC_cont_BFC1FACC", set({{kA0, 0xF2000000}}),
         all(calls(0x2610, 0x1B0C), reg(kA0, 0xF2000002), reg(kA1, 2), reg(kSp, kFrame - 24))},
        {"00001ACC_cont_BFC1FAE0", nullptr, all(reg(kV0, 1), reg(kSp, kFrame + 24))},
        {"00001ACC_cont_BFC1FAF0", nullptr, returns()},
        {"00001B24_cont_BFC1FB24", set({{kA0, 0xF2000000}}),
         all(calls(0x2610, 0x1B64), reg(kA0, 0xF2000001), reg(kA1, 2), reg(kSp, kFrame - 24))},
        {"00001B24_cont_BFC1FB38", nullptr, all(reg(kV0, 1), reg(kSp, kFrame + 24))},
        {"00001B24_cont_BFC1FB48", nullptr, returns()},
        {"00001B7C_cont_BFC1FB7C", set({{kA1, 2}}),
         all(calls(0x2610, 0x1BB8), reg(kA0, 0xF2000000), reg(kA1, 2), reg(kSp, kFrame - 24))},
        {"00001B7C_cont_BFC1FB8C", nullptr, all(reg(kV0, 1), reg(kSp, kFrame + 24))},
        {"00001B7C_cont_BFC1FB9C", nullptr, returns()},
        {"00001BD0_cont_BFC1FBB8", set({{kV0, io}}),
         all(calls(0x29CC, 0x1BFC), reg(kV1, 0xFFFFFFFE), reg(kSp, kFrame - 24), word_at(kFrame - 4, kCaller),
             writes({{0xBF801070, 0xFFFFFFFE, 4}}))},
        {"00001BD0_cont_BFC1FBD0", nullptr, returns()},
        {"00001C1C_cont_BFC1FC04", nullptr, returns()},
        {"00001C58_cont_BFC1FC38", nullptr, returns()},
        {"00001C78_cont_BFC1FC54", set({{kV0, io}}),
         all(calls(0x29CC, 0x1C98), reg(kV1, 0xFFFFFFEF), reg(kSp, kFrame - 24), writes({{0xBF801070, 0xFFFFFFEF, 4}}))},
        {"00001C78_cont_BFC1FC6C", nullptr, returns()},
        {"00001CA0_cont_BFC1FC94", set({{kA0, 1}, {kA1, 0}}), all(leaves_to(0x1EB8), reg(kA0, 1), reg(kA1, 0x462C))},
        // Counter 2 set to a value of its own; it runs on, by a few cycles, until the read.
        {"00001DA0_cont_BFC1FD80",
         [](BiosMachine& m) {
             // The mode goes first because a write to it resets the counter, which would undo the
             // value set on the next line. With a0 = 2 the entry forms 0xBF800000 + (2 << 4) =
             // 0xBF800020, the a0 expected below.
             psx_write_half(0x1F801124, 0);
             psx_write_half(0x1F801120, 0x1234);
             m.r[kA0] = 2;
         },
         all(returns(), reg(kA0, 0xBF800020),
             [](const Outcome& o) {
                 EXPECT_GE(o.gpr[kV0], 0x1234u);
                 // Allows the counter 256 steps between its setting and the read. The two runs may
                 // read different values, which is why this case names v0 as its running register.
                 EXPECT_LT(o.gpr[kV0], 0x1334u) << "the halfword zero-extended";
             }),
         kV0},
        {"00001DA0_cont_BFC1FD90", set({{kV0, 0}}), all(returns(), reg(kV0, 0))},
        {"00001DC4_cont_BFC1FDE4", set({{kV0, 0x149}, {kA0, 0x1F801110}}),
         all(returns(), reg(kV0, 1), writes({{0x1F801114, 0x159, 2}}))},
        {"00001DC4_cont_BFC1FDE8", set({{kV0, 0x149}, {kA0, 0x1F801110}}),
         all(returns(), reg(kV0, 1), writes({{0x1F801114, 0x149, 2}}))},
        {"00001DC4_cont_BFC1FDF0", set({{kV0, 0}}), all(returns(), reg(kV0, 0), writes({}))},
        {"00001E8C_cont_BFC1FE84", set({{kV0, 0}}), all(returns(), reg(kV0, 0), writes({}))},

        // The system-call handler's tail (v0 = the current thread's control block).
        {"00002020_cont_BFC1FFF8",
         [](BiosMachine& m) {
             m.r[kV0] = kTcb;
             // The expected v1 is this word with 0x404 added to it, which in a status register are
             // the bits IEp (bit 2) and IM2 (bit 10).
             m.put_word(kTcb + 148, 0x40000001);
         },
         all(leaves_to(0x2030), reg(kV1, 0x40000405))},
        {"00002030_cont_BFC2000C",
         [](BiosMachine& m) {
             m.r[kV0] = kTcb;
             // The control block keeps register n at offset 8 + 4n, so a1, register 5, is at
             // offset 28.
             m.put_word(kTcb + 8 + 4 * kA1, 0x80100200);
         },
         all(leaves_to(0x203C), reg(kV1, 0x80100200))},
        {"00002044_cont_BFC20024", nullptr, all(leaves_to(0x2058), reg(kA0, 0xF0000000), reg(kA1, 0x1000))},
        {"00002070_cont_BFC20048", nullptr, all(returns(), reg(kV0, 0))},
    };

    // Every specialised entry of the kernel, by name: its function, its body's and the
    // resume value it serves.
    struct Entry {
        PsxTranslatedFn function;
        PsxTranslatedFn body;
        u32 body_entry;
        u32 resume;
    };
    // Taken from the declarations and not from the cases, so that an entry nobody wrote a case for
    // is noticed at the end of the test.
    std::map<std::string, Entry> entries;
    for (const auto& [name, d] : declarations())
        for (u32 i = 0; d->specialised != nullptr && i < d->specialised->count; ++i)
            entries[d->specialised->items[i].name] = {d->specialised->items[i].function, d->function, d->entry,
                                                      d->specialised->items[i].resume};
    std::set<std::string> covered;
    for (const Case& c : cases) {
        const std::string name = std::string("VireZAZI_func_") + c.entry;
        SCOPED_TRACE(name);
        auto it = entries.find(name);
        ASSERT_NE(it, entries.end()) << "no such specialised entry";
        covered.insert(name);
        const Entry& e = it->second;
        const Outcome special = run(c, e.function, 0);
        // The entry is a function of its own but has to record the body's address as the last
        // routine entered.
        EXPECT_EQ(special.last_entry, e.body_entry) << "the body's prologue";
        c.check(special);
        // Prepares the same context anew and enters the body at the same point. The case's own
        // check is not repeated, since equality with the checked outcome covers it.
        Outcome body = run(c, e.body, e.resume);
        if (c.running != 0)
            body.gpr[c.running] = special.gpr[c.running];
        EXPECT_TRUE(special == body) << "the body entered with the resume value goes on the same way";
        // The dispatch table's row of the point runs the entry itself.
        u32 count = 0;
        const PsxBiosDispatchEntry* rows = psx_bios_dispatch_table(&count);
        bool found = false;
        // There is no break after a match, so if the address had several rows each of them would
        // have to name the entry.
        for (u32 i = 0; i < count; ++i)
            if (rows[i].address == key(e.resume)) {
                found = true;
                EXPECT_EQ(rows[i].function, e.function);
                // The row must hand over a pc slot of zero, the same value the direct call of the
                // entry used above.
                EXPECT_EQ(rows[i].resume_pc, 0u);
            }
        EXPECT_TRUE(found);
    }
    // The two that end in BREAK are the death test's.
    covered.insert("VireZAZI_func_00000F60_cont_BFC1EFA8");
    // Both entries end the process, so they cannot be called in the loop above and are counted as
    // covered by hand.
    covered.insert("VireZAZI_func_000010F0_cont_BFC1F0F0");
    std::set<std::string> all_entries;
    for (const auto& [name, e] : entries)
        all_entries.insert(name);
    // Fails as soon as a specialised entry is declared without a case, so adding an entry means
    // adding a case here or a death test.
    EXPECT_EQ(covered, all_entries) << "a case for every specialised entry";
}

// The divide-by-zero guard's BREAK and the SetSession trap stop the machine.
TEST_F(KernelEntries, TheTrapEntriesStopTheMachineAtTheirBreak)
{
    test_support::TempDir dir;
    // Declared after `dir` and therefore destroyed before it, so the working directory is given up
    // before the directory object goes.
    test_support::ScopedCwd cwd(dir.path());
    // In this style the child process runs the test again from its start up to the death
    // statement, so everything above that statement has to work there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto by_name = declarations();
    const PsxRoutineDecl* guard = by_name.at("VireZAZI_func_00000F60");
    const PsxRoutineDecl* session = by_name.at("VireZAZI_func_000010F0");
    ASSERT_NE(guard->specialised, nullptr);
    ASSERT_NE(session->specialised, nullptr);
    // Finds the entry by its resume value and expects a non-null `specialised`, which the two
    // assertions above ensure. Null is written as PsxTranslatedFn{nullptr} because both returns
    // must deduce the same type.
    auto entry = [](const PsxRoutineDecl* d, u32 resume) {
        for (u32 i = 0; i < d->specialised->count; ++i)
            if (d->specialised->items[i].resume == resume)
                return d->specialised->items[i].function;
        return PsxTranslatedFn{nullptr};
    };
    const PsxTranslatedFn at_guard = entry(guard, 0xBFC1EFA8);
    const PsxTranslatedFn at_trap = entry(session, 0xBFC1F0F0);
    ASSERT_NE(at_guard, nullptr);
    ASSERT_NE(at_trap, nullptr);
    base();
    m.ctx->pc = 0;
    EXPECT_EXIT(at_guard(m.ctx), ::testing::ExitedWithCode(1), "BREAK @ PC=0x00000FD4, code=0x01C00");
    base();
    m.r[kA0] = 0x1F800000;
    m.ctx->pc = 0;
    // The entry is at 0x111C but the BREAK is reported at 0x1124, two instructions on; the guard's
    // entry above is at its BREAK, 0xFD4, already.
    EXPECT_EXIT(at_trap(m.ctx), ::testing::ExitedWithCode(1), "BREAK @ PC=0x00001124, code=0x00000");
}

// The three withdrawals of 0x70C entered at the first: each leaves ra at the next point, so
// the chain runs 0x80, 0x8000, 0x100 and ends with the body's own code at 0x750 (0x200).
TEST_F(KernelEntries, TheWithdrawalChainGoesOnThroughTheNextPoints)
{
    std::vector<u32> specs;
    Double undeliver;
    // Notes a1 of every B0:20h call. It holds a reference to `specs`, so the machine must not make
    // that call once this test's locals are gone.
    undeliver.action = [&specs](CPUState* ctx) { specs.push_back(ctx->gpr[kA1]); };
    m.stand_in(0xBFC7F400, undeliver);
    m.set_kernel_call(0xB0, 0x20, 0xBFC7F400);
    base();
    m.r[kS0] = 0xB0;
    m.r[kS1] = 0xF0000000;
    // The body's tail releases 32 bytes, so starting this far down brings sp back to kFrame at the
    // end.
    m.r[kSp] = kFrame - 32;  // the frame of 0x6F8: ra at +28
    // The return address has to be in the frame, since every call in the chain overwrites ra.
    // Reaching kSentinel is what ends the run as Returned.
    m.put_word(kFrame - 32 + 28, kSentinel);
    m.put_word(kFrame - 32 + 24, 0xF0000000);
    m.put_word(kFrame - 32 + 20, 0xB0);
    // Unlike the direct calls of the cases, this carries on through the calls and their returns,
    // so each ra left by one entry has to lead to the next.
    ASSERT_EQ(m.run(0x720), End::Returned);
    EXPECT_EQ(specs, (std::vector<u32>{0x80, 0x8000, 0x100, 0x200}));
    EXPECT_EQ(m.r[kSp], kFrame) << "the frame released by the body's own tail";
}

// The installer's jump with a1 = 0 and a0 = 1 makes 0x462C the first node of queue 1.
TEST_F(KernelEntries, TheInstallersJumpLinksItsNodeFirstInTheQueue)
{
    base();
    // Four queue heads of 8 bytes each, all emptied, so that the node linked below is the first;
    // the head of queue 1 is at offset 8.
    m.fill(kTestChains, 32, 0);
    m.r[kA0] = 1;
    m.r[kA1] = 0;
    // The installer jumps and does not call, so ra stays as set here and the queue routine returns
    // straight to the sentinel.
    m.r[kRa] = kSentinel;
    ASSERT_EQ(m.run(0x1CC0), End::Returned);
    EXPECT_EQ(m.word(kTestChains + 8), 0x462Cu);
}

} // namespace
