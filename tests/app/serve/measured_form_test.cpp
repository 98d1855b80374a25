// The form's measured inputs through /api/edit (in process): the class of
// road, a drainage and the CBR changed as edits of the TOML where it stands,
// only their lines changed, the values they give read back, and a change
// that cannot be made said beside its field with the text left as it was.
#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/companion_support.h"
#include "app/serve/api.h"

namespace fs = std::filesystem;
using nlohmann::json;
using tolvan::testing::Scratch;
using tolvan::testing::slurp;
using tolvan::testing::spit;

namespace {

// Builds three TOML problems once, sends each change as a JSON request to the edit call, and
// compares the text that comes back with the text sent, line by line. The problem's whole text
// travels in each request, so the tests share nothing but the constant texts and can run in any
// order. The first test covers changes that are made, the second takes measured forms out again,
// and the third covers refusals. A refusal arrives inside a 200 answer, so the tests look at the
// "refused" list and not at the status.
struct Converted {
  std::string flex, rigid, si;
};

// The static is filled on the first call and later calls return the same object, so the two
// conversions run once per process and pointers to its strings stay good in the case tables. The
// checks inside are EXPECT because ASSERT returns without a value, which a lambda returning
// Converted cannot do.
const Converted& problems() {
  static const Converted c = [] {
    Scratch dir;
    const fs::path ex(TOLVAN_EXAMPLES);
    spit(dir / "FLEX.DAT", slurp(ex / "flexible/FLEX.DAT"));
    spit(dir / "RIGID.DAT", slurp(ex / "rigid/RIGID.DAT"));
    EXPECT_EQ(tolvan::testing::tolvan(dir.dir(), {"convert", "FLEX.DAT", "-o", "flex.toml"}).status, 0);
    EXPECT_EQ(tolvan::testing::tolvan(dir.dir(), {"convert", "RIGID.DAT", "-o", "rigid.toml"}).status, 0);
    // The texts are read into strings before the scratch folder goes out of scope. The SI problem
    // is taken as it stands in the examples, without a conversion, so its expected lines follow
    // that file's own wording.
    return Converted{slurp(dir / "flex.toml"), slurp(dir / "rigid.toml"),
                     slurp(ex / "engineer/flexible-si.toml")};
  }();
  return c;
}

// Calls the endpoint's function directly, with no server or token. The status must be 200 even
// when a change is refused; a body that is not JSON makes the parse throw, which fails the test.
json edit(const json& request) {
  const tolvan::app::serve::Reply r = tolvan::app::serve::edit(request.dump());
  EXPECT_EQ(r.status, 200) << r.body;
  return json::parse(r.body);
}

json input_value(const json& answer, const std::string& name) {
  for (const json& i : answer["inputs"])
    if (i["name"] == name) return i["value"];
  // A missing name fails here and gives null, so the caller's comparison with an expected text
  // fails as well and shows which case it was.
  ADD_FAILURE() << name << " is not among the inputs";
  return nullptr;
}

// The lines of `after` not in `before` and those of `before` not in
// `after`, each in the order they stand.
std::pair<std::vector<std::string>, std::vector<std::string>> changed(const std::string& before,
                                                                      const std::string& after) {
  // Lines are matched by their whole text and not by position. A line edited in place shows up in
  // both lists, the old wording in the first and the new in the second, while a line that merely
  // moved, or that still has an identical copy, appears in neither.
  std::vector<std::string> a = tolvan::testing::lines_of(before), b = tolvan::testing::lines_of(after);
  std::vector<std::string> gone, come;
  for (const std::string& l : a)
    if (std::find(b.begin(), b.end(), l) == b.end()) gone.push_back(l);
  for (const std::string& l : b)
    if (std::find(a.begin(), a.end(), l) == a.end()) come.push_back(l);
  return {gone, come};
}

TEST(MeasuredForm, EachChangeEditsItsOwnLinesAndTheValueItGivesFollows) {
  const Converted& p = problems();
  // The padding and the trailing comment belong to the expected line, since changed() compares
  // whole lines; one space more or less in the converter's output would show here.
  const std::string dcoef2 = "dcoef = 1.0           # drainage coefficient of layer 2";
  const std::string moduli =
      "moduli = [5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0]  # "
      "psi: roadbed soil resilient modulus of each season, up to 24 (the seasons end at the first zero)";
  // One accepted change with what must follow from it. For the CBR case, 4 and 6 give 1500 x 4 =
  // 6000 and 1500 x 6 = 9000 psi, and RMOD(3) reads 0 because the seasons end there.
  struct Case {
    const char* what;
    const std::string* text;
    json measured;
    std::vector<std::string> gone, come;
    // The values are the texts the form shows, so a coefficient is compared as "1.2" and not as
    // the number 1.2.
    std::vector<std::pair<std::string, json>> values;  // input -> its value in the answer
    // Must be written in sorted order, because the names collected from the answer are sorted
    // before the comparison.
    std::vector<std::string> derived;                  // inputs worked out, said so
  } cases[] = {
      {"the class of road and its setting, added at the end of [design]", &p.flex,
       {{{"key", "functional_class"}, {"value", "interstate"}}, {{"key", "setting"}, {"value", "rural"}}},
       {},
       {"functional_class = \"interstate\"  # the class of road: the review holds reliab, the standard deviation and "
        "ptdes against its ranges",
        "setting = \"rural\"  # urban or rural"},
       {},
       {}},
      {"a drainage with its percent: the coefficient worked out, its line the drainage's", &p.flex,
       {{{"key", "drainage"}, {"input", "DCOEF(2)"}, {"quality", "good"}, {"saturated_percent", 3}}},
       {dcoef2},
       {"drainage = { quality = \"good\", saturated_percent = 3.0 }  # the quality of drainage behind dcoef (worked "
        "out from it)"},
       {{"DCOEF(2)", "1.2"}, {"DCOEF(3)", "1"}},
       {"DCOEF(2)"}},
      {"the quality alone: the coefficient stays given, held to the quality's range", &p.flex,
       {{{"key", "drainage"}, {"input", "DCOEF(3)"}, {"quality", "poor"}}},
       {},
       {"drainage = { quality = \"poor\" }  # the quality of drainage behind dcoef (held against its range)"},
       {{"DCOEF(3)", "1"}},
       {}},
      {"CBR of two seasons in place of the moduli", &p.flex,
       {{{"key", "cbr"}, {"value", {4, 6}}}},
       {moduli},
       {"cbr = [4.0, 6.0]  # the CBR of each season: the moduli are 1500 x CBR psi"},
       {{"RMOD(1)", "6000"}, {"RMOD(2)", "9000"}, {"RMOD(3)", "0"}},
       {"RMOD(1)", "RMOD(2)"}},
      {"a rigid pavement's Cd: fair drainage 10 % of the time, the middle of 0.90 to 1.00", &p.rigid,
       {{{"key", "drainage"}, {"input", "CD"}, {"quality", "fair"}, {"saturated_percent", 10}}},
       {"cd = 1.0             # drainage coefficient"},
       {"drainage = { quality = \"fair\", saturated_percent = 10.0 }  # the quality of drainage behind cd (worked out "
        "from it)"},
       {{"CD", "0.95"}},
       {"CD"}},
      {"an SI problem's CBR: the modulus in MPa as the field shows it", &p.si,
       {{{"key", "cbr"}, {"value", 5}}},
       {"moduli = [34.474, 34.474, 34.474, 34.474, 34.474, 34.474, 34.474, 34.474, 34.474, 34.474, 34.474, 34.474]  "
        "# MPa: roadbed soil resilient modulus of each season, up to 24 (the seasons end at the first zero)"},
       {"cbr = [5.0]  # the CBR of each season: the moduli are 1500 x CBR psi"},
       {{"RMOD(1)", "51.71"}},
       {"RMOD(1)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const json a = edit({{"problem", *c.text}, {"measured", c.measured}});
    EXPECT_EQ(a["refused"], json::array());
    EXPECT_EQ(a["rewritten"], false);
    // The diff is taken against the text sent, so a line touched beyond the expected ones fails
    // the case, as does an expected line that stayed.
    const auto [gone, come] = changed(*c.text, a["toml"]);
    EXPECT_EQ(gone, c.gone);
    EXPECT_EQ(come, c.come);
    for (const auto& [name, v] : c.values) EXPECT_EQ(input_value(a, name), v) << name;
    std::vector<std::string> derived;
    // An entry may explain a value without having worked it out, as for a quality given alone, so
    // the opening words decide which names count. The comparison is of whole lists: an input
    // worked out but not expected fails too.
    for (const auto& [name, why] : a["measured"]["derived"].items())
      if (why.get<std::string>().starts_with("worked out")) derived.push_back(name);
    std::sort(derived.begin(), derived.end());
    EXPECT_EQ(derived, c.derived);
    // The text saved reads back to the problem the answer shows.
    const json again = edit({{"problem", a["toml"]}});
    // Sent back without a change, the text must give the same fixed columns, so the values survive
    // the reading, and the same TOML, so an edit that asks for nothing leaves the text alone.
    EXPECT_EQ(again["fixed"], a["fixed"]);
    EXPECT_EQ(again["toml"], a["toml"]);
  }
  // What the answer says of them.
  const json cls = edit({{"problem", p.flex},
                         {"measured", {{{"key", "functional_class"}, {"value", "collector"}},
                                       {{"key", "setting"}, {"value", "urban"}}}}})["measured"]["class"];
  // Ranges come as a pair, the low end first.
  EXPECT_EQ(cls["reliability"], json::array({80, 95}));
  EXPECT_EQ(cls["deviation"], json::array({0.4, 0.5}));
  EXPECT_EQ(cls["least_serviceability"], 2);
  const json si = edit({{"problem", p.si}, {"measured", {{{"key", "cbr"}, {"value", 5}}}}})["measured"];
  // 7500 psi is about 51.71 MPa. The sentence gives both units and writes the CBR as 5, though the
  // TOML line holds 5.0.
  EXPECT_EQ(si["derived"]["RMOD(1)"], "worked out from CBR 5: 1500 x 5 = 7500 psi (51.71 MPa)");
  const json wet = edit({{"problem", p.flex},
                         {"measured", {{{"key", "drainage"}, {"input", "DCOEF(2)"}, {"quality", "fair"},
                                        {"saturated_percent", 30}}}}})["measured"];
  // 30 % lies past the table's last bound of 25 %, where a single value stands instead of a range,
  // so no middle is taken.
  EXPECT_EQ(wet["derived"]["DCOEF(2)"],
            "worked out from the table of m for fair drainage, 30 % of the time near saturation (more than 25 %): 0.8");
  // Read by position, counted from zero: the second entry is the one for DCOEF(2). Here the
  // coefficient is a number, unlike the text in the inputs.
  EXPECT_EQ(wet["drainage"][1]["coefficient"], 0.8);
}

TEST(MeasuredForm, AMeasuredFormTakenOutLeavesThePlainValueItGave) {
  const Converted& p = problems();
  const json worked = edit({{"problem", p.flex},
                            {"measured", {{{"key", "drainage"}, {"input", "DCOEF(2)"}, {"quality", "good"},
                                           {"saturated_percent", 3}},
                                          {{"key", "cbr"}, {"value", 4}},
                                          {{"key", "functional_class"}, {"value", "local"}}}}});
  // The next request is built on this answer's text, so a refusal here has to end the test.
  ASSERT_EQ(worked["refused"], json::array());
  // A null takes the measured form out. For a drainage the null goes in "quality", with "input"
  // still saying which coefficient is meant.
  const json plain = edit({{"problem", worked["toml"]},
                           {"measured", {{{"key", "drainage"}, {"input", "DCOEF(2)"}, {"quality", nullptr}},
                                         {{"key", "cbr"}, {"value", nullptr}},
                                         {{"key", "functional_class"}, {"value", nullptr}}}}});
  ASSERT_EQ(plain["refused"], json::array());
  // The original text but for the values the measured forms gave, in their own keys' lines.
  const auto [gone, come] = changed(p.flex, plain["toml"]);
  // The class of road appears in neither list: it gave no value of its own, so taking it out
  // leaves no trace.
  EXPECT_EQ(gone, (std::vector<std::string>{
                      "moduli = [5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, "
                      "5000.0, 5000.0]  # psi: roadbed soil resilient modulus of each season, up to 24 (the seasons "
                      "end at the first zero)",
                      "dcoef = 1.0           # drainage coefficient of layer 2"}));
  // One CBR of 4 gave one season, 1500 x 4 = 6000, so a single modulus replaces the twelve. The
  // padding and comments of the original lines are back, although the measured lines had stood in
  // their place.
  EXPECT_EQ(come, (std::vector<std::string>{
                      "moduli = [6000.0]  # psi: roadbed soil resilient modulus of each season, up to 24 (the "
                      "seasons end at the first zero)",
                      "dcoef = 1.2           # drainage coefficient of layer 2"}));
  EXPECT_EQ(plain["measured"]["derived"], json::object());
  EXPECT_EQ(plain["fixed"], worked["fixed"]);  // the same problem, its values plain
  // The plain coefficient typed after: one value of one line.
  const json typed = edit({{"problem", plain["toml"]}, {"set", {{{"name", "DCOEF(2)"}, {"value", 1.1}}}}});
  // Compared with the plain text and not the original, so that the lines changed by the earlier
  // requests do not show again.
  const auto [g2, c2] = changed(plain["toml"], typed["toml"]);
  EXPECT_EQ(c2, std::vector<std::string>{"dcoef = 1.1           # drainage coefficient of layer 2"});
  // A measured change and a plain one in one request: both lines.
  const json both = edit({{"problem", p.flex},
                          {"measured", {{{"key", "setting"}, {"value", "urban"}}}},
                          {"set", {{{"name", "RELIAB"}, {"value", 90}}}}});
  const auto [g3, c3] = changed(p.flex, both["toml"]);
  // The size is asserted before the lines are indexed. They come in the order of the text: reliab
  // already stands in it, and the setting is added after it.
  ASSERT_EQ(c3.size(), 2u);
  EXPECT_TRUE(c3[0].starts_with("reliab = 90")) << c3[0];
  EXPECT_EQ(c3[1], "setting = \"urban\"  # urban or rural");
}

TEST(MeasuredForm, AChangeThatCannotBeMadeIsSaidBesideItsFieldAndLeavesTheText) {
  const Converted& p = problems();
  // The field is "measured:" and the key, followed by the input's name for a drainage, which tells
  // one layer's refusal from another's. The message is checked by a fragment, so its other wording
  // may change.
  struct Case {
    json change;
    std::string field, says;
  } cases[] = {
      {{{"key", "drainage"}, {"input", "DCOEF(2)"}, {"quality", "superb"}}, "measured:drainage:DCOEF(2)",
       "\"excellent\", \"good\""},
      {{{"key", "drainage"}, {"input", "DCOEF(2)"}, {"quality", "good"}, {"saturated_percent", 150}},
       "measured:drainage:DCOEF(2)", "from 0 to 100"},
      {{{"key", "drainage"}, {"input", "DCOEF(9)"}, {"quality", "good"}}, "measured:drainage:DCOEF(9)",
       "DCOEF(1) to DCOEF(5)"},
      {{{"key", "drainage"}, {"input", "CD"}, {"quality", "good"}, {"saturated_percent", 3}}, "measured:drainage:CD",
       "no [rigid]"},
      {{{"key", "cbr"}, {"value", -1}}, "measured:cbr", "positive"},
      {{{"key", "cbr"}, {"value", "five"}}, "measured:cbr", "a number"},
      {{{"key", "cbr"}, {"value", json::array()}}, "measured:cbr", "at least one"},
      {{{"key", "functional_class"}, {"value", "motorway"}}, "measured:functional_class", "\"interstate\""},
      {{{"key", "setting"}, {"value", 3}}, "measured:setting", "a text"},
      {{{"key", "wind"}, {"value", 3}}, "measured:wind", "functional_class, setting, drainage or cbr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change.dump());
    const json a = edit({{"problem", p.flex}, {"measured", {c.change}}});
    ASSERT_EQ(a["refused"].size(), 1u);
    EXPECT_EQ(a["refused"][0]["field"], c.field);
    EXPECT_NE(a["refused"][0]["line"].get<std::string>().find(c.says), std::string::npos) << a["refused"][0]["line"];
    // The whole text is compared, which also catches a moved or repeated line that changed() would
    // pass over.
    EXPECT_EQ(a["toml"], p.flex);
  }
  // More CBR values than seasons: the reading refuses, the text stays.
  json many = json::array();
  // 25 values are one more than the 24 seasons a problem can hold; each is good by itself, so the
  // count alone causes the refusal.
  for (int k = 0; k < 25; ++k) many.push_back(5);
  const json a = edit({{"problem", p.flex}, {"measured", {{{"key", "cbr"}, {"value", many}}}}});
  ASSERT_EQ(a["refused"].size(), 1u);
  EXPECT_EQ(a["toml"], p.flex);
  // A problem given in fixed columns has no text to edit.
  const json fixed = edit({{"problem", slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT")},
                           {"format", "fixed"},
                           {"measured", {{{"key", "cbr"}, {"value", 5}}}}});
  // Asking for a measured change on fixed columns is refused within the answer, not by an error
  // status.
  ASSERT_EQ(fixed["refused"].size(), 1u);
  EXPECT_NE(fixed["refused"][0]["line"].get<std::string>().find("TOML"), std::string::npos);
  // A CBR past the correlation is worked out, and the review says so.
  const json high = edit({{"problem", p.flex}, {"measured", {{{"key", "cbr"}, {"value", 12}}}}});
  // 1500 x 12 is still computed: passing the correlation's bound of 10 brings a remark and a
  // finding, not a refusal.
  EXPECT_EQ(high["refused"], json::array());
  EXPECT_NE(high["measured"]["derived"]["RMOD(1)"].get<std::string>().find("CBR above 10"), std::string::npos);
  EXPECT_NE(high["result"].dump().find("CBR_BEYOND_CORRELATION"), std::string::npos);
}

}  // namespace
