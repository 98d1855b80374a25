#include "app/serve/server.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <regex>
#include <stdexcept>

#include <httplib.h>

#include "app/serve/api.h"
#include "app/serve/folder.h"
#include "app/serve/jobs.h"
#include "app/serve/page_assets.h"

namespace tolvan::app::serve {

std::string new_token() {
  unsigned char bytes[32];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error(std::string("no random bytes for the token (") + std::strerror(errno) + ")");
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string t;
  for (unsigned char b : bytes) {
    t += kHex[b >> 4];
    t += kHex[b & 15];
  }
  return t;
}

namespace {

// Equal texts, in a time that does not depend on where they differ.
bool same_secret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char d = 0;
  for (std::size_t i = 0; i < a.size(); ++i) d |= static_cast<unsigned char>(a[i] ^ b[i]);
  return d == 0;
}

std::string cookie_value(const std::string& cookies, const std::string& name) {
  std::size_t at = 0;
  while (at < cookies.size()) {
    std::size_t end = cookies.find(';', at);
    if (end == std::string::npos) end = cookies.size();
    std::string part = cookies.substr(at, end - at);
    const std::size_t first = part.find_first_not_of(' ');
    if (first != std::string::npos) part.erase(0, first);
    if (part.starts_with(name + "=")) return part.substr(name.size() + 1);
    at = end + 1;
  }
  return {};
}

// The library's server with its listening socket in reach: its backlog is
// made the system's largest, so that a burst of new connections waits in the
// queue instead of being dropped (a dropped one tries again only after a
// second).
class HttpServer : public httplib::Server {
 public:
  void widen_backlog() {
    const socket_t s = svr_sock_;
    if (s != INVALID_SOCKET) ::listen(s, SOMAXCONN);
  }
};

void send(httplib::Response& res, const Reply& r) {
  res.status = r.status;
  res.set_content(r.body, r.type.c_str());
}

}  // namespace

struct Server::Impl {
  ServeOptions o;
  Folder folder;
  Jobs jobs;
  HttpServer http;
  int port = 0;

  explicit Impl(ServeOptions options)
      : o(std::move(options)), folder(o.dir), jobs(o.running_jobs, o.kept_jobs) {}

  std::string cookie_name() const { return "tolvan_" + std::to_string(port); }

  // The Host header names this server: the address it listens on, or a
  // loopback name of it, with its port.
  bool host_allowed(const std::string& host) const {
    const std::string p = ":" + std::to_string(port);
    for (const std::string& h : {o.host, std::string("127.0.0.1"), std::string("localhost"), std::string("[::1]")})
      if (host == h + p) return true;
    return false;
  }

  bool authorised(const httplib::Request& req) const {
    const std::string auth = req.get_header_value("Authorization");
    if (auth.starts_with("Bearer ") && same_secret(auth.substr(7), o.token)) return true;
    const std::string c = cookie_value(req.get_header_value("Cookie"), cookie_name());
    return !c.empty() && same_secret(c, o.token);
  }

