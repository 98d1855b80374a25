// tolvan serve under attack, over raw sockets of 127.0.0.1: requests no
// client library would send (chunked bodies past the limit, headers without
// end, framings that contradict each other), each refused with its status
// while the server goes on answering; floods of connections that trickle
// their header or body, with a client holding the token timed through them;
// the deadline of a whole request.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/companion_support.h"
#include "app/serve/server.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tolvan::testing::Scratch;
using tolvan::testing::slurp;
using tolvan::testing::spit;

namespace {

int connect_to(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (s < 0 || ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    if (s >= 0) ::close(s);
    return -1;
  }
  return s;
}

// What came back for bytes sent on a new connection: HEAD, then PIECE
// `repeat` times, then TAIL, sent as far as the server takes them while its
// answer is read, until it closes or `wait` has passed.
struct Exchange {
  int status = 0;  // of the first answer; 0 when none came
  std::string answer;
  std::size_t sent = 0;
  bool closed = false;  // the server closed the connection
};

Exchange exchange(int port, const std::string& head, const std::string& piece = "", std::size_t repeat = 0,
                  const std::string& tail = "", std::chrono::milliseconds wait = 10s) {
  Exchange x;
  const int s = connect_to(port);
  if (s < 0) return x;
  ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) | O_NONBLOCK);
  std::size_t part = 0, at = 0, repeated = 0;  // part 0 the head, 1 the pieces, 2 the tail, 3 done
  auto current = [&]() -> const std::string& { return part == 0 ? head : part == 1 ? piece : tail; };
  auto next_part = [&] {
    at = 0;
    if (part == 1 && ++repeated < repeat) return;
    ++part;
    if (part == 1 && (repeat == 0 || piece.empty())) ++part;
    if (part == 2 && tail.empty()) ++part;
  };
  if (head.empty()) next_part();
  const auto until = Clock::now() + wait;
  bool writing = true;
  while (Clock::now() < until) {
    pollfd p{s, static_cast<short>(POLLIN | (writing && part < 3 ? POLLOUT : 0)), 0};
    const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
    if (::poll(&p, 1, std::max(left, 1)) <= 0) continue;
    if (p.revents & POLLIN) {
      char buf[65536];
      const ssize_t n = ::recv(s, buf, sizeof buf, 0);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        x.closed = true;
        break;
      }
      if (n > 0) x.answer.append(buf, static_cast<std::size_t>(n));
      // A whole answer of 200 ends the exchange (the connection is kept
      // for another); a refusal is read until the server closes.
      const std::size_t end = x.answer.find("\r\n\r\n");
      const std::size_t length = x.answer.find("Content-Length: ");
      if (x.answer.starts_with("HTTP/1.1 200") && end != std::string::npos && length != std::string::npos &&
          x.answer.size() >= end + 4 + std::stoul(x.answer.substr(length + 16)))
        break;
    }
    if ((p.revents & POLLOUT) && writing && part < 3) {
      const std::string& c = current();
      const ssize_t n = ::send(s, c.data() + at, c.size() - at, MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN && errno != EINTR) writing = false;  // the server stopped reading
      if (n > 0) {
        at += static_cast<std::size_t>(n);
        x.sent += static_cast<std::size_t>(n);
        if (at == c.size()) next_part();
      }
    }
    if (p.revents & (POLLERR | POLLHUP) && !(p.revents & POLLIN)) {
      x.closed = true;
      break;
    }
  }
  ::close(s);
  if (x.answer.starts_with("HTTP/1.1 ") && x.answer.size() >= 12) x.status = std::stoi(x.answer.substr(9, 3));
  return x;
}

std::string chunked(std::size_t bytes, std::size_t chunk) {
  std::string body;
  char size[32];
  for (std::size_t at = 0; at < bytes; at += chunk) {
    const std::size_t n = std::min(chunk, bytes - at);
    std::snprintf(size, sizeof size, "%zx\r\n", n);
    body += size;
    body.append(n, 'a');
    body += "\r\n";
  }
  return body + "0\r\n\r\n";
}

