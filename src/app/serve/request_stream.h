#pragma once
// A connection's socket as cpp-httplib reads requests from it and writes
// answers to it, with the bounds the library does not keep itself: each
// request must arrive whole (its header and its body, whatever their
// framing) before a deadline counted from its start, not from each read;
// its header may hold at most so many bytes and its body (chunk sizes and
// all) at most so many. Past a bound the reads fail, and cut() says which
// bound it was.
#include <chrono>
#include <cstddef>
#include <string>

#include <httplib.h>

namespace tolvan::app::serve {

struct RequestLimits {
  std::chrono::milliseconds deadline{10'000};      // a request's header and body
  std::chrono::milliseconds read_timeout{5'000};   // one read waiting for a byte
  std::chrono::milliseconds write_timeout{5'000};  // one write waiting for room
  std::size_t header_bytes = 32 * 1024;            // the request line and header lines
  std::size_t body_bytes = 4 * 1024 * 1024;        // as sent: the chunks' framing counts
};

class RequestStream final : public httplib::Stream {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Cut { None, Deadline, Timeout, Header, Body };

  // The stream does not own the socket. `bytes`: what was read of it
  // already, read first.
  RequestStream(int socket, const RequestLimits& limits, std::string bytes = {});

  // A request begins: its deadline counted from `start`, its bytes from
  // nought. Bytes that came with the one before are this one's.
  void begin(Clock::time_point start);
  // Whether the next request's first byte is there, waiting up to `most`
  // in slices of `slice` and giving up early when `stop()` says so. True
  // also when the peer has closed (the read then says so).
  template <class Stop>
  bool await_request(std::chrono::milliseconds most, std::chrono::milliseconds slice, Stop stop) {
    const auto until = Clock::now() + most;
    for (;;) {
      if (buffered() || stop()) return buffered();
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0) return false;
      if (poll_readable(std::min(left, slice))) return true;
    }
  }

  // The bound that ended the request's reading, or None.
  Cut cut() const { return cut_; }
  // Whether part of the request may be left unread (a read failed or was
  // cut): the connection is then not used for another.
  bool spoiled() const { return cut_ != Cut::None || failed_; }
  // Whether anything of an answer has been written since begin().
  bool answered() const { return written_ > 0; }
  // Whether the next request's whole header has been read already (sent
  // right after the one before).
  bool header_buffered() const { return buffer_.find("\r\n\r\n", at_) != std::string::npos; }
  // The bytes read from the socket and not yet handed out, taken away.
  std::string take_buffered() {
    std::string rest = buffer_.substr(at_);
    buffer_.clear();
    at_ = 0;
    return rest;
  }

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, std::size_t size) override;
  ssize_t write(const char* ptr, std::size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return socket_; }

 private:
  bool buffered() const { return at_ < buffer_.size(); }
  // Waits for a byte to read for at most `most`.
  bool poll_readable(std::chrono::milliseconds most) const;
  // Fills the buffer: false (with cut_ or failed_ set, or at the end) when
  // nothing came.
  bool fill();
  // Counts the bytes handed out; false when a bound is passed.
  bool count(const char* p, std::size_t n);

  int socket_;
  RequestLimits limits_;
  Clock::time_point deadline_{};
  Cut cut_ = Cut::None;
  bool failed_ = false;
  bool at_end_ = false;
  bool in_header_ = true;
  int blank_line_ = 0;  // how much of "\r\n\r\n" the header ends with
  std::size_t header_seen_ = 0;
  std::size_t body_seen_ = 0;
  std::size_t written_ = 0;
  std::string buffer_;
  std::size_t at_ = 0;
};

}  // namespace tolvan::app::serve
