#include "modbus_server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "socket_address.h"

namespace qvsim {

namespace {

// What a client may have sent and the server not yet handled: a few whole
// requests. Past that, the server reads on once it has served them.
constexpr size_t kInBuffer = 8 * kMaxFrame;
// Requests of one client served in one round before the next client's turn;
// connections taken in one round (the rest wait in the queue for the next).
constexpr unsigned kPerRound = 64, kAcceptsPerRound = 64;

// Room for the clients the server takes, whatever the soft limit on
// descriptors it was started with.
void make_room_for(unsigned clients) {
  rlimit r{};
  if (getrlimit(RLIMIT_NOFILE, &r) != 0) return;
  const rlim_t want = rlim_t{clients} + 64;
  if (r.rlim_cur != RLIM_INFINITY && r.rlim_cur < want) {
    r.rlim_cur = r.rlim_max == RLIM_INFINITY ? want : std::min(want, r.rlim_max);
    setrlimit(RLIMIT_NOFILE, &r);
  }
}

}  // namespace

struct ModbusServer::Client {
  int fd;
  std::string peer;
  std::vector<uint8_t> in;   // received, not yet handled
  std::vector<uint8_t> out;  // the reply not yet sent, from sent on
  size_t sent = 0;
  int64_t waiting_since = -1;  // half a request, or a reply the client does not take, since
  bool hung_up = false;
  bool replying() const { return sent < out.size(); }
  // A whole request to serve (or bytes that are not Modbus TCP, to drop it).
  bool ready() const { return !replying() && frame_length(in.data(), in.size()) != 0; }
};

ModbusServer::ModbusServer(LoadedModule& module, const RegisterMap& map, ServeOptions options)
    : module_(module),
      options_(std::move(options)),
      handler_(module, map, options_.lock_step, options_.log, options_.identity, stats_) {}

ModbusServer::~ModbusServer() {
  for (Client* c : clients_) {
    ::close(c->fd);
    delete c;
  }
  if (listener_ >= 0) ::close(listener_);
}

int64_t ModbusServer::now_ns() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool ModbusServer::listen(std::string& error) {
  std::string host = options_.address;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  // An address as it is; a name only when it resolves to loopback (the
  // first such address it resolves to).
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* found = nullptr;
  const bool literal = getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0;
  if (!literal) {
    hints.ai_flags = 0;
    if (const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found); rc != 0) {
      error = "--listen '" + options_.address + "' is neither an address nor a host name that resolves (" +
              gai_strerror(rc) + ")";
      return false;
    }
  }
  const addrinfo* chosen = nullptr;
  std::string seen;
  for (const addrinfo* a = found; a && !chosen; a = a->ai_next) {
    if (literal || is_loopback(a->ai_addr)) chosen = a;
    else seen += (seen.empty() ? "" : ", ") + numeric_host(a->ai_addr, a->ai_addrlen);
  }
  if (!chosen) {
    freeaddrinfo(found);
    error = "--listen '" + options_.address + "' resolves to " + seen +
            ", not to loopback (to listen beyond loopback, give the address itself)";
    return false;
  }
  sockaddr_storage address{};
  std::memcpy(&address, chosen->ai_addr, chosen->ai_addrlen);
  const socklen_t length = chosen->ai_addrlen;
  freeaddrinfo(found);
  auto* a = reinterpret_cast<sockaddr*>(&address);
  if (a->sa_family == AF_INET6) reinterpret_cast<sockaddr_in6*>(a)->sin6_port = htons(options_.port);
  else reinterpret_cast<sockaddr_in*>(a)->sin_port = htons(options_.port);
  bound_ = numeric_host(a, length);
  loopback_ = is_loopback(a);

  listener_ = ::socket(a->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int on = 1;
  if (listener_ >= 0) {
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (a->sa_family == AF_INET6) setsockopt(listener_, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  }
  // A backlog the kernel allows at most: clients that connect and close in
  // a loop never wait for a place in the queue.
  if (listener_ < 0 || ::bind(listener_, a, length) != 0 || ::listen(listener_, SOMAXCONN) != 0) {
    error = "cannot listen on " + peer_name(a, length) + ": " + std::strerror(errno);
    return false;
  }
  sockaddr_storage bound{};
  socklen_t n = sizeof bound;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &n);
  port_ = port_of(reinterpret_cast<sockaddr*>(&bound));
  make_room_for(options_.max_clients);
  return true;
}

void ModbusServer::accept_clients() {
  for (unsigned k = 0; k < kAcceptsPerRound; ++k) {
    sockaddr_storage from{};
    socklen_t n = sizeof from;
    const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&from), &n, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // Out of descriptors: the connection waits in the queue until a
        // client leaves (the listener is not polled meanwhile).
        std::fprintf(options_.err, "qvsim: cannot accept a client: %s (%zu clients connected)\n", std::strerror(errno),
                     clients_.size());
        accept_paused_ = true;
      }
      return;
    }
    const std::string peer = peer_name(reinterpret_cast<sockaddr*>(&from), n);
    if (clients_.size() >= options_.max_clients) {
      ::close(fd);
      ++stats_.turned_away;
      std::fprintf(options_.err, "qvsim: turned away client %s: %zu clients are connected (--max-clients %u)\n",
                   peer.c_str(), clients_.size(), options_.max_clients);
      continue;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // a reply goes out whole at once
    auto* c = new Client{fd, peer, {}, {}, 0, -1, false};
    c->in.reserve(kInBuffer);
    clients_.push_back(c);
    ++stats_.clients;
  }
}

