// tolvan serve against bodies built to break its readers: the TOML crash
// inputs (a key and a table header of 31,000 dotted parts) by every route
// that reads a problem, and JSON nested tens of thousands deep by every route
// that reads JSON. Each is a 400 naming what is beyond the bound, nothing is
// saved, and the server answers as before.
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/companion_support.h"
#include "app/serve/server.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tolvan::testing::Scratch;
using tolvan::testing::slurp;
using tolvan::testing::spit;

// Runs a real server on its own thread and sends it a table of oversized or deeply nested bodies
// over HTTP, each followed by an ordinary solve that shows it still works. The inputs are
// regression files kept beside the examples folder and nested JSON built in the test. Because the
// server shares the test's process, a reader that overflowed its stack would end the whole test
// run.
const fs::path kRegressions = fs::path(TOLVAN_EXAMPLES).parent_path() / "fuzz" / "toml_regressions";

TEST(ServeBounds, BodiesBeyondTheReadersBoundsAre400AndTheServerAnswersOn) {
  Scratch dir;
  spit(dir / "FLEX.DAT", slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT"));
  ASSERT_EQ(tolvan::testing::tolvan(dir.dir(), {"convert", "FLEX.DAT", "-o", "flex.toml"}).status, 0);
  const std::string toml = slurp(dir / "flex.toml");
  tolvan::app::serve::ServeOptions o;
  o.dir = dir.dir();
  tolvan::app::serve::Server server(o);
  // Binding comes before the thread starts, since the client needs the port it returns.
  const int port = server.bind();
  std::thread running([&] { server.run(); });
  httplib::Client c("127.0.0.1", port);
  // A reader that hangs then shows as a failed request after 20 seconds instead of a test that
  // does not end.
  c.set_read_timeout(20);
  // Without the token the requests would be answered 401 and would not show the bounds.
  c.set_default_headers({{"Authorization", "Bearer " + server.token()}});

  const std::string key = slurp(kRegressions / "key-of-31000-dotted-parts.toml");
  const std::string header = slurp(kRegressions / "table-header-of-31000-dotted-parts.toml");
  // 31,000 parts of one character and the 30,999 dots between them make 61,999 bytes, and the
  // value comes on top. A missing or shortened file therefore stops the test here.
  ASSERT_GT(key.size(), 62000u);
  // The brackets balance, so depth and not syntax is the reason to refuse. At 100,000 bytes the
  // body is also well under the 1 MiB size limit.
  const std::string deep_array = std::string(50000, '[') + std::string(50000, ']');
  const std::string deep_object = [] {
    std::string s;
    for (int i = 0; i < 30000; ++i) s += "{\"a\":";
    return s + "1" + std::string(30000, '}');
  }();
  // Brackets within a string are text: a request of an ordinary depth with
  // them is read.
  const std::string brackets_in_text = json{{"template", "flexible"}, {"name", std::string(100, '[') + ".toml"}}.dump();
  // The texts in "says" that begin with a file name also check that the name from the query
  // reaches the message. The last case is the counterpart: 100 brackets inside a string, far past
  // 16, must still give 200.
  const struct {
    const char* what;
    std::string method, path, body, type;
    int status;
    std::string says;
  } cases[] = {
      {"solve, a key", "POST", "/api/solve?name=k.toml", key, "application/toml", 400, "k.toml:1: a key of more than 8 dotted parts"},
      {"solve, a header", "POST", "/api/solve?name=h.toml", header, "application/toml", 400, "h.toml:1: a table header of more than 8 dotted parts"},
      {"check", "POST", "/api/check?name=k.toml", key, "application/toml", 400, "a key of more than 8 dotted parts"},
      {"save", "PUT", "/api/problems/k.toml", key, "text/plain", 400, "a key of more than 8 dotted parts"},
      {"save, a header", "PUT", "/api/problems/h.toml", header, "text/plain", 400, "a table header of more than"},
      {"edit", "POST", "/api/edit", json{{"problem", key}}.dump(), "application/json", 400, "a key of more than"},
      {"report", "POST", "/api/report", json{{"problems", {header}}}.dump(), "application/json", 400, "a table header of more than"},
      {"job", "POST", "/api/jobs", json{{"kind", "sweep"}, {"problem", key}, {"vary", {"RELIAB=80:95:4"}}}.dump(), "application/json", 400, "a key of more than"},
      {"edit, deep arrays", "POST", "/api/edit", deep_array, "application/json", 400, "nested more than 16 deep"},
      {"edit, deep objects", "POST", "/api/edit", deep_object, "application/json", 400, "nested more than 16 deep"},
      {"job, deep arrays", "POST", "/api/jobs", "{\"kind\": \"sweep\", \"vary\": " + deep_array + "}", "application/json", 400, "nested more than 16 deep"},
      {"report, deep objects", "POST", "/api/report", "{\"problems\": [" + deep_object + "]}", "application/json", 400, "nested more than 16 deep"},
      {"edit, brackets in a text", "POST", "/api/edit", brackets_in_text, "application/json", 200, ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    httplib::Result r = k.method == "PUT" ? c.Put(k.path, k.body, k.type) : c.Post(k.path, k.body, k.type);
    // A dropped connection gives an empty result, so this is where a server that stopped answering
    // is noticed.
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, k.status) << r->body.substr(0, 400);
    if (k.status != 200) {
      // A missing "error" reads as an empty text, which fails the search instead of throwing.
      EXPECT_NE(json::parse(r->body).value("error", "").find(k.says), std::string::npos) << r->body.substr(0, 400);
    }
    // The server answers on.
    auto solved = c.Post("/api/solve", toml, "application/toml");
    ASSERT_TRUE(solved);
    EXPECT_EQ(solved->status, 200);
  }
  // Both names were used in refused saves, so neither file may exist, not even in part.
  EXPECT_FALSE(fs::exists(dir / "k.toml"));
  EXPECT_FALSE(fs::exists(dir / "h.toml"));
  // The stop must come first: run() occupies the thread, and the join waits for it to return.
  server.stop();
  running.join();
}

}  // namespace
