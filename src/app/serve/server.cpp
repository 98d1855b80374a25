#include "app/serve/server.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <httplib.h>

#include "app/serve/api.h"
#include "app/serve/connections.h"
#include "app/serve/folder.h"
#include "app/serve/jobs.h"
#include "app/serve/json_body.h"
#include "app/serve/page_assets.h"
#include "app/serve/reception.h"
#include "app/serve/request_stream.h"

namespace tolvan::app::serve {

// Gives 64 lower-case hexadecimal digits. Throws std::runtime_error when the system gives no
// random bytes, so a weaker token is never returned.
std::string new_token() {
  unsigned char bytes[32];
  std::size_t got = 0;
  // getrandom may fill less than was asked or be interrupted by a signal, so the loop goes on from
  // the bytes already received until the buffer is full.
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error(std::string("no random bytes for the token (") + std::strerror(errno) + ")");
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string t;
  for (unsigned char b : bytes) {
    // The high half of the byte comes first: 0xa7 gives 'a' (10) and then '7'.
    t += kHex[b >> 4];
    t += kHex[b & 15];
  }
  return t;
}

namespace {

// Requests served on one connection before it is closed.
constexpr std::size_t kRequestsPerConnection = 1000;

// Equal texts, in a time that does not depend on where they differ.
bool same_secret(const std::string& a, const std::string& b) {
  // The loop below indexes b by the length of a, so unequal lengths must leave here.
  if (a.size() != b.size()) return false;
  unsigned char d = 0;
  // Differences gather in d and are never cleared: '3' against '1' sets the bit of value 2, and
  // later equal characters leave it set. There is no early exit, which would tell how much of a
  // guess was right.
  for (std::size_t i = 0; i < a.size(); ++i) d |= static_cast<unsigned char>(a[i] ^ b[i]);
  return d == 0;
}

bool same_word(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The library's server with its listening socket and its reading of one
// request in reach: the connections are accepted, bounded and kept alive
// here, each request read and answered by the library over a RequestStream.
class HttpServer : public httplib::Server {
 public:
  using httplib::Server::process_request;
  int listening() const { return svr_sock_; }
  // The system's longest queue of connections not yet accepted (a burst
  // waits there instead of being dropped: a dropped one tries again only
  // after a second), and accepts that never block.
  void prepare_listening() {
    const socket_t s = svr_sock_;
    if (s == INVALID_SOCKET) return;
    ::listen(s, SOMAXCONN);
    ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) | O_NONBLOCK);
  }
  void close_listening() {
    const socket_t s = svr_sock_.exchange(INVALID_SOCKET);
    if (s != INVALID_SOCKET) ::close(s);
  }
};

void send(httplib::Response& res, const Reply& r) {
  res.status = r.status;
  res.set_content(r.body, r.type.c_str());
}

// A request that may carry a body.
bool expects_body(const httplib::Request& req) {
  return req.method == "POST" || req.method == "PUT" || req.method == "PATCH" || req.has_header("Content-Length") ||
         req.has_header("Transfer-Encoding");
}

// The page's own files: served without the token (they hold nothing of the
// folder), so that the page can load and take the token from its address.
bool is_page_file(const httplib::Request& req) {
  if (req.method != "GET") return false;
  if (req.path == "/") return true;
  const std::string_view p = req.path;
  return p.size() > 1 && p.find('/', 1) == std::string_view::npos && page_file(p.substr(1)).has_value() &&
         p != "/index.html";
}

}  // namespace

struct Server::Impl {
  // The connection a worker serves.
  struct Served {
    Connections::Id id = 0;
    RequestStream* stream = nullptr;
    bool trusted = false;
    bool close_after = false;  // its request was refused before its body was read
  };

  ServeOptions o;
  Folder folder;
  Jobs jobs;
  HttpServer http;
  Connections connections;
  RequestLimits limits;
  int port = 0;
  std::atomic<bool> stopping{false};

  // The connections waiting for their request's header, then for a worker.
  Reception reception;
  std::mutex queue_mutex;
  std::condition_variable queue_ready;
  std::deque<Arrival> queue;
  std::vector<std::thread> workers;
  std::unordered_map<std::thread::id, std::size_t> worker_of;  // fixed while they run
  std::vector<Served*> serving;                                 // by worker

