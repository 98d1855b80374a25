// Who may hold tolvan serve's workers: the caps on connections that have not
// shown the token, in all and per client address, and on all connections,
// on real sockets (a connection pushed out is shut down: its peer reads the
// end at once).
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/serve/connections.h"

namespace {

using tolvan::app::serve::ConnectionLimits;
using tolvan::app::serve::Connections;

// Connected pairs of sockets: the server's end is counted, the client's
// end tells whether it was shut down.
struct Pairs {
  struct Pair {
    int server = -1, client = -1;
    std::optional<Connections::Id> id;
  };
  std::vector<Pair> all;
  ~Pairs() {
    for (const Pair& p : all) {
      ::close(p.server);
      ::close(p.client);
    }
  }
  // Each a second after the one before unless `at` says when.
  Pair& open(Connections& c, const std::string& address, std::optional<Connections::Clock::time_point> at = {}) {
    int sv[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    all.push_back({sv[0], sv[1], std::nullopt});
    now = at ? *at : now + std::chrono::seconds(1);
    all.back().id = c.open(sv[0], address, now);
    return all.back();
  }
  Connections::Clock::time_point now = Connections::Clock::now();
  // Which of them have been shut down, as their clients see it.
  std::vector<bool> shut() const {
    std::vector<bool> v;
    for (const Pair& p : all) {
      char b;
      v.push_back(::recv(p.client, &b, 1, MSG_DONTWAIT) == 0);
    }
    return v;
  }
};

TEST(Connections, TheOldestUntrustedOneOfAClientGoesWhenItHasTooMany) {
  Connections c(ConnectionLimits{100, 100, 3, std::chrono::milliseconds(250)});
  Pairs p;
  for (const char* a : {"10.0.0.1", "10.0.0.1", "10.0.0.2", "10.0.0.1"}) p.open(c, a);
  EXPECT_EQ(p.shut(), (std::vector<bool>{false, false, false, false}));
  p.open(c, "10.0.0.1");  // its fourth: its first goes
  EXPECT_EQ(p.shut(), (std::vector<bool>{true, false, false, false, false}));
  EXPECT_TRUE(c.pushed_out(*p.all[0].id));
  // One that showed the token no longer counts: its client may open more.
  c.trust(*p.all[1].id);
  p.open(c, "10.0.0.1");
  EXPECT_EQ(p.shut(), (std::vector<bool>{true, false, false, false, false, false}));
  p.open(c, "10.0.0.1");
  EXPECT_EQ(p.shut(), (std::vector<bool>{true, false, false, true, false, false, false}));
  // Another address is not touched by this one's flood.
  EXPECT_FALSE(p.shut()[2]);
  EXPECT_EQ(c.counts().untrusted, 4u);
  EXPECT_EQ(c.counts().pushed_out, 2u);
}

TEST(Connections, UntrustedOnesInAllLeaveRoomForThoseWithTheToken) {
  Connections c(ConnectionLimits{100, 4, 100, std::chrono::milliseconds(250)});
  Pairs p;
  for (int i = 0; i < 4; ++i) p.open(c, "127.0.0.1");
  c.trust(*p.all[1].id);
  // Two more untrusted: the oldest untrusted ones go, the trusted one stays.
  p.open(c, "127.0.0.1");
  p.open(c, "127.0.0.1");
  EXPECT_EQ(p.shut(), (std::vector<bool>{true, false, false, false, false, false}));
  p.open(c, "127.0.0.1");
  EXPECT_EQ(p.shut(), (std::vector<bool>{true, false, true, false, false, false, false}));
  EXPECT_EQ(c.counts().untrusted, 4u);
  EXPECT_EQ(c.counts().open, 5u);
}

TEST(Connections, PastTheTotalANewOneIsRefusedUnlessAnUntrustedOneCanGo) {
  Connections c(ConnectionLimits{3, 3, 3, std::chrono::milliseconds(250)});
  Pairs p;
  for (int i = 0; i < 3; ++i) c.trust(*p.open(c, "127.0.0.1").id);
  Pairs::Pair& refused = p.open(c, "127.0.0.1");
  EXPECT_FALSE(refused.id);
  EXPECT_EQ(p.shut(), (std::vector<bool>{false, false, false, false}));  // the caller closes it
  EXPECT_EQ(c.counts().open, 3u);
  // One closes; an untrusted one takes its place, and is pushed out by the
  // next rather than the next being refused.
  c.close(*p.all[0].id);
  ASSERT_TRUE(p.open(c, "127.0.0.1").id);
  ASSERT_TRUE(p.open(c, "127.0.0.1").id);
  EXPECT_EQ(p.shut(), (std::vector<bool>{false, false, false, false, true, false}));
  // A connection pushed out and then closed is not counted twice.
  c.close(*p.all[4].id);
  EXPECT_EQ(c.counts().open, 3u);
  EXPECT_EQ(c.counts().untrusted, 1u);
}

// A burst of new connections, each sending its request at once, is served
// whole: only those open for a moment without showing the token are pushed
// out.
TEST(Connections, OnlyThoseOpenForAMomentArePushedOut) {
  Connections c(ConnectionLimits{6, 3, 3, std::chrono::milliseconds(250)});
  Pairs p;
  const auto t0 = Connections::Clock::now();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(p.open(c, "127.0.0.1", t0 + std::chrono::milliseconds(10 * i)).id);
  EXPECT_EQ(p.shut(), std::vector<bool>(5, false));
  EXPECT_EQ(c.counts().untrusted, 5u);  // past its cap, for the moment
  // The total is a bound all the same: with none old enough to go, the
  // seventh is refused.
  ASSERT_TRUE(p.open(c, "127.0.0.1", t0 + std::chrono::milliseconds(60)).id);
  EXPECT_FALSE(p.open(c, "127.0.0.1", t0 + std::chrono::milliseconds(70)).id);
  // Later, a new one pushes out the oldest until the caps hold again.
  ASSERT_TRUE(p.open(c, "127.0.0.1", t0 + std::chrono::milliseconds(300)).id);
  EXPECT_EQ(p.shut(), (std::vector<bool>{true, true, true, true, false, false, false, false}));
  EXPECT_EQ(c.counts().untrusted, 3u);
}

}  // namespace
