#include "runtime/platform/log.h"

int main(int, char**)
{
    psx_log_setup_streams();
    psx_log_error("this build has no machine to run yet");
    return 1;
}
