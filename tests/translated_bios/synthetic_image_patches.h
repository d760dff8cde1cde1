// The patch tables of the synthetic image (the caller inspection's B and C tables and their
// mask bytes) and the code windows of the test's own callers whose masked hashes the
// entries carry. The user's image has tables of its own; these hold only what the tests
// need: a few entries with handlers of every kind, the rest never matching.
#pragma once

#include <array>
#include <vector>

#include "runtime/platform/psx_types.h"

namespace biostest {

class SyntheticImage;

using CodeWindow = std::array<u32, 16>;

// B table (selector 0), masks {0x00, 0x55, 0xAA, 0xFF}: words 0-3 whole, 4-7 their upper
// halves, 8-11 their opcodes, 12-15 ignored.
//   entry 0: kSkipStoreCaller, handler 0xBFC08078 (answers 1)
//   entry 1: kKnownCaller, handler 0xBFC08060 (answers 2)
//   entry 2: kDeclinedCaller, handler kDecliningHandler (guest code in RAM the test puts
//            there, answering 0)
// C table (selector 1), masks all whole:
//   entry 0: kTwoSettersCaller, handler 0xBFC0810C
//   entry 1: kRetryCaller, handler 0xBFC080AC
// Every other entry has the hash 0 and no handler. Entry i's name is kPatchName + 4 i.
extern const CodeWindow kSkipStoreCaller;
extern const CodeWindow kKnownCaller;
extern const CodeWindow kDeclinedCaller;
extern const CodeWindow kTwoSettersCaller;
extern const CodeWindow kRetryCaller;
inline constexpr u32 kDecliningHandler = 0x80180800;
inline constexpr u32 kPatchName = 0xBFC7E000;
inline constexpr u8 kBMasks[4] = {0x00, 0x55, 0xAA, 0xFF};
inline constexpr u8 kCMasks[4] = {0x00, 0x00, 0x00, 0x00};

// The masked hash of a window as the patch tables carry it (the ROM's own tables were
// made the same way).
u32 patch_hash(const CodeWindow& words, const u8 (&masks)[4]);

// Writes both tables and their mask bytes.
void add_patch_tables(SyntheticImage& image);

} // namespace biostest
