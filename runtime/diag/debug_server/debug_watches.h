// The debug server's call/return and value watches.
#pragma once

// Server start: the 8 byte watchpoints cleared.
void debug_watches_start();

// The byte watchpoint scan, once per host frame: each active watchpoint whose byte changed
// since it was last seen queues a "watchpoint" event line for the next reply. Nothing while
// FMV quiet is on or the server is not running. The number of events queued.
int debug_server_check_watchpoints();
