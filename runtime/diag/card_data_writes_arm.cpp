#include "runtime/diag/trace_rings_internal.h"

using namespace trace_rings;

void card_data_writes_arm(u8 received_byte, u16 card_state, u8 data_index, u8 slot)
{
    g_card_watch = CardWatch{1, received_byte, card_state, data_index, slot};
    refresh_store_hooks();
}
