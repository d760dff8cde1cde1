// The debug server: a local TCP service through which a tool on this machine inspects and
// steers the running machine. One request line per connection; the named command runs on
// the guest thread at one of its poll points and answers with JSON text.
//
// The program never starts it (the tests do). It is a peer that reads and writes guest
// memory, so once started it listens on 127.0.0.1 only and serves only requests that carry
// the run's token (the "token" field), which start-up writes into "psx_debug_token" (mode
// 0600) in the run directory. Commands that write files write them only into the run's
// output folder ("psx_debug_out" in the run directory), under a plain file name the client
// gives. The start makes that folder (mode 0700); a folder that is a link, belongs to
// another user or is open to others is not written into, and no file in it is written
// through a link. Connections that have not sent a whole line wait in a table of 128: each
// has a second to show the token and then the request time for its line, and none is closed
// sooner to make room; while the table is full, newcomers wait in the listener's queue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/platform/psx_types.h"

struct CPUState;

struct DebugServerConfig {
    int port = 4370;  // 0: a free port the system picks (tests)
    // Where the token file and the output folder go; empty: the working directory.
    std::string run_dir;
    // How long a request waits for the guest thread before "emu busy or frozen".
    int reply_timeout_ms = 30000;
    // A connection that has not sent a whole line within this is closed unanswered.
    int request_timeout_ms = 5000;
};

inline constexpr int kDebugServerDefaultPort = 4370;
inline constexpr size_t kDebugRequestMax = 8191;
inline constexpr const char* kDebugTokenFile = "psx_debug_token";
inline constexpr const char* kDebugOutputDir = "psx_debug_out";

// ---- Life cycle ----
// Starts the server; 0 when it listens. Fills the debug server's entries of the machine's
// hooks record. A second start while running is refused (-1).
int debug_server_start(const DebugServerConfig& config);
// The same with the default settings and `port` (above 0 replaces the default).
int debug_server_init(int port);
// Stops the I/O thread and closes the sockets; the hooks go back to their inert answers.
int debug_server_shutdown();
// running: 1 while listening; port: the port listened on (or the configured one); last
// error: errno of the failed socket step, 0 when none failed. Any output may be null.
// After a stop the status is that of a server never started: not running, the default
// port, no error (and the output folder is the working directory's again).
void debug_server_get_status(int* running, int* port, int* last_error);
// Runs at most one pending command on the calling (guest) thread.
void debug_server_poll();
int debug_server_is_connected();
// Milliseconds the I/O thread has spent in blocked reply sends, and clients dropped
// (always 0); any thread may ask (the freeze reports do).
u64 debug_server_get_tcp_stall_ms();
u64 debug_server_get_tcp_drops();
void debug_server_set_cpu(CPUState* cpu);
u32 debug_guest_ra();
u32 debug_guest_sp();
// The token of this run (empty before the first start).
const std::string& debug_server_token();

// ---- Reply output (handlers) ----
void debug_server_send_line(const char* text);
void debug_server_send_fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Appends raw text (no line feed), as one piece.
void debug_server_send_raw(const char* text, size_t length);

// ---- Request fields ----
i32 json_get_int(const char* request, const char* name, i32 fallback);
char* json_get_str(const char* request, const char* name, char* buffer, size_t capacity);
void json_escape_string(char* output, const char* text);  // output holds 1,024 bytes
void append_word_array(char* buffer, size_t size, size_t* position, const u32* words, int count);
// Reads a hex string field value (optional 0x/0X prefix); false when it is not hex.
bool debug_parse_hex(const char* text, u32* value);

// ---- Files the commands write ----
// The path of `name` inside the output folder (created with mode 0700 when missing). False
// for anything but a plain file name: empty, longer than 128 characters, ".", "..", a
// leading dot, a slash or backslash, or a character outside letters, digits, '.', '_', '-';
// false as well when the folder is not this user's own (a real folder, owned by this user,
// mode 0700) or something other than a regular file (a link) is already under the name.
// Writers of the path open it without following a link.
bool debug_server_output_path(const char* name, std::string* path);
