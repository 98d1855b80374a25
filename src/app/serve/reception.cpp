/*
 * Runs a single-threaded epoll loop that takes new connections, gathers their header bytes in
 * waiting_, and passes a socket on through ready_ once the blank line has come. Workers give
 * sockets back with keep() or close_gently(), which append to handed_ under its mutex and write to
 * the eventfd; the loop then moves them into waiting_. So waiting_ has no lock of its own: it
 * belongs to the thread in run(), and close_all() must not overlap with that. A socket in waiting_
 * is watched by epoll under its connection id, and leaves both before ready_ receives it.
 */
#include "app/serve/reception.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

namespace tolvan::app::serve {

namespace {

// The epoll data of the listening socket and of the eventfd: ids of
// connections begin at 1 and never reach these.
constexpr std::uint64_t kListening = ~std::uint64_t{0};
constexpr std::uint64_t kWake = ~std::uint64_t{0} - 1;

// A connection closed gently: how long, and how many bytes, of what its
// client still sends are read and dropped.
constexpr std::chrono::milliseconds kClosing{500};
constexpr std::size_t kMostDropped = std::size_t{4} << 20;

std::string numeric_address(const sockaddr_storage& a) {
  char text[INET6_ADDRSTRLEN] = "";
  if (a.ss_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, text, sizeof text);
  else if (a.ss_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, text, sizeof text);
  return text;
}

// A status without a case here goes out as "Bad Request", so a new one needs its own line.
const char* reason_of(int status) {
  switch (status) {
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Bad Request";
  }
}

}  // namespace

// The body is built first because Content-Length needs its size in bytes. The message must be
// valid UTF-8, or dump() throws.
std::string Reception::answer(int status, const std::string& message) {
  const std::string body = nlohmann::json{{"error", message}}.dump();
  return "HTTP/1.1 " + std::to_string(status) + " " + reason_of(status) +
         "\r\nConnection: close\r\nCache-Control: no-store\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The result counts the blank line itself, so it is also where the body starts: "GET /
// HTTP/1.1\r\n\r\n" is found at 14 and gives 18.
std::size_t Reception::header_end(const std::string& bytes) {
  const std::size_t at = bytes.find("\r\n\r\n");
  return at == std::string::npos ? std::string::npos : at + 4;
}

Reception::Reception(Connections& connections, ReceptionLimits limits, std::function<void(Arrival)> ready)
    : connections_(connections), limits_(limits), ready_(std::move(ready)) {
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (epoll_ < 0 || wake_ < 0) throw std::runtime_error("tolvan serve: no epoll or eventfd for the connections");
  epoll_event e{};
  e.events = EPOLLIN;
  e.data.u64 = kWake;
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &e);
}

Reception::~Reception() {
  close_all();
  ::close(wake_);
  ::close(epoll_);
}

void Reception::close_all() {
  for (auto& [id, w] : waiting_) {
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, w.socket, nullptr);
    connections_.close(id);
    ::close(w.socket);
  }
  waiting_.clear();
  std::vector<Handed> handed;
  {
    std::lock_guard hold(handed_mutex_);
    handed.swap(handed_);
  }
  for (const Handed& h : handed) {
    connections_.close(h.arrival.id);
    ::close(h.arrival.socket);
  }
}

// The entry goes into the list before the eventfd is written. The other way round, the loop could
// wake, find the list empty, and leave the entry lying there until some later wake.
void Reception::hand(Handed h) {
  {
    std::lock_guard hold(handed_mutex_);
    handed_.push_back(std::move(h));
  }
  const std::uint64_t one = 1;
  (void)::write(wake_, &one, sizeof one);
}

void Reception::keep(int socket, Connections::Id id, std::string bytes) {
  hand({{socket, id, std::move(bytes), Clock::now()}, false});
}

void Reception::close_gently(int socket, Connections::Id id) {
  ::shutdown(socket, SHUT_WR);
  hand({{socket, id, {}, Clock::now()}, true});
}

