// The VireZAZI backend: its descriptor, the dispatch rows gathered from the routines'
// declarations (sorted, one per key, every key the table's form of the entry or resume
// value) and a kernel body that stops running once its RAM copy changes (a routine whose
// charges miss its block starts does not compile). Which rows there must be is not taken
// from the declarations: listed_rows_test.cpp holds the table against the listing of them.
#include <gtest/gtest.h>

#include <map>

#include "runtime/core/guest_routines.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/kit/translated_kit.h"
#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/table_keys.h"
#include "translated_bios/boot_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/virezazi_backend.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kLow29 = 0x1FFFFFFF;
constexpr u32 kT0 = 8;
constexpr u32 kT1 = 9;
constexpr u32 kV0 = 2;
constexpr u32 kKernelImagePhys = 0x1FC1E4D4;

TEST(VireZaziBackend, IsTheBuiltInImageOfTheBuildSetting)
{
    const PsxBiosBackend* found = psx_bios_find(kImageId);
    ASSERT_EQ(found, &VireZAZI_psx_bios_backend);
    EXPECT_EQ(psx_bios_bundled(), found);
    const PsxBiosImage& image = *found->image;
    EXPECT_EQ(image.size, 0x80000u);
    EXPECT_EQ(image.crc32, static_cast<u32>(DUREZAVOR_VIREZAZI_CRC32));
    EXPECT_EQ(image.bundled, 1);
    EXPECT_EQ(found->routines, &psx_routines_VireZAZI);
    EXPECT_EQ(image.kbless_ram_lo, kKernelRam);
    EXPECT_EQ(image.kbless_ram_hi, kKernelRamEnd);
    EXPECT_EQ(kBiosRomBase + image.kbless_rom_off, kKernelImagePhys);
}

TEST(VireZaziBackend, RowsAreGatheredFromTheDeclarationsSortedAndUnique)
{
    BiosMachine m;
    u32 count = 0;
    const PsxBiosDispatchEntry* rows = psx_bios_dispatch_table(&count);
    ASSERT_NE(rows, nullptr);

    // Every declared entry and resume point, with the row it must have.
    struct Expected {
        u32 resume_pc;
        PsxTranslatedFn function;
        const char* name;
    };
    std::map<u32, Expected> expected;
    u32 declared = 0;
    for (const PsxRoutineLink* l = psx_routines_VireZAZI.links; l != nullptr; l = l->next) {
        const PsxRoutineDecl& d = *l->decl;
        EXPECT_TRUE(expected.emplace(table_key_of(d.entry), Expected{0, d.function, d.name}).second) << d.name;
        for (u32 i = 0; i < d.resume_count; ++i) {
            // A resume point with a specialised entry runs that entry with the pc slot 0;
            // the others re-enter the body with the resume value.
            Expected row{d.resumes[i], d.function, d.name};
            for (u32 e = 0; d.specialised != nullptr && e < d.specialised->count; ++e)
                if (d.specialised->items[e].resume == d.resumes[i])
                    row = Expected{0, d.specialised->items[e].function, d.specialised->items[e].name};
            EXPECT_TRUE(expected.emplace(table_key_of(d.resumes[i]), row).second)
                << d.name << std::hex << " resume 0x" << d.resumes[i];
        }
        declared += 1 + d.resume_count;
    }
    ASSERT_EQ(count, declared) << "one row per entry and resume point";
    for (u32 i = 0; i < count; ++i) {
        if (i > 0) {
            EXPECT_LT(rows[i - 1].address, rows[i].address) << "sorted by key, each key once (row " << i << ")";
        }
        auto it = expected.find(rows[i].address);
        ASSERT_NE(it, expected.end()) << std::hex << "row key 0x" << rows[i].address << " is declared by no routine";
        EXPECT_EQ(rows[i].resume_pc, it->second.resume_pc) << it->second.name;
        EXPECT_EQ(rows[i].function, it->second.function) << it->second.name;
    }

    // Rows as their routines' descriptions name them.
    struct Named {
        u32 key;
        u32 resume_pc;
        u32 body;  // the entry of the body the row runs
    };
    const Named named[] = {
        {0x1FC00000, 0, kResetVector},
        {0x1FC002A8, 0xBFC002A8, kStartup},
        {0x1FC00394, 0xBFC00394, kStartup},
        {0x1FC000B8, 0xBFC000B8, kExitPath},
        {0x1FC0846C, 0xBFC0846C, kStartupListRunner},
        {0x1FC05AEC, 0xBFC05AEC, kFindSubstring},
        {0x1FC086D8, 0xBFC086D8, kBlockFill},
        {0x00002A80, 0, kA0Dispatcher},
    };
    std::map<u32, const PsxRoutineDecl*> by_entry;
    for (const PsxRoutineLink* l = psx_routines_VireZAZI.links; l != nullptr; l = l->next)
        by_entry[l->decl->entry & kLow29] = l->decl;
    for (const Named& n : named) {
        const PsxBiosDispatchEntry* row = nullptr;
        for (u32 i = 0; i < count; ++i)
            if (rows[i].address == n.key)
                row = &rows[i];
        ASSERT_NE(row, nullptr) << std::hex << "no row 0x" << n.key;
        EXPECT_EQ(row->resume_pc, n.resume_pc) << std::hex << "row 0x" << n.key;
        ASSERT_TRUE(by_entry.count(n.body & kLow29));
        EXPECT_EQ(row->function, by_entry[n.body & kLow29]->function) << std::hex << "row 0x" << n.key;
    }
}

TEST(VireZaziBackend, AKernelBodyStopsRunningOnceItsRamCopyChanges)
{
    BiosMachine m;
    m.install_kernel_calls();
    m.set_kernel_call(kA0Vector, 0x1B, kLength);
    m.put_text(0x80100000, "four");

    m.r[kT1] = 0x1B;
    ASSERT_EQ(m.call(kA0Vector, {0x80100000}), End::Returned);
    EXPECT_EQ(m.r[kV0], 4u);
    EXPECT_EQ(m.r[kT0], 0xA0u) << "the translated dispatcher ran while its RAM copy equals the image (its tag in t0)";

    // The guest rewrites the dispatcher's first two words: jr ra; addiu v0, zero, 99.
    psx_write_word(kA0Dispatcher, 0x03E00008);
    psx_write_word(kA0Dispatcher + 4, 0x24020063);
    m.r[kT1] = 0x1B;
    ASSERT_EQ(m.call(kA0Vector, {0x80100000}), End::Returned);
    EXPECT_EQ(m.r[kV0], 99u) << "the changed guest code ran";
    EXPECT_EQ(m.r[kT0], kA0Dispatcher) << "not the translation of the old bytes (t0 as the vector left it)";
}

} // namespace
