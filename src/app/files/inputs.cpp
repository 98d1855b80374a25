#include "app/files/inputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>

#include "app/core/error.h"
#include "app/core/road_section.h"

namespace tolvan::app {

namespace fs = std::filesystem;

namespace {

bool problem_file(const fs::path& p) {
  const std::string e = p.extension().string();
  return e == ".DAT" || e == ".dat" || e == ".toml";
}

}  // namespace

std::vector<fs::path> expand_inputs(const std::vector<std::string>& args) {
  std::vector<fs::path> out;
  for (const std::string& a : args) {
    const fs::path p(a);
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
      // The folder and the folders inside it (not through links to folders),
      // sorted by the path within it.
      std::vector<fs::path> in;
      std::error_code walk;
      for (fs::recursive_directory_iterator it(p, walk), end; !walk && it != end; it.increment(walk)) {
        const fs::directory_entry& e = *it;
        std::error_code kind;
        if (e.is_regular_file(kind) && problem_file(e.path()) && e.path().filename() != "TOLVAN1N.DAT" &&
            e.path().filename() != "TOLVAN1P.DAT" && e.path().filename() != "TOLVAN1S.DAT" &&
            e.path().filename() != "TOLVAN1X.DAT")
          in.push_back(e.path());
      }
      if (walk) throw Error(ErrorKind::File, a + ": cannot be searched (" + walk.message() + ")");
      std::sort(in.begin(), in.end());
      out.insert(out.end(), in.begin(), in.end());
    } else if (fs::exists(p, ec)) {
      out.push_back(p);
    } else if (ec && ec != std::errc::no_such_file_or_directory) {
      // A loop of symbolic links, a folder that may not be searched.
      throw Error(ErrorKind::File, a + ": cannot be read (" + ec.message() + ")");
    } else {
      throw Error(ErrorKind::NotFound, a + ": no such file or folder");
    }
  }
  return out;
}

std::vector<std::string> input_labels(const std::vector<fs::path>& files) {
  // Each file by its name, and by as many of its folders as tell it apart
  // from the other inputs of the same name: the last `parts` names of its
  // path, the fewest that no other file's last as many names share.
  const std::size_t n = files.size();
  std::vector<std::vector<fs::path>> names(n);
  std::vector<std::string> normal(n);
  for (std::size_t i = 0; i < n; ++i) {
    const fs::path p = files[i].lexically_normal();
    normal[i] = p.string();
    for (const fs::path& x : p) names[i].push_back(x);
  }
  const auto tail = [&](std::size_t i, std::size_t parts) {
    fs::path t;
    for (std::size_t k = names[i].size() > parts ? names[i].size() - parts : 0; k < names[i].size(); ++k)
      t /= names[i][k];
    return t.string();
  };
  std::vector<std::string> labels(n);
  std::vector<bool> done(n, false);
  std::size_t left = n;
  // By the number of names at once, so that a thousand inputs cost a
  // thousand look-ups a round, not a million comparisons.
  for (std::size_t parts = 1; left > 0; ++parts) {
    std::vector<std::string> tails(n);
    std::map<std::string, std::set<std::string>> files_of;  // a tail: the files it ends
    for (std::size_t i = 0; i < n; ++i) files_of[tails[i] = tail(i, parts)].insert(normal[i]);
    for (std::size_t i = 0; i < n; ++i)
      if (!done[i] && (files_of[tails[i]].size() == 1 || parts == 64)) {
        labels[i] = tails[i];
        done[i] = true;
        --left;
      }
  }
  return labels;
}

InputFiles::InputFiles(const std::vector<fs::path>& files) {
  for (const fs::path& f : files) {
    struct stat st {};
    if (::stat(f.c_str(), &st) == 0) ids_.insert({st.st_dev, st.st_ino});
  }
}

void InputFiles::refuse(const std::string& path, const char* what) const {
  if (path.empty() || path == "-") return;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ids_.count({st.st_dev, st.st_ino}))
    throw Error(ErrorKind::Refused, path + ": " + what + " would replace an input of this run");
}

void make_folder(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (fs::is_directory(path)) return;
  const std::string why = fs::exists(path) ? "a file of that name is in the way" : ec ? ec.message() : "unknown";
  throw Error(ErrorKind::File, path.string() + ": cannot be made a folder (" + why + ")");
}

std::string read_file(const fs::path& path) {
  const std::string name = path.string();
  auto failure = [&](int e) {
    return Error(e == ENOENT ? ErrorKind::NotFound : ErrorKind::File, name + ": cannot be read (" + std::strerror(e) + ")");
  };
  // Only a regular file: a FIFO would wait for a writer, /dev/zero never end.
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) throw failure(errno);
  if (S_ISDIR(st.st_mode)) throw Error(ErrorKind::File, name + ": is a folder, not a problem file");
  if (!S_ISREG(st.st_mode)) throw Error(ErrorKind::File, name + ": is not a regular file (a device, FIFO or socket)");
  if (st.st_size > kLargestInput)
    throw Error(ErrorKind::TooLarge, name + ": is " + std::to_string(st.st_size) + " bytes; a problem file is at most " +
                             std::to_string(kLargestInput) + " bytes");
  // Opened without waiting, should it have become a FIFO since.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw failure(errno);
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      throw failure(e);
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
    if (bytes.size() > static_cast<std::size_t>(kLargestInput)) {
      ::close(fd);
      throw Error(ErrorKind::TooLarge, name + ": grew beyond " + std::to_string(kLargestInput) +
                               " bytes while it was read; a problem file is at most that");
    }
  }
  ::close(fd);
  return bytes;
}

std::optional<std::string> lf_as_crlf(const std::string& text) {
  if (text.find('\n') == std::string::npos || text.find("\r\n") != std::string::npos) return std::nullopt;
  std::string t;
  t.reserve(text.size() + text.size() / 40);
  for (char c : text) {
    if (c == '\n') t += '\r';
    t += c;
  }
  return t;
}

Units units_of_file(const fs::path& path) {
  if (path.extension() != ".toml") return Units::Customary;
  try {
    return units_of_toml(read_file(path));
  } catch (const std::exception&) {
    return Units::Customary;  // said when the problem is read
  }
}

}  // namespace tolvan::app
