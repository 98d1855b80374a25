// tolvan serve's API, in process: the server on a free port of 127.0.0.1,
// a cpp-httplib client. Every endpoint and every refusal; what it solves
// against `tolvan run --json` for the same problem.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/core/digest.h"
#include "app/companion_support.h"
#include "app/files/output.h"
#include "app/core/number.h"
#include "app/core/si_results.h"
#include "app/serve/jobs.h"
#include "app/serve/server.h"

namespace fs = std::filesystem;
using nlohmann::json;
using tolvan::testing::Scratch;
using tolvan::testing::slurp;
using tolvan::testing::spit;

namespace {

// Read once, before any test runs, so every test starts from the same bytes of the example
// problem, whether they go into a folder or a request's body.
const std::string kFlex = slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT");

// Each test gets its own scratch folder holding one problem in both formats, FLEX.DAT and
// flex.toml, and its own server running in a thread of the test process. The tests therefore share
// no files, jobs or token.
class ServeApi : public ::testing::Test {
 protected:
  void SetUp() override {
    spit(dir / "FLEX.DAT", kFlex);
    // The conversion has to succeed before the server starts. If it fails, SetUp returns here,
    // GoogleTest skips the test's body but still calls TearDown, and stop() finds no server.
    ASSERT_EQ(tolvan::testing::tolvan(dir.dir(), {"convert", "FLEX.DAT", "-o", "flex.toml"}).status, 0);
    toml = slurp(dir / "flex.toml");
    start({});
  }
  void TearDown() override { stop(); }

  // The options are taken by value because the folder is always overwritten with the scratch one.
  void start(tolvan::app::serve::ServeOptions o) {
    o.dir = dir.dir();
    server = std::make_unique<tolvan::app::serve::Server>(o);
    // Binding comes before the thread starts, so the port is known here and client() can use it as
    // soon as start() returns.
    port = server->bind();
    // The thread uses the server through this fixture, so the server may be destroyed only after
    // the thread has been joined.
    thread = std::thread([this] { server->run(); });
  }
  // The order matters: stop() makes run() return, join() waits for that, and only then is the
  // server freed. A second call returns at the null check, so a test may stop the server itself
  // and leave TearDown nothing to do.
  void stop() {
    if (!server) return;
    server->stop();
    thread.join();
    server.reset();
  }

  // The time limits turn a server that does not answer into a failed request instead of a test
  // that hangs. Without the token the client sends no credentials of its own, for tests that bring
  // theirs in a header, a cookie or the address.
  std::unique_ptr<httplib::Client> client(bool with_token = true) const {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
    c->set_connection_timeout(2);
    c->set_read_timeout(10);
    if (with_token) c->set_default_headers({{"Authorization", "Bearer " + server->token()}});
    return c;
  }

