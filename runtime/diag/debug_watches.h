// The debug server's call/return and value watches.
#pragma once

// Server start: the 8 byte watchpoints cleared.
void debug_watches_start();