void Reception::add_closing(int socket, Connections::Id id, Clock::time_point now) {
  watch(socket, id, Waiting{socket, {}, true, now, now, false, true, 0});
}

void Reception::watch(int socket, Connections::Id id, Waiting w) {
  epoll_event e{};
  e.events = EPOLLIN | EPOLLRDHUP;
  e.data.u64 = id;
  // The descriptor must not be registered already, or the add fails and the connection is closed.
  if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, socket, &e) != 0) {
    connections_.close(id);
    ::close(socket);
    return;
  }
  waiting_.emplace(id, std::move(w));
}

void Reception::add(int socket, Connections::Id id, std::string bytes, bool kept, Clock::time_point now) {
  Waiting w{socket, std::move(bytes), false, now, now, kept};
  // A new connection's request begins with the connection; a kept one's
  // with its first byte.
  w.begun = !kept || !w.bytes.empty();
  // A next request that came along with the previous one may be whole already. Its client may send
  // nothing more, so waiting for epoll would end in a timeout.
  if (header_end(w.bytes) != std::string::npos) {
    ready_({socket, id, std::move(w.bytes), now});
    return;
  }
  watch(socket, id, std::move(w));
}

// Status 0 closes without an answer. Otherwise the answer is sent without waiting, so a client
// that does not read cannot hold up the loop. The entry is erased here, so a caller's reference or
// iterator to it is dead afterwards.
void Reception::drop(Connections::Id id, int status, const std::string& message) {
  auto it = waiting_.find(id);
  if (it == waiting_.end()) return;
  const int s = it->second.socket;
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, s, nullptr);
  if (status) {
    const std::string a = answer(status, message);
    (void)::send(s, a.data(), a.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(s, SHUT_WR);
  }
  waiting_.erase(it);
  // The id is given up while the descriptor is still open: once closed, its number can be reused
  // by the next accept.
  connections_.close(id);
  ::close(s);
}

void Reception::read_from(Connections::Id id, Clock::time_point now) {
  auto it = waiting_.find(id);
  if (it == waiting_.end()) return;
  Waiting& w = it->second;
  for (;;) {
    char buf[16 * 1024];
    const ssize_t n = ::recv(w.socket, buf, w.closing ? sizeof buf : 4096, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) return drop(id, 0, "");  // closed, pushed out, or failed
    if (w.closing) {
      w.dropped += static_cast<std::size_t>(n);
      if (w.dropped > kMostDropped) return drop(id, 0, "");
      continue;
    }
    if (!w.begun) {
      w.begun = true;
      w.started = now;
    }
    w.last = now;
    // The blank line can be split between two reads, so the search backs up three bytes. With 100
    // bytes held, ending in "\r\n\r", and "\n" arriving, it starts at 97 and finds the match
    // there.
    const std::size_t searched = w.bytes.size() >= 3 ? w.bytes.size() - 3 : 0;
    w.bytes.append(buf, static_cast<std::size_t>(n));
    const std::size_t end = w.bytes.find("\r\n\r\n", searched);
    if (end != std::string::npos) {
      if (end + 4 > limits_.header_bytes) break;
      ::epoll_ctl(epoll_, EPOLL_CTL_DEL, w.socket, nullptr);
      // The bytes are moved out before the erase, which destroys what w refers to. Had the socket
      // stayed in epoll, this loop would go on reading bytes meant for its new owner, and watch()
      // would fail when it came back.
      Arrival a{w.socket, id, std::move(w.bytes), w.started};
      waiting_.erase(it);
      ready_(std::move(a));
      return;
    }
    if (w.bytes.size() > limits_.header_bytes) break;
  }
  drop(id, 431, "the request's header is larger than " + std::to_string(limits_.header_bytes / 1024) + " KiB");
}