  // The job's state once it is no longer running (at most 20 s).
  json finished_job(const std::string& id) const {
    auto c = client();
    // 400 polls with 50 ms between them make the 20 s; the time of the requests comes on top.
    for (int i = 0; i < 400; ++i) {
      auto r = c->Get("/api/jobs/" + id);
      EXPECT_TRUE(r);
      if (!r) return {};
      const json j = json::parse(r->body);
      // Any state but "running" ends the wait, so a cancelled job comes back as a finished one
      // does, and the caller checks which it was.
      if (j["state"] != "running") return j;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // ADD_FAILURE rather than FAIL, since GoogleTest's fatal macros return without a value and
    // this function has to return one.
    ADD_FAILURE() << "job " << id << " still running after 20 s";
    return {};
  }

  // Declared first, so it is destroyed last: the folder outlives the server that serves it.
  Scratch dir;
  std::string toml;
  std::unique_ptr<tolvan::app::serve::Server> server;
  // Must be joined before the fixture goes, as destroying a joinable std::thread ends the whole
  // process.
  std::thread thread;
  int port = 0;
};

// `tolvan run --json` for a file, its one object without the input's name.
json run_json(const fs::path& folder, const std::string& file, const std::string& units = "customary") {
  // "--json -" sends the JSON to standard output, where it is parsed from. The other results go to
  // "out" and "out.csv" in the same folder.
  const auto t = tolvan::testing::tolvan(
      folder, {"run", file, "-o", "out", "--table", "out.csv", "--json", "-", "-q", "--units", units});
  EXPECT_EQ(t.status, 0) << t.err;
  json j = json::parse(t.out).at(0);
  // The command and the server may name the input differently for the same problem. Callers erase
  // it from the server's answer too and can then compare whole objects.
  j.erase("input");
  return j;
}

TEST_F(ServeApi, RefusesWhatIsNotAsked) {
  struct Case {
    const char* what;
    httplib::Headers headers;
    std::string method, path, body;
    int status;
  } cases[] = {
      {"no token", {}, "GET", "/api/problems", "", 401},
      {"wrong token", {{"Authorization", "Bearer " + std::string(64, '0')}}, "GET", "/api/problems", "", 401},
      {"token without Bearer", {{"Authorization", server->token()}}, "GET", "/api/problems", "", 401},
      {"the token in a cookie", {{"Cookie", "tolvan=" + server->token()}}, "GET", "/api/problems", "", 401},
      {"the token in the query", {}, "GET", "/api/problems?token=" + server->token(), "", 401},
      {"foreign Origin", {{"Origin", "http://evil.example"}}, "POST", "/api/solve", toml, 403},
      {"Origin of another port", {{"Origin", "http://127.0.0.1:1"}}, "POST", "/api/solve", toml, 403},
      {"foreign Host", {{"Host", "evil.example:" + std::to_string(port)}}, "GET", "/api/problems", "", 403},
      {"Host of another port", {{"Host", "127.0.0.1:1"}}, "GET", "/api/problems", "", 403},
      {"oversized body", {}, "POST", "/api/solve", std::string((1 << 20) + 1, ' '), 413},
      {"name with ..", {}, "GET", "/api/problems/..%2Fetc.toml", "", 400},
      {"name that is ..", {}, "GET", "/api/problems/..", "", 400},
      {"absolute name", {}, "GET", "/api/problems/%2Fetc%2Fpasswd.toml", "", 400},
      {"hidden name", {}, "PUT", "/api/problems/.x.toml", toml, 400},
      {"name without a problem's extension", {}, "PUT", "/api/problems/notes.txt", "x", 400},
      {"no such problem", {}, "GET", "/api/problems/NONE.DAT", "", 404},
      {"malformed TOML", {}, "POST", "/api/solve", "[problem\nprobno = 1", 400},
      {"unknown shape", {}, "GET", "/api/inputs?shape=round", "", 400},
      {"job of no kind", {}, "POST", "/api/jobs", R"({"kind": "guess", "problem": ""})", 400},
      {"no such job", {}, "GET", "/api/jobs/999", "", 404},
  };
  for (const Case& c : cases) {
    const bool token = std::string(c.what).find("token") == std::string::npos;
    auto cli = client(token);
    httplib::Headers h = c.headers;
    httplib::Result r = c.method == "GET"    ? cli->Get(c.path.c_str(), h)
                        : c.method == "PUT"  ? cli->Put(c.path.c_str(), h, c.body, "text/plain")
                                             : cli->Post(c.path.c_str(), h, c.body, "text/plain");
    ASSERT_TRUE(r) << c.what << ": " << httplib::to_string(r.error());
    EXPECT_EQ(r->status, c.status) << c.what << ": " << r->body;
    if (r->status != 413) {
      EXPECT_TRUE(json::parse(r->body).contains("error")) << c.what << ": " << r->body;
    }
  }
  // The malformed TOML's answer is the message `tolvan check` gives for it,
  // naming the file and the line.
  spit(dir / "bad.toml", "[problem\nprobno = 1");
  const auto checked = tolvan::testing::tolvan(dir.dir(), {"check", "bad.toml"});
  EXPECT_EQ(checked.status, 1);
  for (const char* endpoint : {"/api/solve?name=bad.toml", "/api/check?name=bad.toml"}) {
    auto r = client()->Post(endpoint, "[problem\nprobno = 1", "application/toml");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    const std::string message = json::parse(r->body)["error"];
    EXPECT_EQ(checked.err, "tolvan check: " + message + "\n") << endpoint;
  }
  fs::remove(dir / "bad.toml");
  // Nothing was saved by the refused saves.
  EXPECT_FALSE(fs::exists(dir / ".x.toml"));
  EXPECT_FALSE(fs::exists(dir / "notes.txt"));
}

TEST_F(ServeApi, LinksOutOfTheFolderAreNeitherReadNorWritten) {
  // A second scratch folder, beside the served one and not inside it, holds what the links point
  // to.
  Scratch outside;
  spit(outside / "secret.toml", toml);
  fs::create_symlink(outside / "secret.toml", dir / "link.toml");
  // A link to a folder under a name that looks like a problem's, so the listing below cannot leave
  // it out for its extension alone.
  fs::create_symlink(outside.dir(), dir / "out.dat");
  auto c = client();
  auto get = c->Get("/api/problems/link.toml");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 403) << get->body;
  auto put = c->Put("/api/problems/link.toml", toml, "text/plain");
  ASSERT_TRUE(put);
  EXPECT_EQ(put->status, 403) << put->body;
  EXPECT_EQ(slurp(outside / "secret.toml"), toml);
  // Renaming a new file over link.toml would spare the file outside but turn the link into a plain
  // file, so the link itself is checked as well.
  EXPECT_TRUE(fs::is_symlink(dir / "link.toml"));
  // The listing leaves links out.
  auto list = c->Get("/api/problems");
  ASSERT_TRUE(list);
  EXPECT_EQ(json::parse(list->body)["problems"], json::array({"FLEX.DAT", "flex.toml"}));
}

// A name is valid UTF-8 without control characters, at most 200 bytes (its
// temporary name fits a file name); a file is the folder's own only when it
// has one link: a hard link to a file outside is neither read, written nor
// listed.
TEST_F(ServeApi, NamesAreValidUtf8OfAtMost200BytesAndFilesOfOneLink) {
  auto c = client();
  const std::string longest = std::string(195, 'n') + ".toml";
  struct Case {
    std::string path;  // after /api/problems/
    int status;
    std::string saved;  // the file's name when saved
  } cases[] = {
      {"%ff%fe.toml", 400, ""},                       // not UTF-8
      {"a%c0%af.toml", 400, ""},                      // an overlong "/"
      {"a%ed%a0%80.toml", 400, ""},                   // a surrogate
      {"a%c2%85b.toml", 400, ""},                     // a C1 control
      {"a%09b.toml", 400, ""},                        // a tab
      {"n" + longest, 400, ""},                       // 201 bytes
      {std::string(250, 'x') + ".toml", 400, ""},     // what once failed with 500
      {longest, 200, longest},                        // 200 bytes
      {"gr%C3%A4s%20v%C3%A4g.toml", 200, "gr\u00e4s v\u00e4g.toml"},
  };
  for (const Case& k : cases) {
    auto put = c->Put(("/api/problems/" + k.path).c_str(), toml, "text/plain");
    ASSERT_TRUE(put) << k.path;
    EXPECT_EQ(put->status, k.status) << k.path << ": " << put->body;
    if (k.saved.empty()) continue;
    EXPECT_EQ(slurp(dir / k.saved), toml) << k.path;
    auto get = c->Get(("/api/problems/" + k.path).c_str());
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 200) << k.path;
    EXPECT_EQ(get->body, toml) << k.path;
  }
  // Nothing else was written, no temporary file is left, and the list holds
  // the saved names as they are.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.dir())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"FLEX.DAT", "flex.toml", "gr\u00e4s v\u00e4g.toml", longest}));
  auto list = c->Get("/api/problems");
  ASSERT_TRUE(list);
  EXPECT_EQ(json::parse(list->body)["problems"], json(names));

