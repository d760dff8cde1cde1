// The GTE library's data in the standard game image.
#include "tests/translated_game/game_image.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/gte_oracle.h"
#include "translated_game/gte_addresses.h"

namespace gametest {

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
    image.text_before(game::kGteMatrixOverflowText, game::kGteMatrixUnderflowText, kMatrixOverflowTextValue);
    image.text_before(game::kGteMatrixUnderflowText, game::kGteSinCosTable, kMatrixUnderflowTextValue);
    image.words(game::kGteSinCosTable, gte::sin_cos_table());
}

} // namespace gametest
