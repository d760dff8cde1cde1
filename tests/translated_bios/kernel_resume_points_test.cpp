// The resume points the kernel's dispatch, exception, event, heap and system-call bodies
// declare, in the kseg1 ROM form the pc slot carries (RAM address + 0xBFC1DFD4), against
// the lists the kernel's layout gives for each body, and each body's code range.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runtime/core/guest_routines.h"
#include "translated_bios/routine_set.h"

namespace {

// One expected row. It is local to this file's unnamed namespace, so the type of the same name in
// the neighbouring test, which has other fields, does not clash with it.
struct BodyPoints {
    const char* name;
    u32 range_bytes;
    // Complete and in declaration order; an empty list demands that the body declares no resume
    // point at all.
    std::vector<u32> resumes;
};

TEST(KernelResumePoints, EachBodyDeclaresItsListInTheRomForm)
{
    // Subtracting 0xBFC1DFD4 gives the RAM address: 0xBFC2074C is 0x2778, which is 0x1C into the
    // body at 0x275C and inside its 0x40 bytes. The rows are looked up by name, so their own order
    // does not matter, whereas the order of the values within a row does.
    const std::vector<BodyPoints> bodies = {
        {"VireZAZI_func_00002088", 0x128,
         {0xBFC20064, 0xBFC20070, 0xBFC20090, 0xBFC20098, 0xBFC200A0, 0xBFC200A8, 0xBFC200B8, 0xBFC200C0, 0xBFC200C8,
          0xBFC200CC, 0xBFC200D4, 0xBFC200DC, 0xBFC200E8, 0xBFC200FC, 0xBFC20104, 0xBFC20118, 0xBFC2011C, 0xBFC20130,
          0xBFC20138, 0xBFC20144, 0xBFC2014C, 0xBFC20160, 0xBFC20168, 0xBFC20170, 0xBFC2017C}},
        {"VireZAZI_func_000021B0", 0x158,
         {0xBFC2018C, 0xBFC20198, 0xBFC201AC, 0xBFC201B0, 0xBFC201B8, 0xBFC201CC, 0xBFC201D4, 0xBFC201DC, 0xBFC201E8,
          0xBFC201F4, 0xBFC20208, 0xBFC20210, 0xBFC2021C, 0xBFC20228, 0xBFC20230, 0xBFC20244, 0xBFC20254, 0xBFC20270,
          0xBFC2027C, 0xBFC20298, 0xBFC2029C, 0xBFC202A4, 0xBFC202B8, 0xBFC202CC, 0xBFC202D4}},
        {"VireZAZI_func_00002308", 0x218,
         {0xBFC202E8, 0xBFC202F0, 0xBFC202FC, 0xBFC20304, 0xBFC20308, 0xBFC20318, 0xBFC20330, 0xBFC20338, 0xBFC20344,
          0xBFC20350, 0xBFC2035C, 0xBFC20364, 0xBFC2036C, 0xBFC20378, 0xBFC20388, 0xBFC20394, 0xBFC203A0, 0xBFC203AC,
          0xBFC203B8, 0xBFC203C4, 0xBFC203CC, 0xBFC203D4, 0xBFC203E8, 0xBFC203F4, 0xBFC203FC, 0xBFC20400, 0xBFC20404,
          0xBFC2040C, 0xBFC20418, 0xBFC20428, 0xBFC20434, 0xBFC2043C, 0xBFC20444, 0xBFC20448, 0xBFC20458, 0xBFC20464,
          0xBFC20468, 0xBFC20470, 0xBFC20484, 0xBFC2048C, 0xBFC20494, 0xBFC2049C, 0xBFC204A8, 0xBFC204B4, 0xBFC204C0,
          0xBFC204D8, 0xBFC204E4, 0xBFC204EC}},
        {"VireZAZI_func_00002520", 0x60, {0xBFC20500, 0xBFC20514, 0xBFC20520, 0xBFC20538, 0xBFC20540}},
        {"VireZAZI_func_0000275C", 0x40, {0xBFC2074C}},
        {"VireZAZI_func_00002580", 8, {}},
        {"VireZAZI_func_00002598", 0x30, {}},
        {"VireZAZI_func_000025E0", 0x30, {}},
        {"VireZAZI_func_00002610", 0xD4,
         {0xBFC20610, 0xBFC2061C, 0xBFC20634, 0xBFC20644, 0xBFC20654, 0xBFC20664, 0xBFC20674, 0xBFC2067C, 0xBFC20684,
          0xBFC2068C, 0xBFC2069C, 0xBFC206A8}},
        {"VireZAZI_func_000026E4", 0x78,
         {0xBFC206D0, 0xBFC206DC, 0xBFC206E4, 0xBFC206F4, 0xBFC20704, 0xBFC20714, 0xBFC20724, 0xBFC20728}},
        {"VireZAZI_func_0000279C", 0x10, {}},
        {"VireZAZI_func_000027AC", 0x64, {0xBFC207C0, 0xBFC207CC}},
        {"VireZAZI_func_00002810", 0x15C,
         {0xBFC207E8, 0xBFC207EC, 0xBFC208E8, 0xBFC208F8, 0xBFC20908, 0xBFC20910, 0xBFC20918, 0xBFC20920, 0xBFC20928,
          0xBFC20938}},
        {"VireZAZI_func_0000296C", 0x60, {0xBFC20944}},
        {"VireZAZI_func_000029CC", 0xB4, {}},
        {"VireZAZI_func_00002A80", 0x20, {}},
        {"VireZAZI_func_00002AE0", 0x1C, {}},
        {"VireZAZI_func_00002AFC", 0x18, {}},
        {"VireZAZI_func_00002000", 4, {}},
        {"VireZAZI_func_00002014", 0xC, {}},
        {"VireZAZI_func_00002020", 0x10, {0xBFC1FFF8}},
        {"VireZAZI_func_00002030", 0xC, {0xBFC2000C}},
        {"VireZAZI_func_00002044", 0x14, {0xBFC20024}},
        {"VireZAZI_func_00002060", 0x10, {}},
        {"VireZAZI_func_00002070", 0xC, {0xBFC20048}},
        {"VireZAZI_func_0000207C", 0xC, {}},
    };
    // Indexes the linked list by name once, so each row below needs a single lookup. The pointers
    // refer to the declarations in that list and are not owned here.
    std::map<std::string, const PsxRoutineDecl*> by_name;
    for (const PsxRoutineLink* l = psx_routines_VireZAZI.links; l != nullptr; l = l->next)
        by_name[l->decl->name] = l->decl;
    for (const BodyPoints& b : bodies) {
        SCOPED_TRACE(b.name);
        auto it = by_name.find(b.name);
        // Ends the whole test at the first missing name, because the declaration is dereferenced
        // on the next line. The mismatches further down are EXPECTs and let the remaining rows
        // run.
        ASSERT_NE(it, by_name.end());
        const PsxRoutineDecl& d = *it->second;
        // The code range has to begin at the entry itself, so together with the size it fixes
        // where the body ends: 0x2088 + 0x128 is 0x21B0, the entry of the next row.
        EXPECT_EQ(d.range_start, d.entry);
        EXPECT_EQ(d.range_bytes, b.range_bytes);
        // Copies the declared array by its count. A count of zero gives an empty vector, which is
        // what the rows with {} compare equal to.
        std::vector<u32> declared(d.resumes, d.resumes + d.resume_count);
        EXPECT_EQ(declared, b.resumes);
    }
}

} // namespace