class ServeUnderAttack : public ::testing::Test {
 protected:
  void SetUp() override {
    spit(dir / "FLEX.DAT", slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT"));
    ASSERT_EQ(tolvan::testing::tolvan(dir.dir(), {"convert", "FLEX.DAT", "-o", "flex.toml"}).status, 0);
    toml = slurp(dir / "flex.toml");
  }
  void TearDown() override {
    if (!server) return;
    server->stop();
    thread.join();
  }
  void start(tolvan::app::serve::ServeOptions o = {}) {
    o.dir = dir.dir();
    server = std::make_unique<tolvan::app::serve::Server>(o);
    port = server->bind();
    thread = std::thread([this] { server->run(); });
    host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    auth = "Authorization: Bearer " + server->token() + "\r\n";
  }
  // A request with the token on a connection of its own, as a client that
  // was not part of the attack: its status, 0 when none came within `wait`.
  int good_request(std::chrono::milliseconds wait = 5s) const {
    httplib::Client c("127.0.0.1", port);
    c.set_connection_timeout(wait);
    c.set_read_timeout(wait);
    auto r = c.Get("/api/problems", {{"Authorization", "Bearer " + server->token()}});
    return r ? r->status : 0;
  }

  Scratch dir;
  std::string toml, host, auth;
  std::unique_ptr<tolvan::app::serve::Server> server;
  std::thread thread;
  int port = 0;
};

TEST_F(ServeUnderAttack, HostileRequestsAreRefusedAndTheServerStillAnswers) {
  start();
  // A TOML problem of 9,000 bytes (the problem and comments).
  std::string big = toml;
  while (big.size() < 9000) big += "# a comment to make the problem larger than a form's 8 KiB\n";
  big.resize(9000 - 1);
  big += "\n";
  const std::string post = "POST /api/solve HTTP/1.1\r\n" + host + auth;
  const std::string put = "PUT /api/problems/put.DAT HTTP/1.1\r\n" + host + auth;
  const std::string length = "Content-Length: " + std::to_string(big.size()) + "\r\n";
  struct Case {
    std::string what;
    std::string head, piece;
    std::size_t repeat;
    std::string tail;
    int status;
  } cases[] = {
      // Bodies past 1 MiB, whatever their framing.
      {"a chunked save of 3 MB", put + "Transfer-Encoding: chunked\r\n\r\n", chunked(3'000'000, 65536), 1, "", 413},
      {"a chunked body of 1 MiB and a byte in small chunks", post + "Transfer-Encoding: chunked\r\n\r\n",
       chunked((1 << 20) + 1, 100), 1, "", 413},
      {"a chunked body of 1 GiB", post + "Transfer-Encoding: chunked\r\n\r\n",
       "100000\r\n" + std::string(1 << 20, 'a') + "\r\n", 1024, "0\r\n\r\n", 413},
      {"a chunk size beyond any length", post + "Transfer-Encoding: chunked\r\n\r\n", "", 0,
       "fffffffffffffffffff\r\nabc", 400},
      {"a length of 1 GiB", post + "Content-Length: 1073741824\r\n\r\n", "", 0, "abc", 413},
      {"a length of 1 GiB, asking first", post + "Content-Length: 1073741824\r\nExpect: 100-continue\r\n\r\n", "",
       0, "", 413},
      // Headers without end.
      {"a header line of 40 KiB", "GET /api/problems HTTP/1.1\r\n" + host + auth + "X-Long: " +
       std::string(40 * 1024, 'x') + "\r\n\r\n", "", 0, "", 431},
      {"10,000 header lines", "GET /api/problems HTTP/1.1\r\n" + host + auth, "X-A: b\r\n", 10'000, "\r\n", 431},
      {"an address of 9 KiB", "GET /api/problems?" + std::string(9 * 1024, 'q') + " HTTP/1.1\r\n" + host + auth +
       "\r\n", "", 0, "", 414},
      // Framings that contradict each other or that the reading would undo.
      {"a length and chunks", post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n", "", 0,
       "0\r\n\r\n", 400},
      {"two lengths", post + "Content-Length: 3\r\nContent-Length: 30\r\n\r\n", "", 0, "abc", 400},
      {"a length that is no number", post + "Content-Length: 12abc\r\n\r\n", "", 0, "abc", 400},
      {"a negative length", post + "Content-Length: -1\r\n\r\n", "", 0, "", 400},
      {"another transfer coding", post + "Transfer-Encoding: gzip, chunked\r\n\r\n", "", 0, "0\r\n\r\n", 501},
      {"a compressed body", post + "Content-Encoding: gzip\r\n" + length + "\r\n", big, 1, "", 415},
      {"a form's file", post + "Content-Type: multipart/form-data; boundary=x\r\n" + length + "\r\n", big, 1, "",
       415},
      {"a malformed chunk size", post + "Transfer-Encoding: chunked\r\n\r\n", "", 0, "zz\r\nabc\r\n0\r\n\r\n", 400},
      {"no Host", "GET /api/problems HTTP/1.1\r\n" + auth + "\r\n", "", 0, "", 403},
      {"two Hosts", "GET /api/problems HTTP/1.1\r\n" + host + "Host: evil.example\r\n" + auth + "\r\n", "", 0, "", 403},
      {"a body without the token", "POST /api/solve HTTP/1.1\r\n" + host + length + "\r\n", big, 1, "", 401},
      {"bytes that are no request", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15), "", 0,
       "", 400},
      // A body of any Content-Type is read as the problem it is: curl's
      // default for --data-binary is a form's.
      {"a problem of 9,000 bytes as a form", post + "Content-Type: application/x-www-form-urlencoded\r\n" + length +
       "\r\n", big, 1, "", 200},
      {"a problem as text", post + "Content-Type: text/plain\r\n" + length + "\r\n", big, 1, "", 200},
      {"a problem as bytes", post + "Content-Type: application/octet-stream\r\n" + length + "\r\n", big, 1, "", 200},
      {"a problem without a type", post + length + "\r\n", big, 1, "", 200},
      {"a problem in chunks", post + "Transfer-Encoding: chunked\r\n\r\n", "", 0, [&] {
         std::string b;
         for (std::size_t at = 0; at < big.size(); at += 1000) {
           const std::string part = big.substr(at, 1000);
           char size[16];
           std::snprintf(size, sizeof size, "%zx\r\n", part.size());
           b += size + part + "\r\n";
         }
         return b + "0\r\n\r\n";
       }(), 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto t0 = Clock::now();
    const Exchange x = exchange(port, c.head, c.piece, c.repeat, c.tail);
    EXPECT_EQ(x.status, c.status) << x.answer.substr(0, 400);
    EXPECT_LT(Clock::now() - t0, 5s);
    if (c.status == 200) {
      EXPECT_NE(x.answer.find("\"costs_per_sy\""), std::string::npos) << x.answer.substr(0, 400);
    } else {
      EXPECT_NE(x.answer.find("{\"error\":"), std::string::npos) << x.answer.substr(0, 400);
      EXPECT_TRUE(x.closed) << "a refused request's connection is not used again";
    }
    // Refused as it streams in: a body past the limit is not read to its end.
    if (c.what == "a chunked body of 1 GiB") {
      EXPECT_LT(x.sent, std::size_t{64} << 20);
    }
    EXPECT_EQ(good_request(), 200) << "the server no longer answers";
  }
  EXPECT_FALSE(fs::exists(dir / "put.DAT"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.dir())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"FLEX.DAT", "flex.toml"}));
}

