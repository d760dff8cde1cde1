/* The second executable the booted program loads and starts (SECOND.EXE): the execute
 * routine calls its entry with the caller's two arguments; it writes what it got and its
 * mark into the block the second one names and returns. */
#include "guest.h"
#include "boot_program.h"

void second_entry(u32 value, volatile u32* out)
{
    out[0] = value;
    out[1] = BOOT_SECOND_MARK;
}
