// arith.c compiled for the host, the reference the interpreted run is compared with.
#include <cstdint>

namespace host_arith {
#include "tests/runtime/guest_code/guest/arith.c"
}

void host_run_all(uint32_t* out)
{
    host_arith::run_all(out);
}