bool ModbusServer::receive(Client& c) {
  if (c.hung_up || c.in.size() >= kInBuffer) return true;
  uint8_t buffer[kInBuffer];
  const ssize_t n = ::recv(c.fd, buffer, kInBuffer - c.in.size(), MSG_DONTWAIT);
  if (n > 0) c.in.insert(c.in.end(), buffer, buffer + n);
  else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) c.hung_up = true;
  return true;
}

bool ModbusServer::send_pending(Client& c) {
  while (c.replying()) {
    const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
    c.sent += static_cast<size_t>(n);
  }
  c.out.clear();
  c.sent = 0;
  return true;
}

// Serves the client's whole requests, one reply at a time, while the budget
// lasts; false when the client is to be dropped.
bool ModbusServer::serve(Client& c, unsigned& budget) {
  for (unsigned k = 0; k < kPerRound && budget > 0 && c.ready() && !handler_.failed(); ++k) {
    const int length = frame_length(c.in.data(), c.in.size());
    if (length < 0) return false;  // not Modbus TCP
    if (!handler_.handle(c.in.data(), static_cast<size_t>(length), c.peer, c.out)) return false;
    c.in.erase(c.in.begin(), c.in.begin() + length);
    --budget;
    if (!send_pending(c)) return false;
  }
  return true;
}

// The poll list: the listener first (unless accepting waits for a client to
// leave), then each client in turn, watched for what it can take now. The
// wait comes back shortened to nothing while a whole request waits and the
// budget lasts, and to the first stall that falls due.
int64_t ModbusServer::watch(std::vector<pollfd>& fds, unsigned budget, int64_t now, int64_t wait_ns) const {
  fds.clear();
  fds.push_back({accept_paused_ ? -1 : listener_, POLLIN, 0});
  for (const Client* c : clients_) {
    short events = 0;
    if (c->ready()) {
      if (budget > 0) wait_ns = 0;
    } else if (!c->hung_up && c->in.size() < kInBuffer) {
      events |= POLLIN | POLLRDHUP;
    }
    if (c->replying()) events |= POLLOUT;
    if (c->waiting_since >= 0) wait_ns = std::min(wait_ns, std::max<int64_t>(0, c->waiting_since + stall_ns() - now));
    fds.push_back({c->fd, events, 0});
  }
  return wait_ns;
}

// One client's turn after the poll: what it can take is sent, what it sent
// is read, its whole requests are served; false when it is to be dropped
// (it failed, stalled too long, or hung up with nothing left to answer).
bool ModbusServer::attend(Client& c, short events, unsigned& budget, int64_t now) {
  bool ok = true;
  if (events & POLLOUT) ok = send_pending(c);
  if (ok && (events & (POLLIN | POLLRDHUP | POLLHUP | POLLERR))) ok = receive(c);
  if (ok) ok = serve(c, budget);
  // Half a request, or a reply not taken: the clock of the stall.
  const bool waiting = c.replying() || (!c.in.empty() && !c.ready());
  if (!waiting) c.waiting_since = -1;
  else if (c.waiting_since < 0) c.waiting_since = now;
  if (ok && waiting && now - c.waiting_since > stall_ns()) ok = false;
  if (ok && c.hung_up && !c.ready() && !c.replying()) ok = false;  // gone, and nothing left to answer
  return ok;
}

// A client dropped: its connection closed, and room again for one waiting
// in the queue.
void ModbusServer::drop(Client* c) {
  ::close(c->fd);
  delete c;
  accept_paused_ = false;
}

// The cycle, when its time has come in real time: then the budget is full
// again and the next cycle a period on (or a period from now, when the
// schedule has fallen more than a period behind).
void ModbusServer::cycle_when_due(int64_t& next, unsigned& budget) {
  const int64_t period = module_.period_ns();
  if (now_ns() < next) return;
  stats_.lateness.add(now_ns() - next);
  handler_.cycle();
  budget = kRequestsPerCycle;
  next += period;
  if (now_ns() - next > period) {  // more than a period behind: start the schedule again
    ++stats_.overruns;
    next = now_ns() + period;
  }
}

bool ModbusServer::run(std::string& error) {
  const int64_t period = module_.period_ns();
  int64_t next = now_ns() + period;
  unsigned budget = kRequestsPerCycle;  // left until the next cycle, in real time
  std::vector<pollfd> fds;
  while (!(options_.stop && *options_.stop)) {
    if (handler_.failed()) {
      error = handler_.failure() + "; stopped, so that no write goes unlogged";
      return false;
    }
    const bool cycling = !options_.lock_step && handler_.running();
    int64_t now = now_ns();
    if (!cycling) {
      next = now + period;  // a stopped run starts again a period after RUN is set
      budget = kRequestsPerCycle;
    }
    // Until the next cycle, or a while, to look at the stop flag again.
    const int64_t wait_ns = watch(fds, budget, now, cycling ? std::max<int64_t>(0, next - now) : 200'000'000);
    const timespec wait{static_cast<time_t>(wait_ns / 1'000'000'000), static_cast<long>(wait_ns % 1'000'000'000)};
    const int rc = ::ppoll(fds.data(), fds.size(), &wait, nullptr);
    if (rc < 0 && errno != EINTR) {
      error = std::string("poll: ") + std::strerror(errno);
      return false;
    }
    const size_t polled = clients_.size();  // those accepted now were not polled
    if (rc > 0 && (fds[0].revents & POLLIN)) accept_clients();
    now = now_ns();
    std::vector<Client*> keep;
    for (size_t i = 0; i < clients_.size(); ++i) {
      if (attend(*clients_[i], i < polled ? fds[i + 1].revents : 0, budget, now)) keep.push_back(clients_[i]);
      else drop(clients_[i]);
    }
    clients_ = std::move(keep);
    if (cycling) cycle_when_due(next, budget);
  }
  if (handler_.failed()) {
    error = handler_.failure();
    return false;
  }
  return true;
}

}  // namespace qvsim
