// The one frontend service the runtime's input module names that a launcher test can
// reach (through the controller-map object the linker may pull in with the keyboard
// binds): where the executable lives. Linked as an object, so it is there whatever the
// linker pulls in late.
#include <string>

#include "runtime/host_input/host_input_services.h"

std::string exe_dir_from_argv(const char*)
{
    return ".";
}
