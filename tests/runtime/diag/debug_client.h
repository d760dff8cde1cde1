// A small TCP client for the debug server tests: one request line per connection, the
// whole answer read until the server closes.
#pragma once

#include <string>

namespace debug_client {

// Sends `text` as it is (the caller adds the line feed) and reads until the server closes
// or timeout_ms pass without data.
std::string exchange(int port, const std::string& text, int timeout_ms = 10000);

// {"cmd":"<cmd>","id":<id>,"token":"<token>"<fields>}\n, fields starting with a comma.
std::string request(const std::string& cmd, int id, const std::string& token, const std::string& fields = "");

} // namespace debug_client
