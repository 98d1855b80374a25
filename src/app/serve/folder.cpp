/*
 * Lists, reads and writes problem files of one folder, and turns each reason against a name or a
 * file into a Refusal with an HTTP status. bad_name() judges the text of a name alone, and
 * confine() adds what the file system says of it; read() and save() begin with confine(). Since
 * the file can change after that look, read() checks again on the descriptor it has opened. The
 * root is kept as a real path, which the comparison in confine() relies on.
 */
#include "app/serve/folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "app/files/inputs.h"
#include "app/files/output.h"
#include "app/core/visible.h"

namespace tolvan::app::serve {

namespace fs = std::filesystem;

namespace {

bool has_problem_extension(std::string_view name) {
  // The name must be longer than the extension, so ".toml" alone does not pass while "a.toml"
  // does. Case counts: "a.TOML" is refused.
  for (std::string_view ext : {".toml", ".dat", ".DAT"})
    if (name.size() > ext.size() && name.substr(name.size() - ext.size()) == ext) return true;
  return false;
}

std::optional<std::string> real_path(const fs::path& p) {
  char buf[PATH_MAX];
  if (::realpath(p.c_str(), buf) == nullptr) return std::nullopt;
  return std::string(buf);
}

std::string why(int e) { return std::strerror(e); }

// A second name of a file may lie outside the folder: such a file is not
// the folder's own.
constexpr const char* kOtherLinks = "a file with other hard links (perhaps outside the folder), not served";

}  // namespace

Folder::Folder(const fs::path& dir) {
  const auto real = real_path(dir);
  struct stat st {};
  if (!real || ::stat(real->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw std::runtime_error(dir.string() + ": not a folder");
  root_ = *real;
}

std::optional<Refusal> Folder::bad_name(std::string_view name) {
  if (name.empty() || name.size() > kLongestName)
    return Refusal{400, "a problem's name is 1 to " + std::to_string(kLongestName) + " bytes"};
  for (char c : name)
    if (c == '/' || c == '\\')
      return Refusal{400, "a problem's name is a file name in the folder, without a folder part"};
  // Valid UTF-8 without control characters: a name the list shows as it is
  // and a request can give back.
  if (visible(name, false) != name)
    return Refusal{400, "a problem's name is valid UTF-8 without control characters"};
  if (name.front() == '.') return Refusal{400, "a problem's name does not begin with a dot (no \"..\", no hidden files)"};
  if (!has_problem_extension(name)) return Refusal{400, "a problem's name ends in .toml, .dat or .DAT"};
  return std::nullopt;
}

std::optional<Refusal> Folder::confine(std::string_view name, bool must_exist) const {
  if (auto r = bad_name(name)) return r;
  const fs::path p = root_ / std::string(name);
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) {
    // A save may create a new file, so a missing one is no refusal there. Another error of lstat,
    // such as a folder that may not be searched, is answered as not found in both cases.
    if (errno == ENOENT && !must_exist) return std::nullopt;
    return Refusal{404, std::string(name) + ": no such problem in the folder"};
  }
  if (S_ISLNK(st.st_mode)) return Refusal{403, std::string(name) + ": a symbolic link, not followed"};
  if (!S_ISREG(st.st_mode)) return Refusal{403, std::string(name) + ": not a regular file"};
  // A regular file has one link for each of its names, so a count of 2 means that a second name
  // exists somewhere on the same file system.
  if (st.st_nlink != 1) return Refusal{403, std::string(name) + ": " + kOtherLinks};
  const auto real = real_path(p);
  // Both sides are resolved paths, so they can be compared as they are. With a root of /data/p,
  // the file /data/p/a.toml has the parent /data/p and passes.
  if (!real || fs::path(*real).parent_path() != root_)
    return Refusal{403, std::string(name) + ": outside the folder"};
  return std::nullopt;
}

std::vector<std::string> Folder::list() const {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code given, a folder that cannot be opened yields an empty list instead of an
  // exception.
  for (const auto& e : fs::directory_iterator(root_, ec)) {
    const std::string n = e.path().filename().string();
    if (bad_name(n)) continue;
    struct stat st {};
    // The same conditions as in confine(), so that a listed name is one that read() would accept
    // if nothing changes in between.
    if (::lstat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) continue;
    names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<Refusal> Folder::read(std::string_view name, std::string& bytes) const {
  if (auto r = confine(name, true)) return r;
  const fs::path p = root_ / std::string(name);
  // O_NOFOLLOW makes the open fail with ELOOP if the name has become a symbolic link since
  // confine(). O_NONBLOCK keeps the open from waiting for a writer if it has become a pipe; the
  // check on the descriptor then refuses it.
  const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Refusal{errno == ELOOP ? 403 : 404, std::string(name) + ": cannot be read (" + why(errno) + ")"};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kLargestInput) {
    ::close(fd);
    return Refusal{403, std::string(name) + ": not a regular problem file of at most 16 MiB"};
  }
  if (st.st_nlink != 1) {  // linked meanwhile
    ::close(fd);
    return Refusal{403, std::string(name) + ": " + kOtherLinks};
  }
  bytes.clear();
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The error is saved first, since close() may change errno.
      const int e = errno;
      ::close(fd);
      return Refusal{500, std::string(name) + ": cannot be read (" + why(e) + ")"};
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
    // The size was checked at opening, but the file may grow while it is read, so the bytes
    // actually received are held to the same limit.
    if (static_cast<long long>(bytes.size()) > kLargestInput) {
      ::close(fd);
      return Refusal{403, std::string(name) + ": larger than 16 MiB"};
    }
  }
  ::close(fd);
  return std::nullopt;
}

std::optional<Refusal> Folder::save(std::string_view name, const std::string& bytes) const {
  if (auto r = confine(name, false)) return r;
  const fs::path target = root_ / std::string(name);
  // One save at a time: the writer's temporary name is this process's own.
  std::lock_guard hold(saving_);
  // Declared outside the try block so that the lock on the folder lasts until the function
  // returns, past the check and the write.
  std::optional<FolderLock> lock;
  try {
    lock.emplace(root_);
  } catch (const std::exception& e) {
    return Refusal{409, e.what()};
  }
  const InputFiles none({});
  try {
    check_output(none, target, "the problem");
  } catch (const std::exception& e) {
    return Refusal{403, e.what()};
  }
  try {
    write_output(target, bytes);
  } catch (const std::exception& e) {
    return Refusal{500, e.what()};
  }
  return std::nullopt;
}

}  // namespace tolvan::app::serve