  // Every request passes here before anything is read of its body.
  httplib::Server::HandlerResponse gate(const httplib::Request& req, httplib::Response& res) {
    auto refuse = [&](int status, const std::string& message) {
      send(res, error_reply(status, message));
      res.set_header("Connection", "close");
      return httplib::Server::HandlerResponse::Handled;
    };
    if (!host_allowed(req.get_header_value("Host"))) return refuse(403, "the Host header does not name this server");
    if (req.has_header("Origin") && !(req.get_header_value("Origin").starts_with("http://") &&
                                      host_allowed(req.get_header_value("Origin").substr(7))))
      return refuse(403, "a request from another site's page is refused");
    // The address printed at the start: its token becomes the page's cookie
    // and the token leaves the address bar.
    if (req.method == "GET" && req.path == "/" && req.has_param("token")) {
      if (!same_secret(req.get_param_value("token"), o.token)) return refuse(401, "wrong token");
      res.status = 303;
      res.set_header("Location", "/");
      res.set_header("Set-Cookie", cookie_name() + "=" + o.token + "; Path=/; HttpOnly; SameSite=Strict");
      res.set_header("Cache-Control", "no-store");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!authorised(req)) {
      if (req.path == "/" && req.method == "GET") {
        res.status = 401;
        res.set_content(
            "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>tolvan serve</title></head><body>"
            "<p>Open the address that <code>tolvan serve</code> printed (it holds the token).</p></body></html>",
            "text/html; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
      }
      return refuse(401, "the token is missing or wrong (Authorization: Bearer TOKEN)");
    }
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    return httplib::Server::HandlerResponse::Unhandled;
  }

  void routes() {
    http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) { return gate(req, res); });
    page_routes();
    solve_routes();
    problem_routes();
    job_routes();
    failure_handlers();
  }

  // The page and its script and style.
  void page_routes() {
    http.Get("/", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(page_html_text()), "text/html; charset=utf-8");
      res.set_header("Content-Security-Policy",
                     "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
                     "connect-src 'self'; frame-src 'self' blob:; form-action 'none'; base-uri 'none'; "
                     "frame-ancestors 'none'");
      res.set_header("X-Frame-Options", "DENY");
    });
    http.Get("/page.js", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(page_script_text()), "text/javascript; charset=utf-8");
    });
    http.Get("/page.css", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(page_style_text()), "text/css; charset=utf-8");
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
    http.Post("/api/solve", [name_of](const httplib::Request& req, httplib::Response& res) {
      send(res, solve(req.body, req.get_param_value("format"), name_of(req)));
    });
    http.Post("/api/check", [name_of](const httplib::Request& req, httplib::Response& res) {
      send(res, check(req.body, req.get_param_value("format"), name_of(req)));
    });
    http.Post("/api/report", [name_of](const httplib::Request& req, httplib::Response& res) {
      send(res, report(req.body, req.get_param_value("format"), name_of(req), req.get_header_value("Content-Type")));
    });
    http.Post("/api/edit", [](const httplib::Request& req, httplib::Response& res) { send(res, edit(req.body)); });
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
    http.Put("/api/problems/(.+)", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string name = req.matches[1].str();
      if (auto r = Folder::bad_name(name)) return send(res, error_reply(r->status, r->message));
      // What is saved must read as a problem: a TOML problem as TOML, any
      // other as fixed columns (which always read, perhaps as a failure).
      if (name.ends_with(".toml")) {
        try {
          problem_of(req.body, "toml", name);
        } catch (const std::exception& e) {
          return send(res, error_reply(400, e.what()));
        }
      }
      if (auto r = folder.save(name, req.body)) return send(res, error_reply(r->status, r->message));
      send(res, json_reply({{"saved", name}, {"bytes", req.body.size()}}));
    });
  }

  // Jobs started, followed and cancelled.
  void job_routes() {
    http.Post("/api/jobs", [this](const httplib::Request& req, httplib::Response& res) {
      nlohmann::json j;
      try {
        j = nlohmann::json::parse(req.body);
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
      send(res, json_reply({{"id", s.id}}, 202));
    });
    // A job's state and, once it has ended, its result with a page of its
    // rows (?offset=&limit=); the result's pieces are sent as they are kept.
    http.Get("/api/jobs/([0-9]+)", [this](const httplib::Request& req, httplib::Response& res) {
      std::size_t at[2] = {0, kJobPage};
      const char* names[2] = {"offset", "limit"};
      for (int k = 0; k < 2; ++k) {
        if (!req.has_param(names[k])) continue;
        const std::string v = req.get_param_value(names[k]);
        std::size_t n = 0;
        const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
        if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size() || (k == 1 && n > kLargestJobPage))
          return send(res, error_reply(400, std::string(names[k]) + ": a whole number" +
                                                (k == 1 ? " up to " + std::to_string(kLargestJobPage) : "")));
        at[k] = n;
      }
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
    http.Delete("/api/jobs/([0-9]+)", [this](const httplib::Request& req, httplib::Response& res) {
      send(res, jobs.cancel(req.matches[1].str()) ? json_reply({{"cancelled", req.matches[1].str()}})
                                                  : error_reply(404, "no such job"));
    });
  }

  // What no route answers, and a fault in one.
  void failure_handlers() {
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
      if (res.body.empty()) {
        const Reply r = error_reply(res.status, res.status == 413 ? "the body is larger than 1 MiB"
                                                 : res.status == 404 ? "no such address"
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
};

Server::Server(ServeOptions options) {
  if (options.token.empty()) options.token = new_token();
  impl_ = std::make_unique<Impl>(std::move(options));
  auto& h = impl_->http;
  const unsigned workers = impl_->o.workers == 0 ? 1 : impl_->o.workers;
  h.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
  h.set_payload_max_length(kLargestBody);
  h.set_read_timeout(impl_->o.read_timeout_s, 0);
  h.set_write_timeout(impl_->o.read_timeout_s, 0);
  h.set_keep_alive_timeout(impl_->o.keep_alive_s);
  h.set_keep_alive_max_count(1000);
  h.set_tcp_nodelay(true);
  impl_->routes();
}

Server::~Server() { stop(); }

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
  i.http.widen_backlog();
  return i.port;
}

bool Server::run() { return impl_->http.listen_after_bind(); }

void Server::stop() {
  impl_->jobs.stop_all();
  impl_->http.stop();
}

const std::string& Server::token() const { return impl_->o.token; }

std::string Server::address() const {
  const std::string& h = impl_->o.host;
  const std::string shown = h.find(':') != std::string::npos ? "[" + h + "]" : h;
  return "http://" + shown + ":" + std::to_string(impl_->port) + "/?token=" + impl_->o.token;
}

}  // namespace tolvan::app::serve
