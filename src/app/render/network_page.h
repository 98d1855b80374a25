#pragma once
// The page of a network (`tolvan network`'s network.html): the totals by
// chosen alternative, a map of the sections coloured by the alternative
// chosen and a second by the chosen structure's thickness (drawn from the
// features' own geometry as SVG: nothing fetched), a histogram of the
// sections' costs and the table of the sections that need review.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/operations/network.h"

namespace tolvan::app {

// What the page needs of each section, gathered as the sections are handed
// back (a few bytes a section), and the sections to review (at most
// kMostReviewRows of them kept).
struct NetworkPage {
  static constexpr std::size_t kMostReviewRows = 500;
  std::vector<std::int8_t> chosen;  // [section]: the alternative, -1 none
  std::vector<float> thickness;     // [section]: the chosen structure's, in.
  std::vector<float> cost;          // [section]: the chosen's section cost ($), or NaN
  struct Review {
    std::string id, where, chosen, why;
  };
  std::vector<Review> review;
  std::size_t to_review = 0;        // all of them, kept or not

  // Takes what the page shows of one section.
  void add(const Network& network, const SectionOutcome& s);
};

// The whole HTML document. `interrupted`: the page shows the sections done.
std::string network_page(const Network& network, const NetworkSummary& summary, const NetworkPage& page,
                         const std::string& sections_name, bool interrupted);

// The map of the sections, each drawn in the colour of its value's class,
// as an SVG of the given size; "" when no section has a geometry.
std::string network_map(const SectionSource& sections, const std::vector<int>& classes,
                        const std::vector<std::string>& colours, const std::vector<std::string>& names,
                        const std::string& title, int width = 760, int height = 480);

}  // namespace tolvan::app
