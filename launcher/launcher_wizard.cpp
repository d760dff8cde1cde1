// The first-run setup wizard and its progress dialog.
#include "launcher/launcher_screens.h"

void draw_setup_wizard_modal(LauncherModel*, const LauncherTheme*)
{
}
