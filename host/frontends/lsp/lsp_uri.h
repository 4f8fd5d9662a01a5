// file: URIs, as editors name documents, and the paths they stand for.
#pragma once

#include <optional>
#include <string>

namespace qvsim::lsp {

// The path of a file: URI (percent-decoded, lexically normal; a drive
// letter's URI "file:///c%3A/x" as "c:/x"); nullopt for any other URI.
std::optional<std::string> path_of_uri(const std::string& uri);

// The file: URI of an absolute path.
std::string uri_of_path(const std::string& path);

// A path as the server keys files: absolute and lexically normal.
std::string normal_path(const std::string& path);

}  // namespace qvsim::lsp
