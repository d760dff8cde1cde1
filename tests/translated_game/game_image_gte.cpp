// The GTE library's data in the standard game image.
#include "guest/bios_exception_entry.h"
#include "tests/translated_game/game_image.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/gte_oracle.h"
#include "translated_game/gte_addresses.h"

namespace gametest {

void add_gte_data(GameImage& image)
{
    // The patch words the start-up lays over the kernel's handler. The game's own are not
    // available; these do what the handler's own first fourteen words do (the kernel's
    // entry as the assembler makes it), so that an exception taken once they lie there
    // runs the patched entry, interpreted from RAM, to the same end.
    using namespace guest_words;
    ExceptionPatch patch{};
    const u32 head = (bios_exception_entry_head - bios_exception_entry_address) / 4;
    for (u32 i = 0; i < patch.size(); ++i)
        patch[i] = bios_exception_entry[head + i];
    image.bytes(game::kGteExceptionPatchWords, exception_patch_bytes(patch));
    // The matrix stack starts empty.
    image.word(game::kGteMatrixStackOffset, 0);
    image.text_before(game::kGteMatrixOverflowText, game::kGteMatrixUnderflowText, kMatrixOverflowTextValue);
    image.text_before(game::kGteMatrixUnderflowText, game::kGteSinCosTable, kMatrixUnderflowTextValue);
    image.words(game::kGteSinCosTable, gte::sin_cos_table());
}

} // namespace gametest