  static ConnectionLimits connection_limits(const ServeOptions& o) {
    const unsigned workers = std::max(1u, o.workers);
    const unsigned reserved = std::min(o.reserved, workers - 1);
    ConnectionLimits c;
    c.total = std::max<std::size_t>(o.connections, workers);
    c.untrusted = workers - reserved;
    c.per_client = std::max(1u, o.per_client);
    return c;
  }

  static ReceptionLimits reception_limits(const ServeOptions& o) {
    ReceptionLimits r;
    r.request = std::chrono::seconds(o.request_s);
    r.silence = std::chrono::seconds(o.read_timeout_s);
    r.keep_alive = std::chrono::seconds(o.keep_alive_s);
    r.header_bytes = kLargestHeader;
    return r;
  }

  // A connection whose header has come, to the workers.
  void ready(Arrival a) {
    {
      std::lock_guard hold(queue_mutex);
      queue.push_back(std::move(a));
    }
    queue_ready.notify_one();
  }

  explicit Impl(ServeOptions options)
      : o(std::move(options)),
        folder(o.dir),
        jobs(o.running_jobs, o.kept_jobs),
        connections(connection_limits(o)),
        reception(connections, reception_limits(o), [this](Arrival a) { ready(std::move(a)); }) {
    limits.deadline = std::chrono::seconds(o.request_s);
    limits.read_timeout = std::chrono::seconds(o.read_timeout_s);
    limits.write_timeout = std::chrono::seconds(o.read_timeout_s);
    limits.header_bytes = kLargestHeader;
    // As sent: a body of kLargestBody bytes in chunks of a few bytes each
    // has its chunk sizes to count too; what the chunks hold is counted
    // apart (body_of).
    limits.body_bytes = 4 * kLargestBody;
  }

  // The connection this worker serves (nullptr off the workers).
  Served* current() const {
    const auto it = worker_of.find(std::this_thread::get_id());
    return it == worker_of.end() ? nullptr : serving[it->second];
  }

  void trust(Served* me) {
    if (!me || me->trusted) return;
    me->trusted = true;
    connections.trust(me->id);
  }

  // The Host header names this server: the address it listens on, or a
  // loopback name of it, with its port.
  bool host_allowed(const std::string& host) const {
    // The match is exact and includes the port: on port 8080, "localhost:8080" passes, while
    // "localhost" and "localhost:9090" do not.
    const std::string p = ":" + std::to_string(port);
    for (const std::string& h : {o.host, std::string("127.0.0.1"), std::string("localhost"), std::string("[::1]")})
      if (host == h + p) return true;
    return false;
  }

  bool authorised(const httplib::Request& req) const {
    const std::string auth = req.get_header_value("Authorization");
    return auth.starts_with("Bearer ") && same_secret(auth.substr(7), o.token);
  }

  // Why a request is refused before anything of its body is read (status
  // and message), or nullopt.
  std::optional<std::pair<int, std::string>> refusal(const httplib::Request& req) const {
    if (req.get_header_value_count("Host") != 1 || !host_allowed(req.get_header_value("Host")))
      return {{403, "the Host header does not name this server"}};
    if (req.has_header("Origin") && !(req.get_header_value("Origin").starts_with("http://") &&
                                      host_allowed(req.get_header_value("Origin").substr(7))))
      return {{403, "a request from another site's page is refused"}};
    if (is_page_file(req) && !req.has_header("Content-Length") && !req.has_header("Transfer-Encoding"))
      return std::nullopt;
    if (!authorised(req)) return {{401, "the token is missing or wrong (Authorization: Bearer TOKEN)"}};
    // The body's framing: a length or chunks, nothing the reading would
    // have to undo beyond them.
    if (req.has_header("Content-Encoding") && !same_word(req.get_header_value("Content-Encoding"), "identity"))
      return {{415, "a body is sent as it is, without a content coding (Content-Encoding)"}};
    if (req.has_header("Transfer-Encoding")) {
      if (req.get_header_value_count("Transfer-Encoding") != 1 ||
          !same_word(req.get_header_value("Transfer-Encoding"), "chunked"))
        return {{501, "a body is sent with its length or in chunks (Transfer-Encoding: chunked), no other coding"}};
      if (req.has_header("Content-Length")) return {{400, "a body has a length or chunks, not both"}};
    }
    if (req.has_header("Content-Length")) {
      const std::string n = req.get_header_value("Content-Length");
      if (req.get_header_value_count("Content-Length") != 1 || n.empty() || n.size() > 18 ||
          n.find_first_not_of("0123456789") != std::string::npos)
        return {{400, "Content-Length is not a length"}};
      if (std::stoull(n) > kLargestBody) return {{413, "the body is larger than 1 MiB"}};
    }
    // A form's file would be taken apart by the library: the problem comes
    // as the body itself, whatever its Content-Type says.
    if (req.is_multipart_form_data())
      return {{415, "a problem is sent as the body itself (curl --data-binary @FILE), not as a form's file "
                    "(multipart/form-data)"}};
    return std::nullopt;
  }

