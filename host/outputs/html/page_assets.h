// What the HTML report embeds, built into the host from their files: the
// chart library (uPlot, from the npm registry, with its licence) and the
// page's own style and script.
#pragma once

#include <cstddef>
#include <string_view>

namespace qvsim::report_assets {

std::string_view chart_licence();
std::string_view chart_js();
std::string_view chart_css();
std::string_view page_js();
std::string_view page_css();
size_t total_size();

}  // namespace qvsim::report_assets
