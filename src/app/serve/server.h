#pragma once
// The local web server of `tolvan serve`: the page and the JSON API over a
// project folder, on cpp-httplib. Safe by default: every request needs the
// token (Authorization: Bearer, or the page's cookie); the Host header must
// name the address it listens on and an Origin header, when sent, that same
// address (a page of another site cannot drive it, a renamed host cannot
// reach it); bodies over 1 MiB are refused; reading a request and writing an
// answer have time limits; a bounded pool of workers serves the
// connections, and of jobs runs the long computations.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace tolvan::app::serve {

inline constexpr std::size_t kLargestBody = 1 << 20;

struct ServeOptions {
  std::filesystem::path dir = ".";
  std::string host = "127.0.0.1";
  int port = 0;              // 0: any free port
  std::string token;         // empty: a new random one
  unsigned workers = 128;    // the connections served at once
  std::size_t running_jobs = 2;
  std::size_t kept_jobs = 16;
  int read_timeout_s = 5;    // reading one request, writing one answer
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
  // http://HOST:PORT/?token=TOKEN, the address to open.
  std::string address() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tolvan::app::serve
