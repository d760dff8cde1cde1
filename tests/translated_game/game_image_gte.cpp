// The GTE library's data in the standard game image.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/translated_game/game_image.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/gte_oracle.h"
#include "translated_game/gte_addresses.h"

namespace gametest {

namespace {

// A text of the image where the game has one of its own, within the room it has there.
void text_within(GameImage& image, u32 address, u32 room, const char* value)
{
    if (std::strlen(value) + 1 > room) {
        std::fprintf(stderr, "game image: the text at 0x%08X takes more than its %u bytes\n", address, room);
        std::abort();
    }
    image.text(address, value);
}

} // namespace

void add_gte_data(GameImage& image)
{
    // The patch words the start-up lays over the kernel's handler: harmless instructions
    // that name themselves (addiu zero, zero, n), since the game's own are not available.
    ExceptionPatch patch{};
    for (u32 i = 0; i < patch.size(); ++i)
        patch[i] = 0x24000000 | (0x7100 + i);
    image.bytes(game::kGteExceptionPatchWords, exception_patch_bytes(patch));
    // The matrix stack starts empty.
    image.word(game::kGteMatrixStackOffset, 0);
    text_within(image, game::kGteMatrixOverflowText, game::kGteMatrixUnderflowText - game::kGteMatrixOverflowText,
                kMatrixOverflowTextValue);
    text_within(image, game::kGteMatrixUnderflowText, game::kGteSinCosTable - game::kGteMatrixUnderflowText,
                kMatrixUnderflowTextValue);
    image.words(game::kGteSinCosTable, gte::sin_cos_table());
}

} // namespace gametest