  // A hard link to a file outside the folder (the same file system).
  Scratch outside;
  spit(outside / "secret.toml", toml);
  std::error_code ec;
  fs::create_hard_link(outside / "secret.toml", dir / "hard.toml", ec);
  if (ec) GTEST_SKIP() << "no hard link across the two scratch folders: " << ec.message();
  auto get = c->Get("/api/problems/hard.toml");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 403) << get->body;
  EXPECT_EQ(get->body.find("probno"), std::string::npos);
  auto put = c->Put("/api/problems/hard.toml", toml + "# changed\n", "text/plain");
  ASSERT_TRUE(put);
  EXPECT_EQ(put->status, 403) << put->body;
  EXPECT_EQ(slurp(outside / "secret.toml"), toml);
  list = c->Get("/api/problems");
  ASSERT_TRUE(list);
  EXPECT_EQ(json::parse(list->body)["problems"], json(names));
}

TEST_F(ServeApi, SolveGivesWhatTolvanRunGives) {
  const json expected = run_json(dir.dir(), "FLEX.DAT");
  auto c = client();
  for (const auto& [body, format] : {std::pair{toml, "toml"}, std::pair{kFlex, "fixed"}}) {
    auto r = c->Post(std::string("/api/solve?format=") + format, body, "text/plain");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    json j = json::parse(r->body);
    j.erase("input");
    // The manifest names the bytes sent: those of FLEX.DAT for the fixed
    // columns, those of its TOML for the TOML.
    EXPECT_EQ(j["manifest"]["input_sha256"], tolvan::app::sha256_hex(body)) << format;
    json want = expected;
    want["manifest"]["input_sha256"] = tolvan::app::sha256_hex(body);
    EXPECT_EQ(j, want) << format;
  }
}

// A design the review rejects: its findings come in the answer as in
// `tolvan run --json`, and a Monte Carlo over it counts its samples as
// unacceptable instead of averaging them in.
TEST_F(ServeApi, FindingsArriveAsTolvanRunGivesThem) {
  auto c = client();
  // nlohmann/json makes an object of a braced list of pairs that start with a string and an array
  // of other lists, so "set" becomes an array of two objects, one for each changed field.
  auto e = c->Post("/api/edit", json{{"template", "flexible"}, {"set", {{{"name", "THSPEC(1)"}, {"value", 8}}, {{"name", "THSPEC(2)"}, {"value", 14}}}}}.dump(),
                   "application/json");
  ASSERT_TRUE(e);
  ASSERT_EQ(e->status, 200) << e->body;
  const json edited = json::parse(e->body);
  // The command solves this file and the server gets the same text as a body below, so a
  // difference can come only from the way they answer.
  spit(dir / "THICK.DAT", edited["fixed"].get<std::string>());
  const json expected = run_json(dir.dir(), "THICK.DAT");
  // Makes sure the two thicknesses really lead to a rejected design; without findings the
  // comparisons below would prove little.
  ASSERT_EQ(expected["status"], "unacceptable") << expected.dump();
  ASSERT_FALSE(expected["findings"].empty());
  auto r = c->Post("/api/solve?format=fixed", edited["fixed"].get<std::string>(), "text/plain");
  ASSERT_TRUE(r);
  json got = json::parse(r->body);
  got.erase("input");
  EXPECT_EQ(got, expected);
  // The edit's own result has to carry the same findings as the command's, not just the answer of
  // /api/solve.
  EXPECT_EQ(edited["result"]["findings"], expected["findings"]);

  const json mc = {{"kind", "montecarlo"}, {"problem", edited["toml"]}, {"dist", {"RELIAB=normal(90,2)"}}, {"samples", 50}};
  auto j = c->Post("/api/jobs", mc.dump(), "application/json");
  ASSERT_TRUE(j);
  ASSERT_EQ(j->status, 202) << j->body;
  const json done = finished_job(json::parse(j->body)["id"]);
  // Only RELIAB varies and the rejected thicknesses stay, so all 50 samples are unacceptable and
  // none is left to count in the net present value.
  EXPECT_EQ(done["result"]["unacceptable"], 50);
  EXPECT_EQ(done["result"]["total_npv"]["count"], 0);
}

TEST_F(ServeApi, InputsOfAShapeCarryUnitsMeaningsRangesAndCodes) {
  auto r = client()->Get("/api/inputs?shape=flexible");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200);
  const json j = json::parse(r->body);
  bool reliab = false, pavement_code = false;
  for (const json& in : j["inputs"]) {
    EXPECT_NE(in["name"], "PCTYPE") << "a rigid input among the flexible ones";
    if (in["name"] == "RELIAB") {
      reliab = true;
      EXPECT_EQ(in["unit"], "percent");
      EXPECT_FALSE(in["meaning"].get<std::string>().empty());
      EXPECT_TRUE(in["typical"].is_array());
      EXPECT_EQ(in["group"], "design inputs");
      EXPECT_GT(in["record"].get<int>(), 0);
      EXPECT_EQ(in["toml_key"], "reliab");
    }
    if (in["name"] == "THSPEC(1)") {
      EXPECT_EQ(in["unit"], "in.");
      EXPECT_EQ(in["si_unit"], "mm");
    }
    if (in["name"] == "CODE(2)") {
      pavement_code = true;
      EXPECT_EQ(in["codes"][0]["letter"], "R");
      EXPECT_EQ(in["codes"][0]["word"], "rigid");
      EXPECT_EQ(in["codes"][1]["letter"], "F");
      EXPECT_EQ(in["codes"][1]["word"], "flexible");
    }
  }
  EXPECT_TRUE(reliab);
  EXPECT_TRUE(pavement_code);
  EXPECT_EQ(j["shapes"].size(), 8u);
}

