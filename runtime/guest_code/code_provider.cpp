/*
 * Wraps automatic compilation in one static operation table, so callers get a valid provider even
 * before init.
 */
#include "runtime/guest_code/code_provider.h"

#include "runtime/guest_code/autocompile.h"
#include "runtime/guest_code/overlay_backend.h"

namespace {

int configured_op()
{
    return autocompile_configured() ? 1 : 0;
}

int busy_op()
{
    return autocompile_busy() ? 1 : 0;
}

// Filled by position: configured, request and busy share a type, so a swapped order would still
// compile.
const CodeProvider s_gcc = {"gcc", configured_op, autocompile_request, busy_op, autocompile_poll_main};
const CodeProvider* s_active = &s_gcc;

} // namespace

void code_provider_init(const char* want, int gcc_toolchain)
{
    overlay_backend_resolve(want, gcc_toolchain);
    s_active = &s_gcc;
}

const CodeProvider* code_provider_active()
{
    return s_active;
}
