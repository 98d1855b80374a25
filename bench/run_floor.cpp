// The I/O floor of `tolvan run`: the files a run wrote, written again by a
// program that does nothing else. It packs a finished run's folder (every
// problem's folder with its three files, and the results table) into one
// file, then, timed as a whole process, reads that one file and writes every
// file of it back on THREADS threads the way the companion's writer does:
// each problem's folder made, each file created exclusively under a
// temporary name beside its name, written, closed and renamed into place;
// the table last, on the main thread, after everything written is flushed
// to disk as the run flushes it (one syncfs, the table, its folder).
// `bench/run_floor_bench.sh` times `tolvan run` against it.
//
//   tolvan_run_floor pack RUN_FOLDER PACKED
//   tolvan_run_floor write PACKED OUT_FOLDER THREADS
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The packed file: for each entry its kind (F a folder of results, P one of
// its files, T the table), the length of its path, the path, the length of
// its bytes and the bytes; lengths as 8-byte numbers of this machine.
void put_size(std::string& out, std::uint64_t n) { out.append(reinterpret_cast<const char*>(&n), sizeof n); }

std::uint64_t get_size(std::string_view& in) {
  std::uint64_t n = 0;
  std::memcpy(&n, in.data(), sizeof n);
  in.remove_prefix(sizeof n);
  return n;
}

int pack(const fs::path& run, const fs::path& packed) {
  // Folders and their files, in the order of their names.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> folders;
  std::string table;
  for (const auto& e : fs::recursive_directory_iterator(run)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const fs::path rel = fs::relative(e.path(), run);
    if (rel == "results.csv") table = std::move(bytes);
    else folders[rel.parent_path().string()].emplace_back(rel.filename().string(), std::move(bytes));
  }
  std::string out;
  for (const auto& [folder, files] : folders) {
    out += 'F';
    put_size(out, folder.size());
    out += folder;
    put_size(out, 0);
    for (const auto& [name, bytes] : files) {
      out += 'P';
      put_size(out, name.size());
      out += name;
      put_size(out, bytes.size());
      out += bytes;
    }
  }
  out += 'T';
  put_size(out, 11);
  out += "results.csv";
  put_size(out, table.size());
  out += table;
  std::ofstream o(packed, std::ios::binary);
  o << out;
  std::printf("%zu folders packed, %zu bytes\n", folders.size(), out.size());
  return o ? 0 : 1;
}

struct File {
  std::string_view name, bytes;
};
struct Folder {
  std::string path;
  std::vector<File> files;
};

bool write_all(int fd, std::string_view b) {
  while (!b.empty()) {
    const ssize_t n = ::write(fd, b.data(), b.size());
    if (n <= 0) return false;
    b.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Made under ".NAME.PID.part" beside the name, then renamed into place;
// `flushed`: its bytes on disk before the rename (the table of a run).
bool put(const std::string& folder, std::string_view name, std::string_view bytes, const std::string& pid,
         bool flushed = false) {
  std::string path = folder + "/";
  path += name;
  std::string temporary = folder + "/.";
  temporary += name;
  temporary += "." + pid + ".part";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool ok = write_all(fd, bytes) && (!flushed || ::fsync(fd) == 0);
  return ::close(fd) == 0 && ok && ::rename(temporary.c_str(), path.c_str()) == 0;
}

// Makes the folder and those above it within the run's folder, one by one.
bool make_folders(const std::string& out, const std::string& within) {
  std::string at = out;
  for (const fs::path& part : fs::path(within)) {
    at.append("/").append(part.native());
    if (::mkdir(at.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return true;
}

int write(const fs::path& packed, const std::string& out, unsigned threads) {
  const int in = ::open(packed.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (in < 0 || ::fstat(in, &st) != 0) return 1;
  std::string data(static_cast<std::size_t>(st.st_size), '\0');
  if (::read(in, data.data(), data.size()) != st.st_size) return 1;
  ::close(in);
  std::vector<Folder> folders;
  File table;
  for (std::string_view rest = data; !rest.empty();) {
    const char kind = rest.front();
    rest.remove_prefix(1);
    const std::uint64_t n = get_size(rest);
    const std::string_view name = rest.substr(0, n);
    rest.remove_prefix(n);
    const std::uint64_t m = get_size(rest);
    const std::string_view bytes = rest.substr(0, m);
    rest.remove_prefix(m);
    if (kind == 'F') folders.push_back({std::string(name), {}});
    else if (kind == 'P') folders.back().files.push_back({name, bytes});
    else table = {name, bytes};
  }
  if (::mkdir(out.c_str(), 0777) != 0 && errno != EEXIST) return 1;
  const std::string pid = std::to_string(::getpid());
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  {
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t < threads; ++t)
      workers.emplace_back([&] {
        for (std::size_t i; (i = next.fetch_add(1)) < folders.size();) {
          const Folder& f = folders[i];
          bool ok = make_folders(out, f.path);
          const std::string folder = out + "/" + f.path;
          for (const File& file : f.files) ok = ok && put(folder, file.name, file.bytes, pid);
          if (!ok) failed.store(true);
        }
      });
  }
  // As the run keeps a folder whole after a power cut: everything written
  // flushed (one syncfs), then the table flushed, renamed, and its folder.
  const int dir = ::open(out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool synced = dir >= 0 && ::syncfs(dir) == 0;
  if (failed.load() || !synced || !put(out, table.name, table.bytes, pid, true) || ::fsync(dir) != 0) {
    std::fprintf(stderr, "tolvan_run_floor: %s\n", std::strerror(errno));
    return 1;
  }
  ::close(dir);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "pack") return pack(argv[2], argv[3]);
  if (argc == 5 && std::string_view(argv[1]) == "write")
    return write(argv[2], argv[3], static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)));
  std::fprintf(stderr,
               "usage: tolvan_run_floor pack RUN_FOLDER PACKED\n"
               "       tolvan_run_floor write PACKED OUT_FOLDER THREADS\n");
  return 2;
}
