/*
 * Reads and writes one socket for a request while holding it to limits of time and size. read()
 * serves bytes from buffer_, calls fill() when that is empty, and passes what it is about to
 * deliver through count(), which tells header from body. The first limit broken is kept in cut_,
 * and from then on read() fails until begin() starts the next request.
 */
#include "app/serve/request_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace tolvan::app::serve {

namespace {

// Bytes asked of the socket at once.
constexpr std::size_t kRead = 16 * 1024;

// poll() takes a negative time as "wait for ever", so a deadline already past must become 0: -5 ms
// gives 0.
int poll_ms(std::chrono::milliseconds d) {
  return static_cast<int>(std::clamp<long long>(d.count(), 0, 1'000'000));
}

void address_of(const sockaddr_storage& a, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = "";
  if (a.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (a.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

}  // namespace

RequestStream::RequestStream(int socket, const RequestLimits& limits, std::string bytes)
    : socket_(socket), limits_(limits), buffer_(std::move(bytes)) {
  begin(Clock::now());
}

// The buffer and at_end_ are left alone: bytes already read may belong to the next request, and a
// socket that has ended stays ended.
void RequestStream::begin(Clock::time_point start) {
  deadline_ = start + limits_.deadline;
  cut_ = Cut::None;
  failed_ = false;
  in_header_ = true;
  blank_line_ = 0;
  header_seen_ = 0;
  body_seen_ = 0;
  written_ = 0;
}

bool RequestStream::poll_readable(std::chrono::milliseconds most) const {
  pollfd p{socket_, POLLIN, 0};
  for (;;) {
    const int r = ::poll(&p, 1, poll_ms(most));
    if (r < 0 && errno == EINTR) continue;
    return r > 0;
  }
}

bool RequestStream::fill() {
  at_ = 0;
  buffer_.clear();
  if (at_end_) return false;
  for (;;) {
    const auto now = Clock::now();
    if (now >= deadline_) {
      cut_ = Cut::Deadline;
      return false;
    }
    // The cast drops fractions of a millisecond; the one added keeps the wait from ending just
    // before the deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - now) +
                      std::chrono::milliseconds(1);
    // Tells which limit a silent wait has hit. With 1200 ms left and a read timeout of 5000 ms the
    // wait is 1201 ms and the cut is Deadline; with 8000 ms left it is Timeout.
    const bool by_deadline = left <= limits_.read_timeout;
    if (!poll_readable(std::min(left, limits_.read_timeout))) {
      if (by_deadline || Clock::now() >= deadline_) {
        cut_ = Cut::Deadline;
      } else {
        cut_ = Cut::Timeout;
      }
      return false;
    }
    buffer_.resize(kRead);
    const ssize_t n = ::recv(socket_, buffer_.data(), buffer_.size(), 0);
    buffer_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    if (n > 0) return true;
    if (n == 0) {
      at_end_ = true;
      return false;
    }
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
    failed_ = true;
    return false;
  }
}

bool RequestStream::count(const char* p, std::size_t n) {
  std::size_t i = 0;
  // The header ends at its first blank line: "\r\n\r\n".
  while (in_header_ && i < n) {
    const char c = p[i++];
    ++header_seen_;
    static constexpr char kEnd[] = "\r\n\r\n";
    // blank_line_ is how many characters of the ending have matched, and it lasts between calls,
    // so a split ending is still found. A '\r' out of place starts a new match: "\r\r\n\r\n" goes
    // 1, 1, 2, 3, 4.
    blank_line_ = c == kEnd[blank_line_] ? blank_line_ + 1 : (c == '\r' ? 1 : 0);
    if (blank_line_ == 4) in_header_ = false;
    if (header_seen_ > limits_.header_bytes) {
      cut_ = Cut::Header;
      return false;
    }
  }
  // What follows the blank line in the same piece already counts as body.
  body_seen_ += n - i;
  if (body_seen_ > limits_.body_bytes) {
    cut_ = Cut::Body;
    return false;
  }
  return true;
}

bool RequestStream::is_readable() const {
  // Buffered bytes come first, since poll() knows nothing of them and could report an idle socket.
  if (buffered()) return true;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
  return cut_ == Cut::None && poll_readable(std::min(left, limits_.read_timeout));
}

bool RequestStream::is_writable() const {
  pollfd p{socket_, POLLOUT, 0};
  for (;;) {
    const int r = ::poll(&p, 1, poll_ms(limits_.write_timeout));
    if (r < 0 && errno == EINTR) continue;
    return r > 0 && !(p.revents & (POLLERR | POLLHUP));
  }
}

ssize_t RequestStream::read(char* ptr, std::size_t size) {
  if (cut_ != Cut::None || failed_) return -1;
  if (size == 0) return 0;
  if (!buffered() && !fill()) return cut_ != Cut::None || failed_ ? -1 : 0;
  const std::size_t n = std::min(size, buffer_.size() - at_);
  // Counted before the copy, so a piece that breaks a limit is not delivered even in part.
  if (!count(buffer_.data() + at_, n)) return -1;
  std::memcpy(ptr, buffer_.data() + at_, n);
  at_ += n;
  return static_cast<ssize_t>(n);
}

ssize_t RequestStream::write(const char* ptr, std::size_t size) {
  for (;;) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE. Fewer
    // bytes than asked may be sent; the caller must send the rest.
    const ssize_t n = ::send(socket_, ptr, size, MSG_NOSIGNAL);
    if (n > 0) written_ += static_cast<std::size_t>(n);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    if (!is_writable()) return -1;
  }
}

void RequestStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  // Cleared first, so a failed lookup leaves an empty address and port 0.
  ip.clear();
  port = 0;
  if (::getpeername(socket_, reinterpret_cast<sockaddr*>(&a), &len) == 0) address_of(a, ip, port);
}

void RequestStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  ip.clear();
  port = 0;
  if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&a), &len) == 0) address_of(a, ip, port);
}

}  // namespace tolvan::app::serve
