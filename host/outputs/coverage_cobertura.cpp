/*
 * Builds the document from the inside out, because each opening tag carries rates that are known
 * only once its contents are counted. coverage_by_listing first places the report's elements on
 * listing lines; line_xml, class_xml and cobertura_xml then wrap one level each, passing a Counts
 * upwards. The text is returned, not written to a file.
 */
#include "coverage_cobertura.h"

#include "coverage_lines.h"
#include "text.h"
#include "utf8_text.h"

namespace qvsim {

namespace {

// Lines and branches, covered and valid.
struct Counts {
  size_t lines = 0, lines_covered = 0, branches = 0, branches_covered = 0;
  void add(const Counts& o) {
    lines += o.lines, lines_covered += o.lines_covered;
    branches += o.branches, branches_covered += o.branches_covered;
  }
  std::string rates() const {
    return "line-rate=\"" + rate_text(lines_covered, lines) + "\" branch-rate=\"" + rate_text(branches_covered, branches) + "\"";
  }
};

std::string line_xml(const CoverageLine& l, Counts& counts) {
  const LineBranches b = branches_of(l);
  ++counts.lines;
  counts.lines_covered += l.hits > 0 ? 1 : 0;
  counts.branches += b.total();
  counts.branches_covered += b.covered();
  std::string xml = "          <line number=\"" + std::to_string(l.line) + "\" hits=\"" + std::to_string(l.hits) + "\"";
  // Returning here also keeps the percentage below from dividing by zero.
  if (b.total() == 0) return xml + " branch=\"false\"/>\n";
  // Whole-number division rounds down: 2 of 3 gives "66% (2/3)", and 100% appears only when every
  // branch is covered.
  xml += " branch=\"true\" condition-coverage=\"" + std::to_string(b.covered() * 100 / b.total()) + "% (" +
         std::to_string(b.covered()) + "/" + std::to_string(b.total()) + ")\"";
  // The decision is followed only past this point, so branches_of must report conditions only for
  // a line that has one.
  if (b.conditions == 0) return xml + "/>\n";
  xml += ">\n            <conditions>\n";
  for (size_t k = 0; k < l.decision->conditions.size(); ++k)
    xml += "              <condition number=\"" + std::to_string(k) + "\" type=\"mcdc\" coverage=\"" +
           (l.decision->conditions[k].unique_cause ? "100%" : "0%") + "\"/>\n";
  return xml + "            </conditions>\n          </line>\n";
}

std::string class_xml(const CoverageInstance& i, const Listing& l, Counts& counts) {
  Counts own;
  std::string lines;
  for (const CoverageLine& line : i.lines) lines += line_xml(line, own);
  // own supplies the rates of this class; the caller's sum takes the same counts for the package.
  counts.add(own);
  // The DTD requires a methods element and a complexity attribute, so they are written empty and
  // as 0.
  return "      <class name=\"" + xml_text(i.name) + "\" filename=\"" + xml_text(l.file_name()) + "\" " + own.rates() +
         " complexity=\"0\">\n        <methods/>\n        <lines>\n" + lines + "        </lines>\n      </class>\n";
}

}  // namespace

std::optional<std::string> cobertura_xml(const CoverageReport& report, const std::vector<Listing>& listings,
                                         const CoberturaSettings& settings, std::string& error) {
  // A report that does not fit ends here, with the reason in error, before any XML is made.
  const auto placed = coverage_by_listing(report, listings, error);
  if (!placed) return std::nullopt;
  Counts total;
  std::string packages;
  for (const CoverageListing& l : *placed) {
    // Fresh counts for each listing keep one package's rates apart from the next; total gathers
    // them for the root tag.
    Counts own;
    std::string classes;
    for (const CoverageInstance& i : l.instances) classes += class_xml(i, *l.listing, own);
    total.add(own);
    packages += "  <package name=\"" + xml_text(l.listing->name) + "\" " + own.rates() + " complexity=\"0\">\n    <classes>\n" + classes +
                "    </classes>\n  </package>\n";
  }
  // The DTD fixes the order, sources before packages. Names and settings text pass through
  // xml_text, numbers go in as they are.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE coverage SYSTEM \"http://cobertura.sourceforge.net/xml/coverage-04.dtd\">\n"
         "<coverage " + total.rates() +
         " lines-covered=\"" + std::to_string(total.lines_covered) + "\" lines-valid=\"" + std::to_string(total.lines) +
         "\" branches-covered=\"" + std::to_string(total.branches_covered) + "\" branches-valid=\"" +
         std::to_string(total.branches) + "\" complexity=\"0\" version=\"" + xml_text(settings.version) +
         "\" timestamp=\"" + std::to_string(settings.timestamp) + "\">\n"
         "<sources>\n  <source>" + xml_text(settings.source) + "</source>\n</sources>\n"
         "<packages>\n" + packages + "</packages>\n</coverage>\n";
}

}  // namespace qvsim