TEST_F(ServeApi, CheckReportAndEdit) {
  auto c = client();
  auto check = c->Post("/api/check?format=fixed", kFlex, "text/plain");
  ASSERT_TRUE(check);
  ASSERT_EQ(check->status, 200) << check->body;
  const json cj = json::parse(check->body);
  EXPECT_TRUE(cj["failure"].is_null());
  EXPECT_EQ(cj["shape"], "flexible, no overlay");

  auto page = c->Post("/api/report", toml, "application/toml");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<!DOCTYPE html>"), std::string::npos);
  // EX-F1 is the problem's name, so finding it shows that the page is about the problem sent and
  // not just an empty frame.
  EXPECT_NE(page->body.find("EX-F1"), std::string::npos);
  // Several problems go as a JSON object instead of a bare TOML text. The same one twice is enough
  // to get a second alternative on the page.
  auto both = c->Post("/api/report", json{{"problems", {toml, toml}}}.dump(), "application/json");
  ASSERT_TRUE(both);
  EXPECT_EQ(both->status, 200) << both->body;
  EXPECT_NE(both->body.find("alternative 2"), std::string::npos);

  // The form's step: a template, a change, the result after it.
  auto a = c->Post("/api/edit", json{{"template", "flexible"}}.dump(), "application/json");
  ASSERT_TRUE(a);
  ASSERT_EQ(a->status, 200) << a->body;
  const json first = json::parse(a->body);
  EXPECT_EQ(first["result"]["status"], "ok");
  EXPECT_FALSE(first["pictures"]["section"].get<std::string>().empty());
  EXPECT_NE(first["report"].get<std::string>().find("EX-F1"), std::string::npos);
  // The problem goes back as the text the first answer gave, so each step carries the whole
  // problem with it. One field here is real and one unknown: the unknown one is reported as
  // refused, while the request still succeeds and the other change is made.
  auto b = c->Post("/api/edit",
                   json{{"problem", first["fixed"]},
                        {"format", "fixed"},
                        {"set", {{{"name", "RELIAB"}, {"value", 99}}, {{"name", "NOSUCH"}, {"value", 1}}}}}
                       .dump(),
                   "application/json");
  ASSERT_TRUE(b);
  ASSERT_EQ(b->status, 200) << b->body;
  const json second = json::parse(b->body);
  // A reliability of 99 has to cost more than the template's, which shows that the change reached
  // the solver.
  EXPECT_GT(second["result"]["costs_per_sy"]["TNPV"].get<double>(), first["result"]["costs_per_sy"]["TNPV"].get<double>());
  ASSERT_EQ(second["refused"].size(), 1u);
  EXPECT_EQ(second["refused"][0]["field"], "NOSUCH");
  for (const json& in : second["inputs"])
    if (in["name"] == "RELIAB") {
      // The value was sent as a number and comes back as text.
      EXPECT_EQ(in["value"], "99");
    }
  // The check's warnings come by the field they concern.
  auto lower = c->Post("/api/edit",
                       json{{"template", "flexible"}, {"set", {{{"name", "CODE(4)"}, {"text", "s"}}}}}.dump(),
                       "application/json");
  ASSERT_TRUE(lower);
  // Other warnings may come along; one for CODE(4) that speaks of lower case is enough.
  bool warned = false;
  const json lowered = json::parse(lower->body);
  for (const json& w : lowered["warnings"])
    warned = warned || (w["field"] == "CODE(4)" && w["line"].get<std::string>().find("lower case") != std::string::npos);
  EXPECT_TRUE(warned) << lower->body;
  // The TOML it gives is the same problem.
  auto s = c->Post("/api/solve", second["toml"].get<std::string>(), "application/toml");
  ASSERT_TRUE(s);
  // Compared without a tolerance: the TOML must keep the values so well that solving it again
  // gives the very same costs.
  EXPECT_EQ(json::parse(s->body)["costs_per_sy"], second["result"]["costs_per_sy"]);
}

// The form's results and pictures in SI: the result `tolvan run --units si
// --json` gives, pictures in mm and $/m², a page in SI; other units refused.
TEST_F(ServeApi, EditAndReportInSi) {
  auto c = client();
  auto a = c->Post("/api/edit", json{{"problem", kFlex}, {"format", "fixed"}, {"name", "FLEX.DAT"}, {"units", "si"}}.dump(),
                   "application/json");
  ASSERT_TRUE(a);
  ASSERT_EQ(a->status, 200) << a->body;
  const json j = json::parse(a->body);
  json result = j["result"];
  result.erase("input");
  json run = run_json(dir.dir(), "FLEX.DAT", "si");
  run.erase("manifest");  // an edited problem comes from no file
  EXPECT_EQ(result, run);
  EXPECT_EQ(j["units"], "si");
  EXPECT_EQ(j["fixed"], kFlex);  // the problem itself stays in its columns' units
  const std::string section = j["pictures"]["section"], costs = j["pictures"]["costs"];
  EXPECT_NE(section.find(" mm"), std::string::npos);
  EXPECT_EQ(section.find(" in."), std::string::npos);
  EXPECT_NE(costs.find("$/m\u00b2"), std::string::npos);
  EXPECT_EQ(costs.find("$/SY"), std::string::npos);
  auto page = c->Post("/api/report", json{{"problems", {toml}}, {"units", "si"}}.dump(), "application/json");
  ASSERT_TRUE(page);
  ASSERT_EQ(page->status, 200) << page->body;
  EXPECT_NE(page->body.find("In SI (mm, MPa, $ per square metre)"), std::string::npos);
  for (const json& units : {json("metric"), json(1)}) {
    auto bad = c->Post("/api/edit", json{{"template", "flexible"}, {"units", units}}.dump(), "application/json");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400) << bad->body;
    EXPECT_NE(bad->body.find("units"), std::string::npos) << bad->body;
  }
}

