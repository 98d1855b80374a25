#pragma once
// The open connections of `tolvan serve` and who may hold its workers. A
// connection is untrusted until one of its requests has shown the token; the
// untrusted ones are capped in all and per client address, so that a flood
// of connections that never finish their request (a byte of header every
// few seconds) cannot hold every worker: when a cap is reached, the oldest
// untrusted connection is pushed out (its socket shut down) to make room for
// the new one, and a few workers stay free for connections that have shown
// the token. Only a connection open for a moment (`grace`) without showing
// the token is pushed out: a burst of new clients, each sending its request
// at once, is served whole. Every open connection, waiting for a worker or
// served, counts towards a total; past it a new connection is refused unless
// an untrusted one can be pushed out.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace tolvan::app::serve {

struct ConnectionLimits {
  std::size_t total = 512;      // open at once, waiting for a worker or served
  std::size_t untrusted = 120;  // of them, not yet shown the token
  std::size_t per_client = 64;  // untrusted ones from one address
  std::chrono::milliseconds grace{250};  // the youngest that may be pushed out
};

class Connections {
 public:
  using Id = std::uint64_t;
  using Clock = std::chrono::steady_clock;

  explicit Connections(ConnectionLimits limits);
  Connections(const Connections&) = delete;
  Connections& operator=(const Connections&) = delete;

  // A new connection on the socket from the address: its id, or nullopt
  // when it is refused (the total reached with no untrusted connection to
  // push out). Those it pushes out have their sockets shut down (reads and
  // writes end at once); they stay open until close().
  std::optional<Id> open(int socket, const std::string& address, Clock::time_point now = Clock::now());
  // One of its requests showed the token: it is no longer pushed out.
  void trust(Id id);
  // Whether it has been pushed out.
  bool pushed_out(Id id) const;
  // Forgets it: called before its socket is closed, so that no shutdown
  // reaches a socket number given to another connection since.
  void close(Id id);

  struct Counts {
    std::size_t open = 0;       // counted towards the total
    std::size_t untrusted = 0;
    std::size_t pushed_out = 0; // since the start
  };
  Counts counts() const;

 private:
  struct Entry {
    int socket = -1;
    std::string address;
    Clock::time_point opened;
    bool trusted = false;
    bool pushed_out = false;
  };
  // The oldest untrusted connection (of the address, when one is given)
  // opened by `before`, older than `spare`, pushed out; false when there
  // is none.
  bool push_out_oldest(Clock::time_point before, const std::string* address, Id spare);
  void uncount(const Entry& e);

  ConnectionLimits limits_;
  mutable std::mutex mutex_;
  std::map<Id, Entry> entries_;  // by age: ids grow
  std::unordered_map<std::string, std::size_t> untrusted_by_address_;
  Id next_ = 1;
  Counts counts_;
};

}  // namespace tolvan::app::serve
