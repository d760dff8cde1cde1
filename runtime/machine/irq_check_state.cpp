// In an object of its own below the check, so a machine with a double of the check links
// none of it.
#include "runtime/machine/irq_check_state.h"

PsxIrqCheckHot g_irq_check = {0, 0, 0, 0, 0, ~0ull, 0};
u32 g_irq_compiled_resume_pc = 0;
i32 g_irq_handler_checks_settled_enabled = 1;
u64 g_irq_handler_checks_settled = 0;

u32 psx_compiled_irq_resume_pc()
{
    return g_irq_compiled_resume_pc;
}

u32 psx_get_in_exception()
{
    return g_irq_check.in_exception;
}

u32 psx_last_irq_check_pc()
{
    return g_irq_check.last_check_pc;
}