// Without "units", a page and a job are in the units the problems are
// written in, as `tolvan report` and `tolvan sweep` decide without --units:
// SI when every one is in SI, customary for a mix; a job says which.
TEST_F(ServeApi, PagesAndJobsWithoutUnitsFollowTheProblems) {
  ASSERT_EQ(tolvan::testing::tolvan(dir.dir(), {"convert", "FLEX.DAT", "-o", "si.toml", "--units", "si"}).status, 0);
  const std::string si = slurp(dir / "si.toml");
  auto c = client();
  const std::string in_si = "In SI (mm, MPa, $ per square metre)";
  struct Case {
    std::string what;
    json request;  // of the page; a job's is the same with "kind" and "vary"
    bool si;
  };
  const std::vector<Case> cases = {
      {"in SI", {{"problems", {si}}}, true},
      {"two in SI", {{"problems", {si, si}}}, true},
      {"in customary units", {{"problems", {toml}}}, false},
      {"a mix", {{"problems", {si, toml}}}, false},
      {"in SI asked for customary units", {{"problems", {si}}, {"units", "customary"}}, false},
      {"in customary units asked for SI", {{"problems", {toml}}, {"units", "si"}}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto page = c->Post("/api/report", k.request.dump(), "application/json");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 200) << page->body;
    EXPECT_EQ(page->body.find(in_si) != std::string::npos, k.si);
    json job = k.request;
    job["kind"] = "sweep";
    job["vary"] = {"RELIAB=90,95"};
    auto started = c->Post("/api/jobs", job.dump(), "application/json");
    ASSERT_TRUE(started);
    ASSERT_EQ(started->status, 202) << started->body;
    const json id = json::parse(started->body);
    EXPECT_EQ(id["units"], k.si ? "si" : "customary");
    json state;
    for (int i = 0; i < 400; ++i) {
      auto got = c->Get("/api/jobs/" + id["id"].get<std::string>());
      ASSERT_TRUE(got);
      state = json::parse(got->body);
      if (state["state"] != "running") break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_EQ(state["state"], "done") << state.dump().substr(0, 300);
    EXPECT_EQ(state["units"], id["units"]);
    const std::string columns = state["result"]["columns"].dump();
    EXPECT_EQ(columns.find("(mm)") != std::string::npos, k.si) << columns;
    EXPECT_EQ(columns.find("(in.)") != std::string::npos, !k.si) << columns;
  }
  // A page of one TOML problem sent as it stands is in its own units.
  auto page = c->Post("/api/report", si, "application/toml");
  ASSERT_TRUE(page);
  ASSERT_EQ(page->status, 200) << page->body;
  EXPECT_NE(page->body.find(in_si), std::string::npos);
}

TEST_F(ServeApi, ProblemsAreLoadedAndSavedInTheFolder) {
  auto c = client();
  auto get = c->Get("/api/problems/FLEX.DAT");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->body, kFlex);
  auto put = c->Put("/api/problems/new.toml", toml, "text/plain");
  ASSERT_TRUE(put);
  EXPECT_EQ(put->status, 200) << put->body;
  EXPECT_EQ(slurp(dir / "new.toml"), toml);
  // A save replaces the file by renaming a new one over it: no temporary
  // file is left, and a bad TOML problem leaves the old file as it was.
  auto again = c->Put("/api/problems/new.toml", toml + "\n# again\n", "text/plain");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
  auto bad = c->Put("/api/problems/new.toml", "[problem", "text/plain");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
  EXPECT_EQ(slurp(dir / "new.toml"), toml + "\n# again\n");
  // While a run holds the folder's lock, a save waits for it a short time
  // (kLockWait), then is refused and changes nothing; a run that ends
  // within the wait lets the save through.
  {
    const tolvan::app::FolderLock run(dir.dir());
    const auto t0 = std::chrono::steady_clock::now();
    auto locked = c->Put("/api/problems/new.toml", toml, "text/plain");
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->status, 409) << locked->body;
    EXPECT_GE(std::chrono::steady_clock::now() - t0, tolvan::app::kLockWait);
  }
  EXPECT_EQ(slurp(dir / "new.toml"), toml + "\n# again\n");
  {
    auto run = std::make_unique<tolvan::app::FolderLock>(dir.dir());
    std::thread end_run([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      run.reset();
    });
    auto waited = c->Put("/api/problems/new.toml", toml, "text/plain");
    end_run.join();
    ASSERT_TRUE(waited);
    EXPECT_EQ(waited->status, 200) << waited->body;
    EXPECT_EQ(slurp(dir / "new.toml"), toml);
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.dir())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"FLEX.DAT", "flex.toml", "new.toml"}));
}

