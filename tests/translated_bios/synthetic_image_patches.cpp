#include "tests/translated_bios/synthetic_image_patches.h"

#include "tests/translated_bios/synthetic_image.h"
#include "translated_bios/kernel_service_addresses.h"

namespace biostest {

// A caller's code after its call of the B0 table service: four instructions of its own
// patching sequence, then it stores the table address (v0) at 0x80180100 and returns
// through the 8-byte frame its code before the call opened (caller_inspection_test.cpp),
// padding after.
const CodeWindow kSkipStoreCaller = {
    0x34091111,  // ori t1, zero, 0x1111
    0x340A2222,  // ori t2, zero, 0x2222
    0x340B3333,  // ori t3, zero, 0x3333
    0x340C4444,  // ori t4, zero, 0x4444
    0x3C018018,  // lui at, 0x8018
    0x340D5555,  // ori t5, zero, 0x5555
    0xAC220100,  // sw v0, 0x100(at)
    0x8FBF0004,  // lw ra, 4(sp)
    0x00000000,  // nop
    0x03E00008,  // jr ra
    0x27BD0008,  // addiu sp, sp, 8
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
};

const CodeWindow kKnownCaller = {0x24010001, 0x24020002, 0x00000000, 0x24030003, 0x3C041234, 0x34845678,
                                 0x10000004, 0x00000000, 0x8C850000, 0x00000000, 0xACA40004, 0x03E00008,
                                 0x00000000, 0x11111111, 0x22222222, 0x33333333};

const CodeWindow kDeclinedCaller = {0x3C02DEAD, 0x3442BEEF, 0x00000000, 0x24420001, 0, 0, 0, 0,
                                    0,          0,          0,          0,          0, 0, 0, 0};

// Words 3/4 and 6/7 build the two addresses the handler stores its setters at:
// 0x80190000 + 0x0140 and 0x80190000 - 0x7FFC.
const CodeWindow kTwoSettersCaller = {0x27BDFFE8, 0xAFBF0010, 0x00000000, 0x3C088019, 0xAD090140, 0x00000000,
                                      0x3C098019, 0xAD2A8004, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
                                      0x00000000, 0x00000000, 0x00000000, 0x00000001};

const CodeWindow kRetryCaller = {0x240800C8, 0x3C010000, 0x00000000, 0xAC284C04, 0x00000000, 0x00000000,
                                 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
                                 0x00000000, 0x00000000, 0x00000000, 0x00000002};

namespace {

u32 mix(u32 w)
{
    u32 x = (w >> 16) ^ w ^ 0x3D;
    x = x + (x << 3);
    x = x ^ (x >> 4);
    x = x * 0x27D4EB2Fu;
    return x ^ (x >> 15);
}

struct Entry {
    u32 hash, handler, name;
};

void table(SyntheticImage& image, u32 at, u32 count, const std::vector<Entry>& entries, u32 first_name)
{
    for (u32 i = 0; i < count; ++i) {
        const Entry e = i < entries.size() ? entries[i] : Entry{0, 0, 0};
        image.words(at + virezazi::kPatchEntryBytes * i, {e.hash, e.handler, first_name + 4 * i});
    }
}

} // namespace

u32 patch_hash(const CodeWindow& words, const u8 (&masks)[4])
{
    u32 h = virezazi::kHashSeed;
    for (u32 i = 0; i < 16; ++i) {
        u32 w = words[i];
        switch ((masks[i / 4] >> (2 * (i % 4))) & 3) {
        case 1:
            w &= 0xFFFF0000;
            break;
        case 2:
            w &= 0xFC000000;
            break;
        case 3:
            w = 0;
            break;
        default:
            break;
        }
        h = (mix(w) + h) * 0xB503198Fu;
    }
    return h;
}

void add_patch_tables(SyntheticImage& image)
{
    using namespace virezazi;
    table(image, kBPatchTable, kBPatchEntries,
          {{patch_hash(kSkipStoreCaller, kBMasks), 0xBFC08078, 0},
           {patch_hash(kKnownCaller, kBMasks), 0xBFC08060, 0},
           {patch_hash(kDeclinedCaller, kBMasks), kDecliningHandler, 0}},
          kPatchName);
    table(image, kCPatchTable, kCPatchEntries,
          {{patch_hash(kTwoSettersCaller, kCMasks), 0xBFC0810C, 0}, {patch_hash(kRetryCaller, kCMasks), 0xBFC080AC, 0}},
          kPatchName + 0x100);
    image.bytes(kCPatchMasks, std::string_view(reinterpret_cast<const char*>(kCMasks), 4));
    image.bytes(kBPatchMasks, std::string_view(reinterpret_cast<const char*>(kBMasks), 4));
}

} // namespace biostest
