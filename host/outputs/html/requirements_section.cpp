/*
 * Renders a requirements matrix as an HTML fragment: a style block, a section with one table row
 * per requirement, and a short script. For each check index in a row, requirements_section has
 * check_item build a linked list entry, whose result text comes from counts. Ids, titles, places
 * and check texts pass through xml_text before they enter the markup.
 */
#include "requirements_section.h"

#include "text.h"
#include "utf8_text.h"

namespace qvsim {

namespace {

// The page's result colours, by verdict.
const char* verdict_class(Verdict v) {
  switch (v) {
    case Verdict::Verified: return "passed";
    case Verdict::Failed: return "failed";
    case Verdict::NotReached: return "interrupted";
    case Verdict::Untested: return "nothing";
  }
  return "nothing";
}

std::string counts(const RequirementsMatrix::Check& c) {
  // A single run needs only its result word. With 5 runs, 3 passed, 1 failed and 1 not reached,
  // the word is followed by "(5 runs: 3 passed, 1 failed, 1 not reached)".
  if (c.runs == 1) return c.result();
  std::string out = std::string(c.result()) + " (" + std::to_string(c.runs) + " runs: " + std::to_string(c.passed) +
                    " passed, " + std::to_string(c.failed) + " failed";
  if (c.not_reached()) out += ", " + std::to_string(c.not_reached()) + " not reached";
  return out + ")";
}

std::string check_item(const RequirementsMatrix& m, const RequirementsMatrix::Check& c) {
  // The same index picks the path here and forms the link's scenario number below, so the links
  // hold only while the page numbers its scenarios in this order.
  const std::string& scenario = m.scenario_paths()[c.scenario];
  std::string place = c.file + ":" + std::to_string(c.line);
  // A check written in another file than its scenario names both.
  if (c.file != scenario) place += " (in " + scenario + ")";
  const std::string result = c.result();
  // The result word doubles as the class. "not reached" cannot, because its space would make two
  // classes of it.
  return "<li class=\"" + (result == "not reached" ? std::string("interrupted") : result) + "\"><a class=\"goto\" href=\"#scenario-" + std::to_string(c.scenario) + "\"><code>" + xml_text(place) +
         "</code></a> <code>" + xml_text(c.text) + "</code>: " + counts(c) + "</li>";
}

constexpr const char* kStyle =
    "<style>\n"
    "table.requirements { border-collapse: collapse; margin: 0.5em 0 2em; }\n"
    "table.requirements th, table.requirements td { border-bottom: 1px solid #e0e0e0; padding: 0.35em 0.8em; "
    "text-align: left; vertical-align: top; }\n"
    "table.requirements ul { margin: 0; padding-left: 1em; }\n"
    "table.requirements li.failed { color: #b71c1c; }\n"
    "table.requirements .unlisted { color: #b71c1c; font-size: 0.85em; }\n"
    "</style>\n";

// Under the summary table once the page's script has drawn it.
constexpr const char* kPlace =
    "<script>\n(function () {\n  const s = document.getElementById(\"requirements\"), t = "
    "document.querySelector(\"table.summary\");\n  if (s && t) t.after(s);\n})();\n</script>\n";

}  // namespace

std::string requirements_section(const RequirementsMatrix& m) {
  std::string out = kStyle;
  out += "<section id=\"requirements\" class=\"requirements\">\n<h2>Requirements</h2>\n<p class=\"help\">" +
         xml_text(m.summary()) + (m.list() ? ", from " + xml_text(m.list()->path) : std::string()) + "</p>\n";
  out += "<table class=\"requirements\">\n<thead><tr><th>requirement</th><th>title</th><th>verdict</th>"
         "<th>verified by</th></tr></thead>\n<tbody>\n";
  for (const auto& r : m.rows()) {
    out += "<tr class=\"" + std::string(verdict_class(r.verdict)) + "\" data-id=\"" + xml_text(r.id) + "\"><td><code>" +
           xml_text(r.id) + "</code></td><td>" + xml_text(r.title) + "</td><td><span class=\"result " +
           verdict_class(r.verdict) + "\">" + verdict_word(r.verdict) + "</span>";
    // Without a list no requirement is marked as unlisted.
    if (m.list() && !r.listed) out += "<div class=\"unlisted\">not in the requirements list</div>";
    out += "</td><td>";
    if (r.checks.empty()) out += "no check verifies it";
    else {
      out += "<ul>";
      for (size_t k : r.checks) out += check_item(m, m.checks()[k]);
      out += "</ul>";
    }
    out += "</td></tr>\n";
  }
  // The script looks the section up as soon as it runs, so it must follow it. If the section or
  // the summary table is not there yet, nothing moves.
  return out + "</tbody>\n</table>\n</section>\n" + kPlace;
}

}  // namespace qvsim
