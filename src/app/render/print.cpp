// Printing through a headless browser: the page goes to a private temporary
// folder with a fresh browser profile, the browser runs there without a
// shell, and what it printed is read back before the folder goes.
#include "app/render/print.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

// Finds a Chromium executable and drives it as a child process to turn an HTML string into PDF
// bytes. A caller gets a path from find_browser and hands it to print_pdf, which writes the page
// into a temporary folder, has run() start the browser and wait for it, and reads the PDF back.
// The folder object spans the whole job, so its destructor clears page, profile and PDF on success
// and on a throw alike.
extern char** environ;

namespace tolvan::app {

namespace {

namespace fs = std::filesystem;

// The error_code overload makes a missing or unreadable path answer false instead of throwing; the
// regular-file test is needed because directories can carry the execute bit too.
bool executable(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

// A name with a slash is taken as a path and never searched for. Otherwise the PATH folders are
// tried in order and the first match wins; empty entries are skipped, so they do not stand for the
// current folder.
std::optional<std::string> on_path(const std::string& name) {
  if (name.find('/') != std::string::npos) return executable(name) ? std::optional<std::string>(name) : std::nullopt;
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && executable(fs::path(dir) / name)) return (fs::path(dir) / name).string();
  return std::nullopt;
}

// A private folder that goes when this goes out of scope.
struct TempFolder {
  fs::path path;
  TempFolder() {
    // mkdtemp overwrites the X's in place and creates the folder for this user only, hence a
    // mutable string that becomes the path afterwards.
    std::string t = (fs::temp_directory_path() / "tolvan-print-XXXXXX").string();
    if (!::mkdtemp(t.data())) throw std::runtime_error("no temporary folder to print in");
    path = t;
  }
  ~TempFolder() {
    // Removal errors are swallowed, since a throw from a destructor during unwinding would end the
    // program.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  // A copy would remove the folder while the other object still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
};

// Runs the program with its output to /dev/null; its exit status, or
// throws when it cannot start or does not end in time (it is then killed).
int run(const std::vector<std::string>& args, int timeout_seconds) {
  // argv only borrows the strings of args, which must stay alive through the spawn; the list has
  // to end with a null pointer.
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so args[0] must already be a path, as find_browser returns
  // it.
  const int err = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (err != 0) throw std::runtime_error(args[0] + ": cannot be started");
  // The steady clock keeps the deadline unaffected by changes to the system time.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  for (;;) {
    int status = 0;
    const pid_t got = ::waitpid(pid, &status, WNOHANG);
    // A death by signal is reported the way shells do it: signal 9 gives 137.
    if (got == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (got < 0) throw std::runtime_error(args[0] + ": lost while printing");
    // After the kill a blocking waitpid collects the child, so that no zombie remains.
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      throw std::runtime_error(args[0] + ": did not finish printing within " + std::to_string(timeout_seconds) +
                               " s, stopped");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

std::optional<std::string> find_browser(const std::string& given) {
  // An explicit choice is final: when it is not found the answer is nullopt, without falling back
  // to the setting or the default names. The same holds for a non-empty TOLVAN_BROWSER.
  if (!given.empty()) return on_path(given);
  if (const char* setting = std::getenv("TOLVAN_BROWSER"); setting && *setting) return on_path(setting);
  for (const char* name : {"chromium", "chromium-browser"})
    if (auto p = on_path(name)) return p;
  return std::nullopt;
}

std::string print_pdf(const std::string& browser, const std::string& html, int timeout_seconds) {
  // Declared first and so destroyed last, after the input stream on the PDF has closed.
  TempFolder tmp;
  const fs::path page = tmp.path / "page.html", pdf = tmp.path / "page.pdf", profile = tmp.path / "profile";
  {
    // The enclosing block closes the stream, which flushes the page to disk before the browser
    // opens it.
    std::ofstream out(page, std::ios::binary);
    out.write(html.data(), static_cast<std::streamsize>(html.size()));
    if (!out) throw std::runtime_error("the page cannot be written for printing");
  }
  std::vector<std::string> args{browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                "--user-data-dir=" + profile.string(), "--no-pdf-header-footer",
                                "--print-to-pdf=" + pdf.string()};
  // The browser's sandbox does not start as root.
  if (::geteuid() == 0) args.emplace_back("--no-sandbox");
  args.push_back("file://" + page.string());
  // The exit status does not decide success; it only goes into the error message. A missing PDF
  // leaves bytes empty, which fails the signature test below.
  const int status = run(args, timeout_seconds);
  std::ifstream in(pdf, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.rfind("%PDF", 0) != 0)
    throw std::runtime_error(browser + " printed no PDF (exit status " + std::to_string(status) + ")");
  return bytes;
}

}  // namespace tolvan::app
