/*
 * Builds the list on first call, whichever static constructor comes first.
 */
#include "tests/build/registry.h"

std::vector<unsigned>& self_registered_entries()
{
    static std::vector<unsigned> entries;
    return entries;
}
