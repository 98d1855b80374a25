#pragma once
// Where the connections of `tolvan serve` wait until a request's whole
// header has come: one thread accepts them and reads their headers as the
// bytes arrive, for all of them at once, and only a connection whose header
// is whole is given to a worker. A connection that sends its header a byte
// now and then therefore holds no worker, however many do so; it is cut when
// its request's time is up (408), its header too long (431), or nothing
// came for a while. Connections are counted and capped as they are
// accepted (connections.h).
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/serve/connections.h"

namespace tolvan::app::serve {

using Clock = std::chrono::steady_clock;

// A connection whose request header has come whole: the bytes read so far
// (the header, and perhaps the start of the body) and when its request began.
struct Arrival {
  int socket = -1;
  Connections::Id id = 0;
  std::string bytes;
  Clock::time_point started;
};

struct ReceptionLimits {
  std::chrono::milliseconds request{10'000};     // from a request's start to its whole header
  std::chrono::milliseconds silence{5'000};      // with nothing coming, once the request has begun
  std::chrono::milliseconds keep_alive{2'000};   // a kept connection's wait for its next request
  std::size_t header_bytes = 32 * 1024;
};

class Reception {
 public:
  // `ready` is called on the reception's thread for each connection whose
  // header has come; it owns the socket from then on.
  Reception(Connections& connections, ReceptionLimits limits, std::function<void(Arrival)> ready);
  ~Reception();
  Reception(const Reception&) = delete;
  Reception& operator=(const Reception&) = delete;

  // Accepts on the listening socket (non-blocking) and reads the headers
  // until `stop()`; the connections still waiting are closed then. False
  // when the listening socket failed.
  bool run(int listening, const std::function<bool()>& stop);

  // From a worker: a connection whose answer is written waits here for its
  // next request, with the bytes of it already read.
  void keep(int socket, Connections::Id id, std::string bytes);
  // From a worker: a connection whose answer is written but whose request
  // was not read to its end is closed here, gently: closed for writing at
  // once, and what its client still sends read and dropped for a moment
  // (closing with bytes unread would reset the connection, and the client
  // could lose the answer), holding no worker meanwhile.
  void close_gently(int socket, Connections::Id id);

  // Closes every connection waiting here (after run(), once the workers
  // have ended).
  void close_all();

  // The bytes of a request's header: through its first blank line, or
  // nullopt-like npos while it has not come whole.
  static std::size_t header_end(const std::string& bytes);

  // The answer to a request cut by a bound, written by whoever cuts it.
  static std::string answer(int status, const std::string& message);

 private:
  struct Waiting {
    int socket = -1;
    std::string bytes;
    bool begun = false;            // a byte of the request has come
    Clock::time_point started;     // the request's start
    Clock::time_point last;        // the last byte, or the wait's start
    bool kept = false;             // after a request answered
    bool closing = false;          // answered, what comes dropped
    std::size_t dropped = 0;
  };
  struct Handed {
    Arrival arrival;
    bool closing = false;
  };
  void add(int socket, Connections::Id id, std::string bytes, bool kept, Clock::time_point now);
  void add_closing(int socket, Connections::Id id, Clock::time_point now);
  // Waits for the connection's bytes (epoll); one that cannot be watched is closed.
  void watch(int socket, Connections::Id id, Waiting w);
  void hand(Handed h);
  void read_from(Connections::Id id, Clock::time_point now);
  void drop(Connections::Id id, int status, const std::string& message);
  void expire(Clock::time_point now);
  void accept_all(int listening, Clock::time_point now);
  void take_kept(Clock::time_point now);

  Connections& connections_;
  ReceptionLimits limits_;
  std::function<void(Arrival)> ready_;
  int epoll_ = -1;
  int wake_ = -1;  // an eventfd: a worker handed a connection back
  std::unordered_map<Connections::Id, Waiting> waiting_;
  std::mutex handed_mutex_;
  std::vector<Handed> handed_;  // handed back by workers, not yet waited on
};

}  // namespace tolvan::app::serve