// The token is never a cookie: the page and its files load without it (they
// hold nothing of the folder) and take it from the address's fragment, which
// no request carries; every request of the API needs it as Authorization.
TEST_F(ServeApi, TheTokenIsNeverACookie) {
  auto c = client(false);
  for (const std::string& path :
       std::vector<std::string>{"/", "/?token=" + server->token(), "/page.js", "/page_logic.js", "/page.css"}) {
    auto r = c->Get(path.c_str());
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 200) << path;
    EXPECT_FALSE(r->has_header("Set-Cookie")) << path;
    EXPECT_EQ(r->get_header_value("Referrer-Policy"), "no-referrer") << path;
    EXPECT_EQ(r->body.find(server->token()), std::string::npos) << path;
  }
  auto page = c->Get("/");
  EXPECT_NE(page->body.find("<form id=\"form\""), std::string::npos);
  EXPECT_NE(page->body.find("src=\"/page_logic.js\""), std::string::npos);
  EXPECT_NE(page->get_header_value("Content-Security-Policy").find("script-src 'self'"), std::string::npos);
  // The script sends the token as Authorization and never as a cookie.
  const std::string script = c->Get("/page.js")->body;
  EXPECT_NE(script.find("Authorization"), std::string::npos);
  EXPECT_EQ(script.find("document.cookie"), std::string::npos);
  for (const char* other : {"/index.html", "/nothing.js", "/api/templates"}) {
    auto r = c->Get(other);
    ASSERT_TRUE(r) << other;
    EXPECT_NE(r->status, 200) << other;
  }
  auto with = client()->Get("/api/templates");
  ASSERT_TRUE(with);
  EXPECT_EQ(with->status, 200);
  // The address to open carries the token in its fragment.
  EXPECT_EQ(server->address(), "http://127.0.0.1:" + std::to_string(port) + "/#token=" + server->token());
}

TEST_F(ServeApi, JobsRunReportProgressAndCancel) {
  auto c = client();
  const json mc = {{"kind", "montecarlo"}, {"problem", toml}, {"dist", {"RELIAB=normal(90,2)"}}, {"samples", 300}};
  const json sweep = {{"kind", "sweep"}, {"problem", toml}, {"vary", {"RELIAB=80:95:4"}}};
  const json opt = {{"kind", "optimise"}, {"problem", toml}, {"vary", {"RELIAB=85,90,95"}}};
  for (const json& req : {mc, sweep, opt}) {
    auto r = c->Post("/api/jobs", req.dump(), "application/json");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 202) << r->body;
    const json done = finished_job(json::parse(r->body)["id"]);
    EXPECT_EQ(done["state"], "done") << done.dump();
    EXPECT_EQ(done["done"], done["total"]);
    EXPECT_NE(done["result"]["chart"].get<std::string>().find("<svg"), std::string::npos) << req["kind"];
  }
  // A Monte Carlo's answer has its statistics; the same seed, the same.
  auto a = c->Post("/api/jobs", mc.dump(), "application/json");
  const json ma = finished_job(json::parse(a->body)["id"]);
  EXPECT_EQ(ma["result"]["samples"], 300);
  EXPECT_GT(ma["result"]["total_npv"]["sd"].get<double>(), 0);

  // In SI: the statistics, rows and charts each the customary figure converted.
  for (const json& req : {mc, sweep, opt}) {
    json si_req = req;
    si_req["units"] = "si";
    auto us = c->Post("/api/jobs", req.dump(), "application/json");
    auto si = c->Post("/api/jobs", si_req.dump(), "application/json");
    ASSERT_TRUE(us && si);
    ASSERT_EQ(si->status, 202) << si->body;
    const json u = finished_job(json::parse(us->body)["id"])["result"];
    const json m = finished_job(json::parse(si->body)["id"])["result"];
    const std::string chart = m["chart"];
    EXPECT_NE(chart.find("($/m\u00b2)"), std::string::npos) << req["kind"];
    EXPECT_EQ(chart.find("$/SY"), std::string::npos) << req["kind"];
    if (req["kind"] == "montecarlo") {
      EXPECT_EQ(m["total_npv"]["unit"], "$/m\u00b2");
      EXPECT_EQ(m["first_thickness"]["unit"], "mm");
      for (const char* k : {"mean", "sd", "p5", "p50", "p95"})
        EXPECT_NEAR(m["total_npv"][k].get<double>(),
                    u["total_npv"][k].get<double>() * static_cast<double>(tolvan::app::conversion_of("$/SY")->factor),
                    1e-9)
            << k;
    } else if (req["kind"] == "sweep") {
      // The rows' figures in SI, each the customary one converted (a 32-bit value).
      const auto column = [](const json& r, const std::string& name) {
        const auto& c = r["columns"];
        return static_cast<std::size_t>(std::find(c.begin(), c.end(), name) - c.begin());
      };
      const std::size_t us_total = column(u, "total net present value ($/SY)");
      const std::size_t si_total = column(m, "total net present value ($/m\u00b2)");
      ASSERT_LT(us_total, u["columns"].size());
      ASSERT_LT(si_total, m["columns"].size());
      ASSERT_EQ(m["rows"].size(), u["rows"].size());
      for (std::size_t i = 0; i < u["rows"].size(); ++i)
        EXPECT_EQ(m["rows"][i][si_total].get<double>(),
                  tolvan::app::number_value(static_cast<float>(tolvan::app::to_units(
                      u["rows"][i][us_total].get<double>(), "$/SY", tolvan::app::Units::SI))));
    } else {
      const json& ur = u["best"][0]["result"];
      const json& mr = m["best"][0]["result"];
      EXPECT_EQ(mr["costs_per_m2"], tolvan::app::json_in(ur, tolvan::app::Units::SI)["costs_per_m2"]) << req["kind"];
    }
  }
  json bad_units = mc;
  bad_units["units"] = "metric";
  auto refused = c->Post("/api/jobs", bad_units.dump(), "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400) << refused->body;

  // A long job, cancelled, ends as cancelled before it is done; with two
  // running a third is refused.
  const json big = {{"kind", "montecarlo"}, {"problem", toml}, {"dist", {"RELIAB=normal(90,2)"}}, {"samples", 200000}};
  auto one = c->Post("/api/jobs", big.dump(), "application/json");
  auto two = c->Post("/api/jobs", big.dump(), "application/json");
  auto three = c->Post("/api/jobs", big.dump(), "application/json");
  ASSERT_TRUE(one && two && three);
  EXPECT_EQ(one->status, 202);
  EXPECT_EQ(two->status, 202);
  EXPECT_EQ(three->status, 429) << three->body;
  for (auto* r : {&one, &two}) {
    const std::string id = json::parse((*r)->body)["id"];
    auto d = c->Delete(("/api/jobs/" + id).c_str());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->status, 200);
    const json j = finished_job(id);
    EXPECT_EQ(j["state"], "cancelled");
    EXPECT_LT(j["done"].get<std::size_t>(), 200000u);
  }
  // Too many variants are refused before anything is solved.
  const json huge = {{"kind", "montecarlo"}, {"problem", toml}, {"dist", {"RELIAB=normal(90,2)"}}, {"samples", 1e7}};
  auto h = c->Post("/api/jobs", huge.dump(), "application/json");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->status, 400);
}

