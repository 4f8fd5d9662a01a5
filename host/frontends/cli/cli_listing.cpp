// qvsim listing: the program body and its block types as listings, one
// line per element in execution order, printed or written as files.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli.h"
#include "cli_common.h"
#include "exit_status.h"
#include "program_listing.h"
#include "text.h"
#include "values.h"
#include "whole_file.h"

namespace qvsim::cli {

namespace {

constexpr int kBad = static_cast<int>(ExitStatus::BadInput);

std::string names_of(const std::vector<Listing>& listings) {
  std::string out;
  for (const Listing& l : listings) out += (out.empty() ? "" : ", ") + l.name;
  return out;
}

// Every listing into folder, one file each; prints the paths written.
int write_all(const std::vector<Listing>& listings, const std::string& folder) {
  // Stops at the first failure. Files written before it stay in the folder, and their paths have
  // already been printed.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder)) {
    std::fprintf(stderr, "qvsim: listing: cannot create the folder %s\n", folder.c_str());
    return kBad;
  }
  for (const Listing& l : listings) {
    const std::string path = (std::filesystem::path(folder) / l.file_name()).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << l.text;
    // Closing before the test flushes the buffered text, so a write that fails only at that point,
    // as on a full disk, is still noticed.
    out.close();
    if (!out) {
      std::fprintf(stderr, "qvsim: listing: cannot write %s\n", path.c_str());
      return kBad;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}

}  // namespace

// Arguments are read in full before anything is loaded. The module itself is never opened: its
// path only serves to find the map beside it, so listings work from the map alone.
int listing(int argc, char** argv) {
  std::string map_path, module_path = default_module_path(), folder, name;
  bool folder_given = false;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::printf(
          "usage: qvsim listing [--map PATH] [--module PATH] [-o FOLDER] [NAME]\n"
          "The program body and each block type as a listing: one line per element in\n"
          "execution order, with its number, element code, result field and the fields it\n"
          "reads. Prints the program body (or the program or block type NAME) to standard\n"
          "output; with -o, writes every listing into FOLDER, one NAME.lst file each, and\n"
          "prints the files' paths. The debug adapter shows the same listings.\n");
      return 0;
    }
    // An option given last, without its value, fails this test and ends in the unknown option
    // message below.
    if ((a == "--map" || a == "--module" || a == "-o") && i + 1 < argc) {
      (a == "--map" ? map_path : a == "--module" ? module_path : folder) = argv[++i];
      // Remembers that -o was seen even if its value is empty, so an empty folder is refused below
      // instead of being taken for no -o at all.
      folder_given = folder_given || a == "-o";
    } else if (a.rfind("-", 0) == 0) {
      std::fprintf(stderr, "qvsim: unknown option %s (see qvsim listing --help)\n", a.c_str());
      return kBad;
    } else if (!name.empty()) {
      std::fprintf(stderr, "qvsim: listing takes one NAME (see qvsim listing --help)\n");
      return kBad;
    } else name = a;
  }
  if (folder_given && folder.empty()) {
    std::fprintf(stderr, "qvsim: listing: -o needs a folder\n");
    return kBad;
  }
  Loaded loaded;
  if (!load(module_path, map_path, false, loaded)) return kBad;
  // The map's text once more, for what its elements read.
  if (map_path.empty()) map_path = std::filesystem::path(module_path).replace_extension(".vars").string();
  const auto map_text = read_whole_file(map_path);
  // If the second read of the map fails, the listings are still made, from an empty ElementReads.
  const std::vector<Listing> listings = program_listings(*loaded.map, map_text ? element_reads(*map_text) : ElementReads{});
  if (folder_given) {
    if (!name.empty()) {
      std::fprintf(stderr, "qvsim: listing: -o writes every listing; leave out %s\n", name.c_str());
      return kBad;
    }
    return write_all(listings, folder);
  }
  // Without a NAME the first listing is printed, so this relies on program_listings putting the
  // program body first. Names are compared in upper case, so the case typed does not matter.
  for (const Listing& l : listings)
    if (name.empty() || upper(l.name) == upper(name)) {
      std::fputs(l.text.c_str(), stdout);
      // Flushing here turns a failed write to standard output, such as a full disk behind a
      // redirect, into a bad exit status instead of a silent loss at exit.
      return std::fflush(stdout) == 0 ? 0 : kBad;
    }
  // Reached when NAME matches nothing, or when there are no listings at all. The message lists the
  // names that do exist.
  std::fprintf(stderr, "qvsim: listing: no program or block type %s (there are %s)\n", qvsim::quoted(name).c_str(),
               names_of(listings).c_str());
  return kBad;
}

}  // namespace qvsim::cli
