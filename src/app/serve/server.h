#pragma once
// The local web server of `tolvan serve`: the page and the JSON API over a
// project folder, on cpp-httplib. Safe by default: every request of the API
// needs the token (Authorization: Bearer; the page takes it from the
// address's fragment, which no request carries, and keeps it in the tab's
// session storage: it is never a cookie); the Host header must name the
// address it listens on and an Origin header, when sent, that same address
// (a page of another site cannot drive it, a renamed host cannot reach it).
// Every request is bounded as a whole: its header bytes, its body bytes
// whatever their framing (chunked included, refused as they stream in), and
// the time to receive both (a deadline per request, not per read). A bounded
// pool of workers serves the connections; those that have not shown the
// token are capped in all and per client, so that a flood of them cannot
// hold every worker (connections.h). A bounded pool of jobs runs the long
// computations.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace tolvan::app::serve {

inline constexpr std::size_t kLargestBody = 1 << 20;
inline constexpr std::size_t kLargestHeader = 32 * 1024;

struct ServeOptions {
  std::filesystem::path dir = ".";
  std::string host = "127.0.0.1";
  int port = 0;              // 0: any free port
  std::string token;         // empty: a new random one
  unsigned workers = 128;    // the connections served at once
  unsigned reserved = 8;     // of the workers, kept for connections that showed the token
  unsigned per_client = 64;  // connections from one address that have not shown it
  unsigned connections = 512;  // open at once, those waiting for a worker included
  std::size_t running_jobs = 2;
  std::size_t kept_jobs = 16;
  int request_s = 10;        // receiving one request's header and body
  int read_timeout_s = 5;    // one read of a request, one write of an answer
  int keep_alive_s = 2;      // an idle connection is closed after it
};

// 32 random bytes from the system (getrandom) in hexadecimal.
std::string new_token();

class Server {
 public:
  // Throws std::runtime_error when DIR is not a folder.
  explicit Server(ServeOptions options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds the address; gives the port. Throws std::runtime_error naming
  // the address when it cannot be bound.
  int bind();
  // Serves until stop(); false when listening failed.
  bool run();
  // From any thread: cancels the jobs and ends run() after the requests
  // under way.
  void stop();

  const std::string& token() const;
  // http://HOST:PORT/#token=TOKEN, the address to open: the token in its
  // fragment, which the browser keeps to itself.
  std::string address() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tolvan::app::serve
