/*
 * Looks for faults in XML text held in memory and reports them as strings, an empty one meaning
 * that none was found. xml_problem reads the text once from left to right, keeps the names of the
 * open elements on a stack and stops at the first fault, giving its byte offset where there is
 * one. xmllint_problem puts the same question to the external program through a temporary file.
 * The two share no state, so a test can call either alone or compare both.
 */
#pragma once
// A small check that a text is well-formed XML: one root element, every
// element closed in order, attributes quoted and not repeated, only the five
// predefined entities or character references, no control characters. It is
// enough for the SVG and XHTML-like fragments the companion command writes;
// xmllint, where installed, is asked as well (see xmllint_problem).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>
#include <unistd.h>

namespace tolvan::test {

// Empty when well-formed; else what is wrong and where.
inline std::string xml_problem(std::string_view s) {
  // Names of the elements not yet closed, the innermost last.
  std::vector<std::string> open;
  bool root_seen = false;
  std::size_t i = 0;
  auto where = [&](std::size_t at) { return " at offset " + std::to_string(at); };
  // Serves both the text between tags and attribute values; b is the first position after the part
  // to check.
  auto check_text = [&](std::size_t a, std::size_t b) -> std::string {
    for (std::size_t k = a; k < b; ++k) {
      // As a signed char the bytes of a UTF-8 character would be negative and count as control
      // characters.
      const unsigned char c = s[k];
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return "control character" + where(k);
      if (c == '<') return "'<' in text" + where(k);
      if (c == '&') {
        const std::size_t semi = s.find(';', k);
        // A semicolon after b belongs to later markup, so it does not end this entity.
        if (semi == std::string_view::npos || semi > b) return "unterminated entity" + where(k);
        const std::string_view e = s.substr(k + 1, semi - k - 1);
        if (e != "lt" && e != "gt" && e != "amp" && e != "quot" && e != "apos" &&
            !(e.size() > 1 && e[0] == '#'))
          return "unknown entity &" + std::string(e) + ";" + where(k);
      }
    }
    return {};
  };
  while (i < s.size()) {
    const std::size_t lt = s.find('<', i);
    const std::size_t text_end = lt == std::string_view::npos ? s.size() : lt;
    if (auto p = check_text(i, text_end); !p.empty()) return p;
    // Once the root is closed, only white space may follow outside comments and declarations.
    if (open.empty() && root_seen && s.substr(i, text_end - i).find_first_not_of(" \t\r\n") != std::string_view::npos)
      return "text after the root element" + where(i);
    if (lt == std::string_view::npos) break;
    // Tested before "<!", since a comment may contain ">": "<!-- a > b -->" would otherwise end at
    // the first one and leave " b -->" as text.
    if (s.substr(lt, 4) == "<!--") {
      const std::size_t e = s.find("-->", lt);
      if (e == std::string_view::npos) return "unterminated comment" + where(lt);
      i = e + 3;
      continue;
    }
    if (s.substr(lt, 2) == "<?" || s.substr(lt, 2) == "<!") {
      const std::size_t e = s.find('>', lt);
      if (e == std::string_view::npos) return "unterminated declaration" + where(lt);
      i = e + 1;
      continue;
    }
    const bool closing = s.substr(lt, 2) == "</";
    std::size_t k = lt + (closing ? 2 : 1);
    const std::size_t name_start = k;
    while (k < s.size() && (std::isalnum(static_cast<unsigned char>(s[k])) || s[k] == '-' || s[k] == ':' || s[k] == '_'))
      ++k;
    const std::string name(s.substr(name_start, k - name_start));
    if (name.empty()) return "element without a name" + where(lt);
    if (closing) {
      while (k < s.size() && std::isspace(static_cast<unsigned char>(s[k]))) ++k;
      if (k >= s.size() || s[k] != '>') return "bad closing tag" + where(lt);
      // Only the innermost element may be closed: in "<g><path></g>" the stack ends with path, so
      // the answer is "</g> closes <path>".
      if (open.empty() || open.back() != name)
        return "</" + name + "> closes " + (open.empty() ? std::string("nothing") : "<" + open.back() + ">") + where(lt);
      open.pop_back();
      i = k + 1;
      continue;
    }
    if (open.empty() && root_seen) return "second root element <" + name + ">" + where(lt);
    std::set<std::string> attrs;
    bool self_closing = false;
    for (;;) {
      while (k < s.size() && std::isspace(static_cast<unsigned char>(s[k]))) ++k;
      if (k >= s.size()) return "unterminated tag <" + name + ">" + where(lt);
      if (s[k] == '>') break;
      if (s.substr(k, 2) == "/>") {
        self_closing = true;
        // Moves on to the ">", so that both kinds of tag leave the loop with k on their last
        // character.
        ++k;
        break;
      }
      const std::size_t a = k;
      while (k < s.size() && s[k] != '=' && !std::isspace(static_cast<unsigned char>(s[k])) && s[k] != '>') ++k;
      const std::string an(s.substr(a, k - a));
      if (an.empty() || k >= s.size() || s[k] != '=') return "attribute without a value in <" + name + ">" + where(a);
      if (!attrs.insert(an).second) return "attribute " + an + " repeated" + where(a);
      ++k;
      if (k >= s.size() || (s[k] != '"' && s[k] != '\'')) return "unquoted attribute " + an + where(a);
      const char q = s[k];
      // Only the same kind of quote ends the value; the other kind may stand inside it.
      const std::size_t e = s.find(q, k + 1);
      if (e == std::string_view::npos) return "unterminated attribute " + an + where(a);
      if (auto p = check_text(k + 1, e); !p.empty()) return p + " (attribute " + an + ")";
      k = e + 1;
    }
    root_seen = true;
    if (!self_closing) open.push_back(name);
    i = k + 1;
  }
  if (!open.empty()) return "<" + open.back() + "> not closed";
  if (!root_seen) return "no element";
  return {};
}

// xmllint's verdict on the text: empty when well-formed or when xmllint is
// not installed (then `ran` is false).
inline std::string xmllint_problem(const std::string& text, bool& ran) {
  // Set first, so that each early return leaves it false and the caller can tell "no fault" from
  // "not asked".
  ran = false;
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) return {};
  // A writable array, as mkstemp puts the name it has chosen in place of the X's.
  char path[] = "/tmp/tolvan-xml-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  ::close(fd);
  // The unnamed stream is closed at the end of this statement, so the text is on file before
  // xmllint opens it.
  std::ofstream(path, std::ios::binary) << text;
  // xmllint reports on standard error, while popen reads standard output only, hence the
  // redirection. With --noout a well-formed text prints nothing.
  const std::string cmd = std::string("xmllint --noout ") + path + " 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    ran = true;
  }
  std::remove(path);
  return out;
}

// Counts matches that do not overlap: "aa" occurs twice in "aaaa". The text looked for must not be
// empty, or the search would never move on.
inline std::size_t count_of(std::string_view s, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t p = s.find(what); p != std::string_view::npos; p = s.find(what, p + what.size())) ++n;
  return n;
}

}  // namespace tolvan::test
