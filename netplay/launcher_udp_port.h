// Whether a UDP port is free on this machine (a socket bound briefly to 0.0.0.0 and the
// port, never sending anything), and the port part of an endpoint text "host:port".
#pragma once

#include <cstddef>

int rez_net_startup();
int launcher_udp_port_available(int port);
// The first of `count` ports from `start` (never past 65535) that binds; -1 when none.
int launcher_udp_find_free_port(int start, int count);
// "0.0.0.0:%d" with the first free port of 7778-7809; 0 on success, -1 otherwise.
int launcher_udp_prepare_guest_bind(char* buffer, size_t size);
int launcher_endpoint_port(const char* endpoint);
int launcher_endpoint_set_port(char* endpoint, size_t size, int port);