  // Every request passes here before anything is read of its body.
  httplib::Server::HandlerResponse gate(const httplib::Request& req, httplib::Response& res) {
    Served* me = current();
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    if (auto r = refusal(req)) {
      send(res, error_reply(r->first, r->second));
      res.set_header("Connection", "close");
      if (me) me->close_after = true;
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!is_page_file(req) && !expects_body(req)) trust(me);
    return httplib::Server::HandlerResponse::Unhandled;
  }

  // The body of a request whose handler reads it: at most kLargestBody
  // bytes as they stream in, whatever the Content-Type. Nullopt with the
  // answer made when it is larger or does not arrive whole.
  std::optional<std::string> body_of(const httplib::ContentReader& reader, httplib::Response& res) {
    Served* me = current();
    std::string body;
    bool too_large = false;
    const bool whole = reader([&](const char* data, std::size_t n) {
      if (body.size() + n > kLargestBody) {
        too_large = true;
        return false;
      }
      body.append(data, n);
      return true;
    });
    if (whole && !too_large) {
      trust(me);
      return body;
    }
    if (me) me->close_after = true;
    const RequestStream::Cut cut = me ? me->stream->cut() : RequestStream::Cut::None;
    if (too_large || cut == RequestStream::Cut::Body)
      send(res, error_reply(413, "the body is larger than 1 MiB"));
    else
      send(res, error_reply(cut == RequestStream::Cut::None ? 400 : 408, cut_message(cut)));
    res.set_header("Connection", "close");
    return std::nullopt;
  }

  std::string cut_message(RequestStream::Cut cut) const {
    switch (cut) {
      case RequestStream::Cut::Deadline:
        return "the request did not arrive whole within " + std::to_string(o.request_s) + " s";
      case RequestStream::Cut::Timeout:
        return "nothing of the request came for " + std::to_string(o.read_timeout_s) + " s";
      case RequestStream::Cut::Header: return "the request's header is larger than 32 KiB";
      case RequestStream::Cut::Body: return "the body is larger than 1 MiB";
      case RequestStream::Cut::None: break;
    }
    return "the body could not be read (its chunks malformed, or the connection gone)";
  }