// Connections that send their request a byte at a time, each byte well
// within the time a read may wait, reopened as the server drops them: the
// attack that held every worker.
class Trickle {
 public:
  // COUNT connections, each sending AT_ONCE, then TRICKLED a byte every
  // `every`.
  Trickle(int port, std::size_t count, std::string at_once, std::string trickled, std::chrono::milliseconds every)
      : port_(port), at_once_(std::move(at_once)), trickled_(std::move(trickled)), every_(every) {
    for (std::size_t i = 0; i < count; ++i) open();
    thread_ = std::thread([this] { run(); });
  }
  ~Trickle() {
    stop_ = true;
    thread_.join();
    for (const Conn& c : conns_) ::close(c.socket);
  }
  std::size_t reopened() const { return reopened_.load(); }

 private:
  struct Conn {
    int socket = -1;
    std::size_t at = 0;
  };
  int connect() const {
    const int s = connect_to(port_);
    if (s >= 0 && ::send(s, at_once_.data(), at_once_.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(at_once_.size())) {
      ::close(s);
      return -1;
    }
    return s;
  }
  void open() { conns_.push_back({connect(), 0}); }
  void run() {
    const std::string& all = trickled_;
    while (!stop_) {
      for (Conn& c : conns_) {
        char buf[4096];
        const ssize_t got = c.socket < 0 ? 0 : ::recv(c.socket, buf, sizeof buf, MSG_DONTWAIT);
        const bool gone = c.socket < 0 || got > 0 || got == 0 ||
                          (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) ||
                          (c.at < all.size() && ::send(c.socket, all.data() + c.at, 1, MSG_NOSIGNAL) != 1);
        if (gone) {
          if (c.socket >= 0) ::close(c.socket);
          c.socket = connect();
          c.at = 0;
          ++reopened_;
          continue;
        }
        ++c.at;
      }
      std::this_thread::sleep_for(every_);
    }
  }
  int port_;
  std::string at_once_, trickled_;
  std::chrono::milliseconds every_;
  std::vector<Conn> conns_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> reopened_{0};
};

// Small numbers for the test: 16 workers, 4 of them kept for connections
// that showed the token, a request's whole header and body within 3 s.
tolvan::app::serve::ServeOptions small_server() {
  tolvan::app::serve::ServeOptions o;
  o.workers = 16;
  o.reserved = 4;
  o.request_s = 3;
  o.read_timeout_s = 2;
  return o;
}

// While the flood lasts, a client with the token, on a connection of its
// own each time and on one kept alive, is answered within a second.
void time_a_good_client_through(const ServeUnderAttack& t, int port, const std::string& token,
                                std::chrono::milliseconds how_long) {
  httplib::Client kept("127.0.0.1", port);
  kept.set_keep_alive(true);
  kept.set_connection_timeout(2s);
  kept.set_read_timeout(2s);
  const auto until = Clock::now() + how_long;
  int requests = 0;
  auto slowest = Clock::duration::zero();
  while (Clock::now() < until) {
    const auto t0 = Clock::now();
    int status = 0;
    if (requests % 2) {
      auto r = kept.Get("/api/problems", {{"Authorization", "Bearer " + token}});
      status = r ? r->status : 0;
    } else {
      httplib::Client fresh("127.0.0.1", port);
      fresh.set_connection_timeout(2s);
      fresh.set_read_timeout(2s);
      auto r = fresh.Get("/api/problems", {{"Authorization", "Bearer " + token}});
      status = r ? r->status : 0;
    }
    const auto took = Clock::now() - t0;
    slowest = std::max(slowest, took);
    EXPECT_EQ(status, 200) << "request " << requests;
    EXPECT_LT(took, 1s) << "request " << requests;
    ++requests;
    std::this_thread::sleep_for(100ms);
  }
  (void)t;
  EXPECT_GE(requests, 10);
  std::printf("  %d requests through the flood, the slowest in %lld ms\n", requests,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count()));
}