void Reception::expire(Clock::time_point now) {
  // The ids are collected first because drop() erases from waiting_, which would invalidate the
  // iterator of a loop over it.
  std::vector<std::pair<Connections::Id, int>> cut;
  for (const auto& [id, w] : waiting_) {
    if (w.closing) {
      if (now - w.started >= kClosing) cut.emplace_back(id, 0);
    } else if (!w.begun) {
      // A kept connection with no next request: closed without a word.
      if (now - w.last >= limits_.keep_alive) cut.emplace_back(id, 0);
    } else if (now - w.started >= limits_.request) {
      // Counted from the request's start, which new bytes do not move, so a client sending one
      // byte a second is still cut.
      cut.emplace_back(id, 1);
    } else if (now - w.last >= limits_.silence) {
      cut.emplace_back(id, 2);
    }
  }
  // Rounds up to whole seconds: 2500 ms gives 3, 10000 ms gives 10.
  const auto seconds = [](std::chrono::milliseconds d) { return std::to_string((d.count() + 999) / 1000); };
  for (const auto& [id, why] : cut) {
    if (why == 0) drop(id, 0, "");
    if (why == 1) drop(id, 408, "the request did not arrive whole within " + seconds(limits_.request) + " s");
    if (why == 2) drop(id, 408, "nothing of the request came for " + seconds(limits_.silence) + " s");
  }
}

void Reception::accept_all(int listening, Clock::time_point now) {
  for (;;) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    // Non-blocking is required: read_from() reads until EAGAIN, and on a blocking socket it would
    // stop the loop for all the other connections.
    const int s = ::accept4(listening, reinterpret_cast<sockaddr*>(&a), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (s < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Out of descriptors (the caps on connections should keep it from
      // happening): the connections under way end first.
      if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return;
    }
    const int one = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const auto id = connections_.open(s, numeric_address(a), now);
    if (!id) {
      const std::string busy = answer(503, "too many connections at once: try again in a moment");
      (void)::send(s, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      ::close(s);
      continue;
    }
    add(s, *id, {}, false, now);
  }
}

void Reception::take_kept(Clock::time_point now) {
  // The eventfd is reset before the list is taken. If it were reset afterwards, an entry added in
  // between would lose its wake. One read clears the count of several hands, and the swap takes
  // all their entries.
  std::uint64_t n = 0;
  (void)::read(wake_, &n, sizeof n);
  std::vector<Handed> handed;
  {
    std::lock_guard hold(handed_mutex_);
    handed.swap(handed_);
  }
  for (Handed& h : handed) {
    if (h.closing)
      add_closing(h.arrival.socket, h.arrival.id, now);
    else
      add(h.arrival.socket, h.arrival.id, std::move(h.arrival.bytes), true, now);
  }
}

bool Reception::run(int listening, const std::function<bool()>& stop) {
  epoll_event e{};
  e.events = EPOLLIN;
  e.data.u64 = kListening;
  if (listening < 0 || ::epoll_ctl(epoll_, EPOLL_CTL_ADD, listening, &e) != 0) return false;
  bool listened = true;
  Clock::time_point expired = Clock::now();
  while (!stop()) {
    epoll_event events[64];
    // The 100 ms limit lets stop() and expire() have their turn even when no socket has anything
    // to report.
    const int n = ::epoll_wait(epoll_, events, 64, 100);
    if (n < 0 && errno != EINTR) {
      listened = false;
      break;
    }
    const Clock::time_point now = Clock::now();
    for (int i = 0; i < n; ++i) {
      const std::uint64_t d = events[i].data.u64;
      if (d == kListening) {
        if (events[i].events & (EPOLLERR | EPOLLHUP)) listened = false;
        accept_all(listening, now);
      } else if (d == kWake) {
        take_kept(now);
      } else {
        read_from(d, now);
      }
    }
    if (!listened) break;
    if (now - expired >= std::chrono::milliseconds(50)) {
      expire(now);
      expired = now;
    }
  }
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, listening, nullptr);
  return listened;
}

}  // namespace tolvan::app::serve
