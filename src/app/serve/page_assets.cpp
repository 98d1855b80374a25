/*
 * Finds a page file by its exact name in an array compiled into the program and pairs it with the
 * content type its ending gives.
 */
#include "app/serve/page_assets.h"

namespace tolvan::app::serve {

namespace {

struct Embedded {
  std::string_view name;
  std::string_view bytes;
};

// The files of src/app/serve/page/, byte for byte.
constexpr Embedded kFiles[] = {
#include "app/page_files.inc"
};

std::string_view type_of(std::string_view name) {
  if (name.ends_with(".html")) return "text/html; charset=utf-8";
  if (name.ends_with(".css")) return "text/css; charset=utf-8";
  if (name.ends_with(".js")) return "text/javascript; charset=utf-8";
  return "application/octet-stream";
}

}  // namespace

// The views returned point into static storage, so a caller may keep them.
std::optional<PageFile> page_file(std::string_view name) {
  for (const Embedded& f : kFiles)
    if (f.name == name) return PageFile{f.name, type_of(f.name), f.bytes};
  return std::nullopt;
}

}  // namespace tolvan::app::serve