  void routes() {
    http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) { return gate(req, res); });
    // A client that asks before it sends its body (Expect: 100-continue)
    // hears a refusal before sending it.
    http.set_expect_100_continue_handler([this](const httplib::Request& req, httplib::Response& res) {
      auto r = refusal(req);
      if (!r) return 100;
      send(res, error_reply(r->first, r->second));
      res.set_header("Connection", "close");
      if (Served* me = current()) me->close_after = true;
      return r->first;
    });
    page_routes();
    solve_routes();
    problem_routes();
    job_routes();
    failure_handlers();
  }

  // The page, its style sheet and its scripts.
  void page_routes() {
    http.Get("/", [](const httplib::Request&, httplib::Response& res) {
      const auto page = page_file("index.html");
      res.set_content(std::string(page->bytes), std::string(page->type));
      res.set_header("Content-Security-Policy",
                     "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
                     "connect-src 'self'; frame-src 'self' blob:; form-action 'none'; base-uri 'none'; "
                     "frame-ancestors 'none'");
      res.set_header("X-Frame-Options", "DENY");
    });
    http.Get("/([a-z_]+\\.(?:js|css))", [](const httplib::Request& req, httplib::Response& res) {
      const auto file = page_file(req.matches[1].str());
      if (!file) return send(res, error_reply(404, "no such address"));
      res.set_content(std::string(file->bytes), std::string(file->type));
    });
  }

  // The inputs, the templates and the problems solved, checked, reported and
  // edited from the request's body.
  void solve_routes() {
    http.Get("/api/inputs", [](const httplib::Request& req, httplib::Response& res) {
      send(res, inputs(req.get_param_value("shape")));
    });
    http.Get("/api/templates", [](const httplib::Request&, httplib::Response& res) { send(res, templates()); });
    auto name_of = [](const httplib::Request& req) {
      return req.has_param("name") ? req.get_param_value("name") : std::string("problem.toml");
    };
    using Reader = httplib::ContentReader;
    http.Post("/api/solve", [this, name_of](const httplib::Request& req, httplib::Response& res, const Reader& read) {
      if (auto body = body_of(read, res)) send(res, solve(*body, req.get_param_value("format"), name_of(req)));
    });
    http.Post("/api/check", [this, name_of](const httplib::Request& req, httplib::Response& res, const Reader& read) {
      if (auto body = body_of(read, res)) send(res, check(*body, req.get_param_value("format"), name_of(req)));
    });
    http.Post("/api/report", [this, name_of](const httplib::Request& req, httplib::Response& res, const Reader& read) {
      if (auto body = body_of(read, res))
        send(res, report(*body, req.get_param_value("format"), name_of(req), req.get_header_value("Content-Type")));
    });
    http.Post("/api/edit", [this](const httplib::Request&, httplib::Response& res, const Reader& read) {
      if (auto body = body_of(read, res)) send(res, edit(*body));
    });
  }

  // The problems of the served folder.
  void problem_routes() {
    http.Get("/api/problems", [this](const httplib::Request&, httplib::Response& res) {
      send(res, json_reply({{"folder", folder.root().string()}, {"problems", folder.list()}}));
    });
    http.Get("/api/problems/(.+)", [this](const httplib::Request& req, httplib::Response& res) {
      std::string bytes;
      if (auto r = folder.read(req.matches[1].str(), bytes)) return send(res, error_reply(r->status, r->message));
      res.set_content(bytes, "text/plain; charset=utf-8");
    });
    http.Put("/api/problems/(.+)", [this](const httplib::Request& req, httplib::Response& res,
                                          const httplib::ContentReader& read) {
      const std::string name = req.matches[1].str();
      if (auto r = Folder::bad_name(name)) {
        send(res, error_reply(r->status, r->message));
        res.set_header("Connection", "close");
        if (Served* me = current()) me->close_after = true;
        return;
      }
      const auto body = body_of(read, res);
      if (!body) return;
      // What is saved must read as a problem: a TOML problem as TOML, any
      // other as fixed columns (which always read, perhaps as a failure).
      if (name.ends_with(".toml")) {
        try {
          problem_of(*body, "toml", name);
        } catch (const std::exception& e) {
          return send(res, error_reply(400, e.what()));
        }
      }
      if (auto r = folder.save(name, *body)) return send(res, error_reply(r->status, r->message));
      send(res, json_reply({{"saved", name}, {"bytes", body->size()}}));
    });
  }

  // A page of a job's rows asked for: ?offset=O&limit=L into `at`; false
  // (the refusal sent) for anything but whole numbers, L up to the largest page.
  static bool page_params(const httplib::Request& req, httplib::Response& res, std::size_t (&at)[2]) {
    const char* names[2] = {"offset", "limit"};
    for (int k = 0; k < 2; ++k) {
      if (!req.has_param(names[k])) continue;
      const std::string v = req.get_param_value(names[k]);
      std::size_t n = 0;
      const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
      if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size() || (k == 1 && n > kLargestJobPage)) {
        send(res, error_reply(400, std::string(names[k]) + ": a whole number" +
                                       (k == 1 ? " up to " + std::to_string(kLargestJobPage) : "")));
        return false;
      }
      at[k] = n;
    }
    return true;
  }

  // Jobs started, followed and cancelled.
  void job_routes() {
    http.Post("/api/jobs", [this](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& read) {
      const auto body = body_of(read, res);
      if (!body) return;
      nlohmann::json j;
      try {
        j = parse_json_body(*body);
      } catch (const std::exception& e) {
        return send(res, error_reply(400, std::string("the body is not JSON: ") + e.what()));
      }
      Jobs::Started s;
      try {
        s = jobs.start(j);
      } catch (const std::exception& e) {
        s = {"", 400, e.what()};
      }
      if (s.id.empty()) return send(res, error_reply(s.status, s.message));
      res.set_header("Location", "/api/jobs/" + s.id);
      send(res, json_reply({{"id", s.id}, {"units", units_word(s.units)}}, 202));
    });
    // A job's state and, once it has ended, its result with a page of its
    // rows (?offset=&limit=); the result's pieces are sent as they are kept.
    http.Get("/api/jobs/([0-9]+)", [this](const httplib::Request& req, httplib::Response& res) {
      std::size_t at[2] = {0, kJobPage};
      if (!page_params(req, res, at)) return;
      auto reply = jobs.reply(req.matches[1].str(), at[0], at[1]);
      if (!reply) return send(res, error_reply(404, "no such job"));
      auto pieces = std::make_shared<const JobReply>(std::move(*reply));
      auto reader = std::make_shared<JobReply::Reader>(pieces);
      res.status = 200;
      res.set_content_provider(pieces->size(), "application/json",
                               [reader, chunk = std::string()](std::size_t offset, std::size_t length,
                                                               httplib::DataSink& sink) mutable {
                                 chunk.clear();
                                 if (!reader->read(offset, std::min(length, std::size_t{1} << 16), chunk))
                                   return false;
                                 return sink.write(chunk.data(), chunk.size());
                               });
    });
    // A finished job's rows alone (?offset=&limit=), without its statistics
    // and chart: what the page's table fetches for each of its pages.
    http.Get("/api/jobs/([0-9]+)/rows", [this](const httplib::Request& req, httplib::Response& res) {
      std::size_t at[2] = {0, kJobPage};
      if (!page_params(req, res, at)) return;
      const Jobs::Table t = jobs.rows_page(req.matches[1].str(), at[0], at[1]);
      if (t.status != 200) return send(res, error_reply(t.status, t.message));
      res.set_content(t.body, "application/json");
    });
    // A finished job's whole table as the command writes it.
    http.Get("/api/jobs/([0-9]+)/csv", [this](const httplib::Request& req, httplib::Response& res) {
      Jobs::Table t = jobs.table_csv(req.matches[1].str());
      if (t.status != 200) return send(res, error_reply(t.status, t.message));
      res.set_header("Content-Disposition", "attachment; filename=\"" + t.name + "\"");
      if (!t.message.empty()) res.set_header("X-Rows-Note", t.message);
      auto text = std::make_shared<const std::string>(std::move(t.body));
      res.set_content_provider(text->size(), "text/csv; charset=utf-8",
                               [text](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 return sink.write(text->data() + offset, std::min(length, text->size() - offset));
                               });
    });
    http.Delete("/api/jobs/([0-9]+)", [this](const httplib::Request& req, httplib::Response& res) {
      send(res, jobs.cancel(req.matches[1].str()) ? json_reply({{"cancelled", req.matches[1].str()}})
                                                  : error_reply(404, "no such job"));
    });
  }

  // What no route answers, a request the library could not read (said
  // by the bound that cut it), and a fault in a route.
  void failure_handlers() {
    http.set_error_handler([this](const httplib::Request&, httplib::Response& res) {
      Served* me = current();
      const RequestStream::Cut cut = me ? me->stream->cut() : RequestStream::Cut::None;
      if (cut != RequestStream::Cut::None) {
        me->close_after = true;
        res.status = cut == RequestStream::Cut::Header ? 431 : cut == RequestStream::Cut::Body ? 413 : 408;
        const Reply r = error_reply(res.status, cut_message(cut));
        res.set_content(r.body, r.type.c_str());
        res.set_header("Connection", "close");
        return;
      }
      if (res.status == 400 && me) me->close_after = true;  // where the next request begins is not known
      if (res.body.empty()) {
        const Reply r = error_reply(res.status, res.status == 413   ? "the body is larger than 1 MiB"
                                                : res.status == 414 ? "the address is longer than 8 KiB"
                                                : res.status == 404 ? "no such address"
                                                : res.status == 400 ? "a malformed request"
                                                                    : "the request cannot be served");
        res.set_content(r.body, r.type.c_str());
      }
    });
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
      std::string what = "internal error";
      try {
        std::rethrow_exception(ep);
      } catch (const std::exception& e) {
        what = e.what();
      } catch (...) {
      }
      send(res, error_reply(500, what));
    });
  }

  // A connection whose request header has come: each of its requests read
  // by the library within the request's bounds. One that has shown the
  // token waits here for its next request; another goes back to the
  // reception to wait for it there, holding no worker, and so does one whose
  // request was not read to its end, to be closed. False when the
  // connection went back (the reception owns it then).
  bool serve(std::size_t worker, Arrival& a) {
    RequestStream stream(a.socket, limits, std::move(a.bytes));
    Served me{a.id, &stream};
    serving[worker] = &me;
    bool kept = false;
    const auto keep_alive = std::chrono::seconds(o.keep_alive_s);
    for (std::size_t n = 0; n < kRequestsPerConnection; ++n) {
      if (n > 0 && !stream.header_buffered()) {
        if (!me.trusted) {
          reception.keep(a.socket, a.id, stream.take_buffered());
          kept = true;
          break;
        }
        if (!stream.await_request(keep_alive, std::chrono::milliseconds(100), [this] { return stopping.load(); }))
          break;
      }
      stream.begin(n == 0 ? a.started : Clock::now());
      bool closed = false;
      const bool last = n + 1 == kRequestsPerConnection || stopping.load();
      const bool answered = http.process_request(stream, last, closed, nullptr);
      // Cut before the library could read its request line: said here.
      if (!answered && stream.cut() != RequestStream::Cut::None && !stream.answered()) answer_cut(stream);
      if (!answered || closed || last || me.close_after || stream.spoiled()) break;
    }
    serving[worker] = nullptr;
    if (kept) return false;
    if ((me.close_after || stream.spoiled()) && !connections.pushed_out(a.id)) {
      reception.close_gently(a.socket, a.id);
      return false;
    }
    return true;
  }

  // The answer to a request cut by a bound (as the error handler gives it).
  void answer_cut(RequestStream& stream) const {
    const RequestStream::Cut cut = stream.cut();
    const int status = cut == RequestStream::Cut::Header ? 431 : cut == RequestStream::Cut::Body ? 413 : 408;
    const std::string answer = Reception::answer(status, cut_message(cut));
    for (std::size_t at = 0; at < answer.size();) {
      const ssize_t n = stream.write(answer.data() + at, answer.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
  }

  void work(std::size_t worker) {
    for (;;) {
      Arrival a;
      {
        std::unique_lock hold(queue_mutex);
        queue_ready.wait(hold, [this] { return !queue.empty() || stopping.load(); });
        if (queue.empty()) return;
        a = std::move(queue.front());
        queue.pop_front();
      }
      if (!stopping.load() && !connections.pushed_out(a.id) && !serve(worker, a)) continue;
      connections.close(a.id);
      ::close(a.socket);
    }
  }

  // Serves until stop(): the reception accepts the connections and reads
  // their headers on this thread, the workers the rest.
  bool serve_all() {
    const std::size_t n = std::max(1u, o.workers);
    serving.assign(n, nullptr);
    for (std::size_t i = 0; i < n; ++i) {
      workers.emplace_back([this, i] { work(i); });
      worker_of.emplace(workers.back().get_id(), i);
    }
    const bool listened = reception.run(http.listening(), [this] { return stopping.load(); });
    {
      std::lock_guard hold(queue_mutex);
      stopping.store(true);
    }
    queue_ready.notify_all();
    for (std::thread& t : workers) t.join();
    workers.clear();
    worker_of.clear();
    reception.close_all();
    return listened;
  }
};

Server::Server(ServeOptions options) {
  if (options.token.empty()) options.token = new_token();
  impl_ = std::make_unique<Impl>(std::move(options));
  auto& h = impl_->http;
  h.set_payload_max_length(kLargestBody);
  // What the answers announce of the connection's keeping (serve() keeps it).
  h.set_keep_alive_timeout(impl_->o.keep_alive_s);
  h.set_keep_alive_max_count(kRequestsPerConnection);
  impl_->routes();
}

Server::~Server() {
  stop();
  impl_->http.close_listening();
}

int Server::bind() {
  Impl& i = *impl_;
  if (i.o.port == 0) {
    i.port = i.http.bind_to_any_port(i.o.host);
  } else {
    i.port = i.http.bind_to_port(i.o.host, i.o.port) ? i.o.port : -1;
  }
  if (i.port <= 0)
    throw std::runtime_error(i.o.host + (i.o.port ? ":" + std::to_string(i.o.port) : std::string()) +
                             ": cannot listen there (a port in use, or an address of no interface here)");
  i.http.prepare_listening();
  return i.port;
}

bool Server::run() { return impl_->serve_all(); }

void Server::stop() {
  impl_->jobs.stop_all();
  {
    std::lock_guard hold(impl_->queue_mutex);
    impl_->stopping.store(true);
  }
  impl_->queue_ready.notify_all();
}

const std::string& Server::token() const { return impl_->o.token; }

std::string Server::address() const {
  const std::string& h = impl_->o.host;
  const std::string shown = h.find(':') != std::string::npos ? "[" + h + "]" : h;
  return "http://" + shown + ":" + std::to_string(impl_->port) + "/#token=" + impl_->o.token;
}

}  // namespace tolvan::app::serve