// A job counted like `tolvan optimise` counts: a grid past every integer is
// refused, not reported done with a count wrapped round; its rows come a page
// at a time.
TEST_F(ServeApi, JobsAreCountedBeforeTheyStartAndTheirRowsPaged) {
  auto c = client();
  struct Refused {
    json request;
    const char* says;
  } refused[] = {
      {{{"kind", "sweep"},
        {"problem", toml},
        {"vary", {"RELIAB=1:99:77000", "PTDES=1:3:54000", "DISRAT=1:9:469000", "RMOD=1:2:530000"}}},
       "about 1.034e+21 variants"},
      {{{"kind", "sweep"},
        {"problem", toml},
        {"vary", {"RELIAB=1:99:65536", "PTDES=1:3:65536", "DISRAT=1:9:65536", "RMOD=1:2:65536"}}},
       "about 1.845e+19 variants"},
      {{{"kind", "optimise"}, {"problem", toml}, {"vary", {"RELIAB=1:99:1000", "RMOD=1:2:1000"}}},
       "the grid has 1,000,000 candidates; at most 200,000"},
      {{{"kind", "sweep"}, {"problem", toml}, {"vary", {"RELIAB=90", "PTDES=2.5", "DISRAT=4"}}}, "at most two"},
      {{{"kind", "montecarlo"}, {"problem", toml}, {"dist", {"ESAL0=normal(1,0.1)", "esal0*=normal(1,0.1)"}}},
       "given twice"},
      {{{"kind", "sweep"}, {"problem", toml}, {"vary", {"aadt=1000:2000:3"}}}, "aadt is part of a traffic count"},
      {{{"kind", "sweep"}, {"problems", json::array()}, {"vary", {"RELIAB=90"}}}, "1 to 16 problems"},
  };
  for (const Refused& r : refused) {
    auto res = c->Post("/api/jobs", r.request.dump(), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << r.says;
    EXPECT_NE(res->body.find(r.says), std::string::npos) << res->body;
  }
  const json sweep = {{"kind", "sweep"}, {"problem", toml}, {"vary", {"RELIAB=80:99:20", "RMOD=0.5,1"}}};
  auto started = c->Post("/api/jobs", sweep.dump(), "application/json");
  ASSERT_TRUE(started);
  ASSERT_EQ(started->status, 202) << started->body;
  const std::string id = json::parse(started->body)["id"];
  const json all = finished_job(id);
  ASSERT_EQ(all["state"], "done");
  EXPECT_EQ(all["total"], 40);
  EXPECT_EQ(all["result"]["row_count"], 40);
  EXPECT_EQ(all["result"]["rows"].size(), 40u);  // the first page holds them all
  auto page = c->Get("/api/jobs/" + id + "?offset=35&limit=3");
  ASSERT_TRUE(page);
  ASSERT_EQ(page->status, 200);
  const json p = json::parse(page->body)["result"];
  EXPECT_EQ(p["offset"], 35);
  ASSERT_EQ(p["rows"].size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(p["rows"][k], all["result"]["rows"][35 + k]);
  auto past = c->Get("/api/jobs/" + id + "?offset=40");
  ASSERT_TRUE(past);
  EXPECT_EQ(json::parse(past->body)["result"]["rows"], json::array());
  for (const char* bad : {"?offset=-1", "?limit=10001", "?offset=x", "?limit="}) {
    for (const char* route : {"", "/rows"}) {
      auto r = c->Get("/api/jobs/" + id + route + bad);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, 400) << route << bad;
    }
  }
  // The rows alone, without the statistics and the chart.
  auto rows = c->Get("/api/jobs/" + id + "/rows?offset=35&limit=3");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->status, 200) << rows->body;
  const json r = json::parse(rows->body);
  EXPECT_EQ(r["rows"], p["rows"]);
  EXPECT_EQ(r["columns"], all["result"]["columns"]);
  EXPECT_EQ(r["row_count"], 40);
  EXPECT_FALSE(r.contains("chart"));
  // The whole table to download, as the command names it.
  auto csv = c->Get("/api/jobs/" + id + "/csv");
  ASSERT_TRUE(csv);
  ASSERT_EQ(csv->status, 200);
  EXPECT_EQ(csv->get_header_value("Content-Type"), "text/csv; charset=utf-8");
  EXPECT_EQ(csv->get_header_value("Content-Disposition"), "attachment; filename=\"sweep.csv\"");
  EXPECT_EQ(tolvan::testing::lines_of(csv->body).size(), 41u);
  for (const char* route : {"/csv", "/rows"}) {
    auto none = c->Get(std::string("/api/jobs/999") + route);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 404) << route;
  }
  // A job still running has no table yet.
  const json slow = {{"kind", "montecarlo"}, {"problem", toml}, {"dist", {"RELIAB=normal(90,2)"}}, {"samples", 200000}};
  auto running = c->Post("/api/jobs", slow.dump(), "application/json");
  ASSERT_TRUE(running);
  ASSERT_EQ(running->status, 202) << running->body;
  const std::string slow_id = json::parse(running->body)["id"];
  auto early = c->Get("/api/jobs/" + slow_id + "/csv");
  ASSERT_TRUE(early);
  EXPECT_EQ(early->status, 409);
  EXPECT_NE(early->body.find("still running"), std::string::npos) << early->body;
  c->Delete("/api/jobs/" + slow_id);
  finished_job(slow_id);
}

