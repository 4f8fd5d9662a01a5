#include "coverage_exports.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "coverage_cobertura.h"
#include "coverage_lcov.h"
#include "whole_file.h"

namespace qvsim::cli {

namespace {

namespace fs = std::filesystem;

// The folder of an export's listings: listings/ beside it, absolute.
std::string listing_folder(const std::string& export_path) {
  std::error_code ec;
  const fs::path folder = fs::path(export_path).parent_path() / "listings";
  const fs::path whole = fs::absolute(folder, ec);
  return (ec ? folder : whole).lexically_normal().string();
}

// Whether a file there may be written with the listing: there is none, or
// it is a listing of the same name (an earlier export's).
bool may_write(const fs::path& path, const Listing& l) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec))) return true;
  if (!fs::is_regular_file(fs::symlink_status(path, ec))) return false;
  const auto text = read_whole_file(path.string());
  return text && text->rfind(l.name + ": ", 0) == 0;
}

// The listings into folder, each checked before any is written; false after
// saying why not.
bool write_listings(const std::vector<Listing>& listings, const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) {
    std::fprintf(stderr, "qvsim: cannot create the folder %s for the listings the coverage export shows\n", folder.c_str());
    return false;
  }
  for (const Listing& l : listings) {
    const fs::path path = fs::path(folder) / l.file_name();
    if (!may_write(path, l)) {
      std::fprintf(stderr, "qvsim: %s is there and is no listing of %s: not overwritten (move it, or export elsewhere)\n",
                   path.string().c_str(), l.name.c_str());
      return false;
    }
  }
  std::string error;
  for (const Listing& l : listings)
    if (!write_whole_file((fs::path(folder) / l.file_name()).string(), l.text, "listing", error)) {
      std::fprintf(stderr, "qvsim: %s\n", error.c_str());
      return false;
    }
  return true;
}

}  // namespace

bool prepare_coverage_exports(CoverageExports& exports, const VariableMap& map, const std::string& map_path) {
  if (!exports.asked()) return true;
  for (const std::string* f : {&exports.cobertura, &exports.lcov})
    if (!f->empty() && !can_create(*f)) {
      std::fprintf(stderr, "qvsim: cannot write %s\n", f->c_str());
      return false;
    }
  const auto map_text = read_whole_file(map_path);
  exports.listings = program_listings(map, map_text ? element_reads(*map_text) : ElementReads{});
  std::string written;  // the folder written already, when both exports share it
  for (const std::string* f : {&exports.cobertura, &exports.lcov}) {
    if (f->empty() || listing_folder(*f) == written) continue;
    written = listing_folder(*f);
    if (write_listings(exports.listings, written)) continue;
    std::error_code ec;  // the exports made empty above go too
    for (const std::string* e : {&exports.cobertura, &exports.lcov})
      if (!e->empty()) fs::remove(*e, ec);
    return false;
  }
  return true;
}

bool write_coverage_exports(const CoverageExports& exports, const CoverageReport& report, const RunIdentity& identity) {
  std::string error;
  bool ok = true;
  // An export not made or not written whole is said, and no file is left in its place.
  auto write = [&](const std::string& path, const std::optional<std::string>& text, const char* what) {
    if (text && write_whole_file(path, *text, what, error)) return;
    const std::string where = text ? "" : path + ": ";
    std::fprintf(stderr, "qvsim: %s%s\n", where.c_str(), error.c_str());
    std::error_code ec;
    fs::remove(path, ec);
    ok = false;
  };
  if (!exports.cobertura.empty())
    write(exports.cobertura,
          cobertura_xml(report, exports.listings,
                        {listing_folder(exports.cobertura), identity.qvsim_version, epoch_seconds(identity.started)}, error),
          "Cobertura coverage");
  if (!exports.lcov.empty())
    write(exports.lcov, lcov_tracefile(report, exports.listings, {listing_folder(exports.lcov), "qvsim"}, error),
          "LCOV tracefile");
  return ok;
}

int64_t epoch_seconds(const std::string& utc) {
  int y = 0, h = 0, mi = 0, s = 0;
  unsigned mo = 0, d = 0;
  char tail = 0;
  if (std::sscanf(utc.c_str(), "%d-%u-%uT%d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) return 0;
  using namespace std::chrono;
  const year_month_day date{year{y}, month{mo}, day{d}};
  if (!date.ok() || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 60) return 0;
  return sys_days{date}.time_since_epoch() / seconds{1} + h * 3600LL + mi * 60LL + s;
}

}  // namespace qvsim::cli
