/*
 * Reads IPv4 and IPv6 socket addresses through the generic sockaddr, choosing the layout by its
 * family.
 */
#include "socket_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

namespace qvsim {

bool is_loopback(const sockaddr* a) {
  if (a->sa_family == AF_INET)
    return ntohl(reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr) >> 24 == 127;
  if (a->sa_family == AF_INET6) {
    const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr;
    return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
  }
  return false;
}

std::string numeric_host(const sockaddr* a, socklen_t n) {
  char host[NI_MAXHOST] = "?";
  getnameinfo(a, n, host, sizeof host, nullptr, 0, NI_NUMERICHOST);
  return host;
}

uint16_t port_of(const sockaddr* a) {
  return ntohs(a->sa_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(a)->sin6_port
                                        : reinterpret_cast<const sockaddr_in*>(a)->sin_port);
}

std::string peer_name(const sockaddr* a, socklen_t n) {
  const std::string host = numeric_host(a, n);
  // The brackets keep an IPv6 host's own colons apart from the one before the port.
  return (a->sa_family == AF_INET6 ? "[" + host + "]" : host) + ":" + std::to_string(port_of(a));
}

}  // namespace qvsim
