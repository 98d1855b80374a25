// tolvan draw: the pictures of one problem as separate SVG files, the same
// drawings the page of `tolvan report` shows.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/commands/commands.h"
#include "app/files/output.h"
#include "app/core/visible.h"
#include "app/operations/load.h"
#include "app/render/page.h"
#include "app/render/section.h"

namespace tolvan::app {

namespace {

namespace fs = std::filesystem;

// One problem is loaded, evaluated and drawn into strings first; files are touched only once those
// strings are complete. draw holds a FolderLock on the output folder while it clears old pictures
// and writes new ones, taking it before the evaluation when the folder exists and after it when
// the folder has to be made. remove_stale and draw share a fixed set of file names, which is how a
// later run recognises what an earlier one left. A failed or analysis-only problem also clears the
// folder, so no old picture can pass for its own.
struct DrawOptions {
  std::string input;
  std::string out_dir = ".";
  // This default is shown in the help but does not decide anything by itself: draw looks at it
  // only when units_given is set.
  std::string units = "customary";
  bool units_given = false;  // otherwise the units the problem is written in
};

// The XML declaration must be the very first thing in a standalone file, so it is put on here and
// not in the drawing.
std::string svg_file(const std::string& svg) { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + svg + "\n"; }

// Must match the names in the table in draw: a picture added there but not here would never be
// cleared when a later problem lacks it.
constexpr const char* kPictures[] = {"cross-section.svg", "serviceability.svg", "costs.svg"};

// Pictures of an earlier run left in the folder would read as this
// problem's: those this run does not draw go, and standard error says so.
void remove_stale(const InputFiles& inputs, const OutputFolder& dir, const std::vector<std::string>& drawn) {
  for (const char* name : kPictures) {
    const fs::path path = dir.path() / name;
    struct stat st {};
    // Flag 0 follows symbolic links, so a link to an input is caught as well as the input itself,
    // by device and inode. The test stands before the skip below because a picture about to be
    // written could replace an input just the same.
    if (::fstatat(dir.fd(), name, &st, 0) == 0 && S_ISREG(st.st_mode) && inputs.is_input(st.st_dev, st.st_ino))
      throw std::runtime_error(path.string() + ": a picture of an earlier run would replace an input of this run");
    if (std::find(drawn.begin(), drawn.end(), name) != drawn.end()) continue;
    // Here links are not followed: a link, a folder or a missing name is not a regular file and is
    // left alone.
    if (::fstatat(dir.fd(), name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    // ENOENT counts as success, since a file that vanished after the test above is gone as wanted.
    if (::unlinkat(dir.fd(), name, 0) == 0 || errno == ENOENT)
      say_error("tolvan draw", visible(path.string()) + ": removed, a picture of an earlier run that this problem does not have");
    else
      throw std::runtime_error(path.string() + ": a picture of an earlier run, cannot be removed (" + std::strerror(errno) + ")");
  }
}

Exit draw(const DrawOptions& o) {
  const auto files = expand_inputs({o.input});
  // The count is taken after expansion, so a folder holding exactly one problem file is accepted,
  // and one holding none or two is refused.
  if (files.size() != 1)
    throw std::runtime_error(o.input + ": draw takes one problem file (for several, use tolvan report)");
  const InputFiles inputs(files);
  // Not const, because the problem and its note are moved into evaluate below.
  Loaded l = load_problem(files.front());
  // The pictures in the units the problem is written in, unless asked for.
  const Units units = o.units_given ? *units_named(o.units) : l.units;
  // The folder locked while its pictures are replaced (when it exists: a
  // problem that draws nothing makes none), and the temporary files a killed
  // run left in it removed.
  FolderLock lock;
  if (fs::is_directory(o.out_dir)) lock = begin_run(o.out_dir, inputs, {});
  const Alternative a = evaluate(files.front().string(), std::move(l.problem), std::move(l.note));
  if (a.result.status != engine::Status::Ok) {
    say_error("tolvan draw", files.front().string() + ": " +
                                 (a.result.status == engine::Status::ReadFailure ? "read failure" : "design failure") +
                                 "\n" + a.result.message);
    // An empty list of drawn names makes every known picture stale. With no folder open there is
    // nothing to clear, and none is made.
    if (lock.folder().is_open()) remove_stale(inputs, lock.folder(), {});
    return Exit::ProblemFailed;
  }
  if (a.result.shape.pavement == engine::Pavement::Analysis) {
    say_error("tolvan draw", files.front().string() + " is an analysis-only problem: it has no structure to draw");
    if (lock.folder().is_open()) remove_stale(inputs, lock.folder(), {});
    return Exit::Ok;
  }
  // Still closed only when the folder was not there at the start; now there is something to put in
  // it.
  if (!lock.folder().is_open()) lock = begin_run(o.out_dir, inputs, {});
  const OutputFolder& dir = lock.folder();
  // An empty string in this table means the problem has no such picture, and the loops below pass
  // over it.
  const std::pair<const char*, std::string> pictures[] = {
      {"cross-section.svg", captioned(a, cross_section(a.result, 720, "cs-", slab_inputs(a.problem), 420, units),
                                      cross_section_caption())},
      {"serviceability.svg", captioned(a, serviceability_svg(a), serviceability_caption(a))},
      {"costs.svg", captioned(a, costs_svg(a, 720, units), costs_caption())},
  };
  std::vector<std::string> drawn;
  for (const auto& [name, svg] : pictures)
    if (!svg.empty()) drawn.emplace_back(name);
  // Filled completely before outputs is built, so nothing that refers to one of its elements is
  // upset by the vector growing.
  std::vector<std::string> texts;
  std::vector<OutputText> outputs;
  for (const auto& [name, svg] : pictures)
    if (!svg.empty()) texts.push_back(svg_file(svg));
  // Counts only the pictures drawn, in table order: if serviceability.svg is empty, costs.svg is
  // third in the table but takes texts[1].
  std::size_t k = 0;
  for (const auto& [name, svg] : pictures)
    if (!svg.empty()) outputs.push_back({name, texts[k++]});
  // All outputs are checked before the first old picture is removed or new one written, so a
  // refusal leaves the folder's pictures as they were.
  for (const OutputText& f : outputs) check_output(inputs, dir, f.path.string(), "the picture");
  remove_stale(inputs, dir, drawn);
  // Each picture on disk before it is renamed into place, the folder after.
  write_outputs(inputs, dir, outputs, "the picture", true);
  // Printed after the writing, so standard output names no picture when write_outputs throws.
  for (const OutputText& f : outputs) std::printf("%s\n", visible((dir.path() / f.path).string()).c_str());
  return Exit::Ok;
}

}  // namespace

void add_draw(CLI::App& app, ExitStatus& status) {
  auto opts = std::make_shared<DrawOptions>();
  auto* cmd = app.add_subcommand("draw", "The pictures of one problem as SVG files: cross-section.svg, "
                                         "serviceability.svg and costs.svg, as the page of tolvan report shows them");
  cmd->add_option("INPUT", opts->input, "An input data file (fixed columns) or a .toml problem")->required();
  cmd->add_option("-o,--output", opts->out_dir, "The folder the SVG files go to (made when missing)")
      ->capture_default_str();
  // The option is kept because the string alone cannot tell a typed "customary" from the default.
  CLI::Option* units = add_units_option(
      cmd, opts->units,
      "The units of the pictures: customary or si (mm, MPa, $/m²; each figure the customary result converted, "
      "never a separate design); by default those the problem is written in (a TOML problem's units)");
  cmd->footer("Each file written is named on standard output; pictures of an earlier run in the folder that this "
              "problem does not have are removed (standard error names them).\n" +
      exit_statuses({{Exit::Ok, "drawn (an analysis-only problem has nothing to draw)"},
                     {Exit::ProblemFailed, "the problem had a read or design failure (nothing drawn)"},
                     {Exit::Failure, "a usage or file error"}}));
  // The count is asked inside the callback, after parsing; at registration it would still be 0.
  on_run(cmd, status, [opts, units] {
    opts->units_given = units->count() > 0;
    return draw(*opts);
  });
}

}  // namespace tolvan::app