// The rows a job keeps are bounded: past the server's budget a job keeps its
// statistics and charts and says how many rows it kept; a new job makes room
// by forgetting the oldest finished one.
TEST(JobsThreads, RowsAreKeptWithinTheBudgetAndTheOldestFinishedJobsMakeRoom) {
  const std::string flex = slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT");
  tolvan::app::serve::Jobs jobs(2, 16, std::size_t{3} << 20);
  auto run = [&](const json& request) {
    const auto s = jobs.start(request);
    EXPECT_EQ(s.status, 202) << s.message;
    for (int i = 0; i < 1200; ++i) {
      const auto st = jobs.state(s.id, 0, 0);
      if (st && (*st)["state"] != "running") return std::make_pair(s.id, *st);
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ADD_FAILURE() << "still running";
    return std::make_pair(s.id, json());
  };
  const json big = {{"kind", "sweep"}, {"problem", flex}, {"format", "fixed"}, {"vary", {"RELIAB=50:99:60000"}}};
  const auto [first, a] = run(big);
  ASSERT_EQ(a["state"], "done");
  const std::size_t kept = a["result"]["rows_kept"];
  EXPECT_EQ(a["result"]["row_count"], 60000);
  EXPECT_GT(kept, 1000u);
  EXPECT_LT(kept, 60000u);
  EXPECT_NE(a["result"]["rows_note"].get<std::string>().find("only the first"), std::string::npos);
  EXPECT_EQ((*jobs.state(first, kept - 1, 5))["result"]["rows"].size(), 1u);
  EXPECT_LE(jobs.bytes(), (std::size_t{3} << 20) + a.dump().size());
  // The second needs the room the first holds: the first is forgotten.
  const auto [second, b] = run(big);
  EXPECT_EQ(b["state"], "done");
  EXPECT_FALSE(jobs.state(first));
  EXPECT_GT(b["result"]["rows_kept"].get<std::size_t>(), 1000u);
}

TEST_F(ServeApi, StopEndsRunningJobsAndTheServer) {
  auto c = client();
  const json big = {{"kind", "montecarlo"}, {"problem", toml}, {"dist", {"RELIAB=normal(90,2)"}}, {"samples", 200000}};
  auto r = c->Post("/api/jobs", big.dump(), "application/json");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 202);
  const auto t0 = std::chrono::steady_clock::now();
  // Returns only after the server's thread has been joined, so the time measured covers ending the
  // job as well as the server.
  stop();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
}

// A connection that sends nothing, or half a request, holds one worker at
// most until its time limit: the others are served meanwhile.
TEST_F(ServeApi, IdleAndHalfOpenConnectionsDoNotStopOthers) {
  std::vector<int> socks;
  // Even-numbered connections stay silent. Odd ones announce a body of 5000 bytes and send 3,
  // which leaves the server waiting for 4997 more.
  for (int i = 0; i < 40; ++i) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    if (i % 2) {
      const std::string half = "POST /api/solve HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                               "\r\nContent-Length: 5000\r\n\r\nabc";
      // MSG_NOSIGNAL makes a connection the server has closed an error to be checked here, where
      // SIGPIPE would end the test process.
      ASSERT_EQ(::send(s, half.data(), half.size(), MSG_NOSIGNAL), static_cast<ssize_t>(half.size()));
    }
    socks.push_back(s);
  }
  auto c = client();
  // Shorter than the client's usual 10 s, so a request stuck behind the idle connections fails
  // soon.
  c->set_read_timeout(2);
  for (int i = 0; i < 20; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    auto r = c->Post("/api/solve", toml, "application/toml");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  }
  // Closed only now, so all 40 were held open from this side during the 20 requests.
  for (int s : socks) ::close(s);
}

}  // namespace

namespace {

// `tolvan serve` as a process: the address it prints serves, and Ctrl-C
// ends it with the status 130 (at most 10 s after).
TEST(ServeCommand, PrintsItsAddressAndEndsOnCtrlC) {
  Scratch dir;
  spit(dir / "FLEX.DAT", kFlex);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    ::execl(TOLVAN_APP_EXE, TOLVAN_APP_EXE, "serve", dir.dir().c_str(), "--port", "0", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  // Whatever fails below, the server does not outlive the test.
  struct Reap {
    pid_t pid;
    ~Reap() {
      if (::kill(pid, 0) == 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    }
  } reap{pid};
  std::string line;
  char ch = 0;
  while (line.size() < 300 && ::read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
  ::close(out[0]);
  const std::string prefix = "http://127.0.0.1:";
  ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
  const std::size_t slash = line.find("/#token=");
  ASSERT_NE(slash, std::string::npos) << line;
  const int port = std::stoi(line.substr(prefix.size(), slash - prefix.size()));
  const std::string token = line.substr(slash + 8);
  EXPECT_EQ(token.size(), 64u);
  httplib::Client c("127.0.0.1", port);
  c.set_connection_timeout(2);
  auto r = c.Get("/api/problems", {{"Authorization", "Bearer " + token}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(json::parse(r->body)["problems"], json::array({"FLEX.DAT"}));
  ::kill(pid, SIGINT);
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 200 && done == 0; ++i) {
    done = ::waitpid(pid, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (done == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "tolvan serve still running 10 s after SIGINT";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
}

}  // namespace
