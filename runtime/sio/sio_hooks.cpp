/*
 * Starts the hook record with functions that do nothing, so both hooks are callable before
 * diagnostics fills it.
 */
#include "runtime/sio/sio_hooks.h"

namespace {

constexpr SioHooks s_none = {
    .card_data_writes_arm = [](u8, u16, u8, u8) -> void {},
    .card_read_summary_record = [](u8, u8, u16, u8, u8, const u8*) -> void {},
};

} // namespace

constinit SioHooks g_sio_hooks = s_none;

SioHooks sio_hooks_none()
{
    return s_none;
}