TEST_F(ServeUnderAttack, ASlowHeaderFloodDoesNotStarveAClientWithTheToken) {
  start(small_server());
  // Three connections for each worker, each a byte of header every 200 ms
  // (a read waits 2 s), for 5 s.
  const Trickle flood(port, 48, "GET /api/problems HTTP/1.1\r\n",
                      host + "X-Slow: " + std::string(200, 'x'), 200ms);
  std::this_thread::sleep_for(500ms);
  time_a_good_client_through(*this, port, server->token(), 5s);
  EXPECT_GT(flood.reopened(), 0u) << "the flood's connections were never dropped";
}

TEST_F(ServeUnderAttack, ASlowBodyFloodDoesNotStarveAClientWithTheToken) {
  start(small_server());
  // The header whole, then a body of 100 kB a byte at a time.
  const Trickle flood(port, 48, "POST /api/solve HTTP/1.1\r\n" + host + "Content-Length: 100000\r\n\r\n",
                      std::string(100000, 'x'), 200ms);
  std::this_thread::sleep_for(500ms);
  time_a_good_client_through(*this, port, server->token(), 5s);
  EXPECT_GT(flood.reopened(), 0u) << "the flood's connections were never dropped";
}

// The deadline is the request's, not each read's: a header sent a byte every
// 300 ms (a read waits 2 s) is cut 3 s after it began, with 408; so is a
// body sent so, and a request line. Without the token a slow body is
// refused before it is read.
TEST_F(ServeUnderAttack, AWholeRequestHasADeadline) {
  start(small_server());
  struct Case {
    std::string what, at_once, trickled;
  } cases[] = {
      {"a request line a byte at a time", "", "GET /api/problems?" + std::string(100, 'q') + " HTTP/1.1\r\n"},
      {"a header a byte at a time", "GET /api/problems HTTP/1.1\r\n" + host + auth, "X-Slow: " + std::string(100, 'x')},
      {"a body a byte at a time", "POST /api/solve HTTP/1.1\r\n" + host + auth + "Content-Length: 1000\r\n\r\n",
       std::string(1000, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int s = connect_to(port);
    ASSERT_GE(s, 0);
    const auto t0 = Clock::now();
    ASSERT_EQ(::send(s, c.at_once.data(), c.at_once.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.at_once.size()));
    std::string answer;
    for (std::size_t at = 0; Clock::now() - t0 < 8s;) {
      char buf[4096];
      const ssize_t got = ::recv(s, buf, sizeof buf, MSG_DONTWAIT);
      if (got > 0) answer.append(buf, static_cast<std::size_t>(got));
      if (got == 0) break;
      if (at < c.trickled.size() && ::send(s, c.trickled.data() + at, 1, MSG_NOSIGNAL) == 1) ++at;
      std::this_thread::sleep_for(300ms);
    }
    const auto took = Clock::now() - t0;
    ::close(s);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 408")) << answer.substr(0, 300);
    EXPECT_NE(answer.find("within 3 s"), std::string::npos) << answer.substr(0, 300);
    EXPECT_GE(took, 2700ms);
    EXPECT_LT(took, 4500ms);
  }
  const Exchange refused =
      exchange(port, "POST /api/solve HTTP/1.1\r\n" + host + "Content-Length: 1000\r\n\r\nx", "", 0, "", 2s);
  EXPECT_EQ(refused.status, 401);
  EXPECT_TRUE(refused.closed);
  EXPECT_EQ(good_request(), 200);
}

// A connection that has shown the token waits for its next request on its
// worker: the same bounds hold there, for a header too long and for one that
// trickles.
TEST_F(ServeUnderAttack, TheBoundsHoldOnAKeptConnectionToo) {
  start(small_server());
  const std::string good = "GET /api/problems HTTP/1.1\r\n" + host + auth + "\r\n";
  struct Case {
    std::string what, next;
    bool trickle;
    int status;
  } cases[] = {
      {"a header of 40 KiB", "GET /api/problems HTTP/1.1\r\n" + host + auth + "X-Long: " +
       std::string(40 * 1024, 'x') + "\r\n\r\n", false, 431},
      {"a header a byte at a time", "GET /api/problems HTTP/1.1\r\n" + host + auth + "X-Slow: " +
       std::string(100, 'x'), true, 408},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int s = connect_to(port);
    ASSERT_GE(s, 0);
    ASSERT_EQ(::send(s, good.data(), good.size(), MSG_NOSIGNAL), static_cast<ssize_t>(good.size()));
    std::string answer;
    char buf[65536];
    pollfd p{s, POLLIN, 0};
    while (answer.find("\"problems\"") == std::string::npos && ::poll(&p, 1, 2000) > 0) {
      const ssize_t got = ::recv(s, buf, sizeof buf, 0);
      if (got <= 0) break;
      answer.append(buf, static_cast<std::size_t>(got));
    }
    ASSERT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer.substr(0, 300);
    answer.clear();
    const auto t0 = Clock::now();
    for (std::size_t at = 0; Clock::now() - t0 < 8s;) {
      if (!c.trickle && at == 0) {
        ASSERT_EQ(::send(s, c.next.data(), c.next.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.next.size()));
        at = c.next.size();
      }
      const ssize_t got = ::recv(s, buf, sizeof buf, MSG_DONTWAIT);
      if (got > 0) answer.append(buf, static_cast<std::size_t>(got));
      if (got == 0) break;
      if (at < c.next.size() && ::send(s, c.next.data() + at, 1, MSG_NOSIGNAL) == 1) ++at;
      std::this_thread::sleep_for(c.trickle ? 300ms : 20ms);
    }
    ::close(s);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + std::to_string(c.status))) << answer.substr(0, 300);
    EXPECT_LT(Clock::now() - t0, 4500ms);
  }
  EXPECT_EQ(good_request(), 200);
}

}  // namespace
