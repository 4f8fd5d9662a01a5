// A socket address as the Modbus server speaks of it: whether it is
// loopback, its host as numbers, its port, and both as a peer's name.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>

namespace qvsim {

// 127.0.0.0/8, ::1, or 127.x mapped into IPv6.
bool is_loopback(const sockaddr* a);
// The host as numbers ("127.0.0.1", "::1"); "?" when it has none.
std::string numeric_host(const sockaddr* a, socklen_t n);
uint16_t port_of(const sockaddr* a);
// "127.0.0.1:54300", "[::1]:54300"
std::string peer_name(const sockaddr* a, socklen_t n);

}  // namespace qvsim
