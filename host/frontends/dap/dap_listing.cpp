// The program's listings as the debug adapter's sources: each listing a
// source by its sourceReference (1 the program body, then the block types),
// its text for the source request, every listing for loadedSources, and a
// breakpoint on a listing's line as a breakpoint at that element.
#include <climits>
#include <filesystem>

#include "dap_arguments.h"
#include "dap_session.h"

namespace qvsim {

using json = nlohmann::json;

// The reference is the index plus one, since 0 means "no reference" in the protocol: listing 0 is
// sent as 1. write_listing_source must give the same members.
json DapSession::listing_source(size_t listing) const {
  json s = json::object();
  s["name"] = listings_[listing].file_name();
  s["sourceReference"] = static_cast<int>(listing) + 1;
  s["origin"] = "generated listing, read-only";
  return s;
}

// Written once per listing: a stack shows the same few at every stop.
void DapSession::write_listing_source(JsonWriter& w, size_t listing) const {
  if (listing_texts_.size() != listings_.size()) listing_texts_.assign(listings_.size(), std::string());
  std::string& text = listing_texts_[listing];
  // Empty marks a listing not yet written, as a finished JSON object is never empty.
  if (text.empty()) {
    JsonWriter(text).begin_object().key("name").value(listings_[listing].file_name()).key("origin")
        .value("generated listing, read-only").key("sourceReference").value(static_cast<int>(listing) + 1).end_object();
  }
  w.raw(text);
}

std::optional<size_t> DapSession::listing_of(const json& source) const {
  const int64_t reference = dap::whole(source, "sourceReference", 0, 0, INT32_MAX);
  // A reference decides alone: one past the last listing finds nothing, even if the source also
  // carries a name that would match.
  if (reference > 0) {
    if (static_cast<size_t>(reference) <= listings_.size()) return static_cast<size_t>(reference) - 1;
    return std::nullopt;
  }
  // A listing by its name: one qvsim listing -o wrote, or one a client kept from an earlier session.
  const std::string path = dap::text(source, "path");
  // A path that file_of recognises is not taken for a listing, even when its last part equals a
  // listing's name.
  if (!path.empty() && !file_of(path).empty()) return std::nullopt;
  // Only the last part of a path is compared, so a copy in any directory finds its listing; the
  // first match wins.
  const std::string name = path.empty() ? dap::text(source, "name") : std::filesystem::path(path).filename().string();
  for (size_t i = 0; i < listings_.size(); ++i)
    if (listings_[i].file_name() == name) return i;
  return std::nullopt;
}

std::optional<ListingPlace> DapSession::place_of(uint32_t offset, bool entry) const {
  return place_in_listings(listings_, *map_, offset, entry);
}

// Answers one entry per breakpoint asked for, in the same order, because the client pairs them by
// position. Only the accepted ones reach the debugger.
json DapSession::set_listing_breakpoints(const json& args, size_t listing) {
  const Listing& l = listings_[listing];
  const std::string lines = "its elements are on lines " + std::to_string(l.line_of(0) - 1 + line_base_) + " to " +
                            std::to_string(l.line_of(l.elements.size() - 1) - 1 + line_base_);
  json out = json::array();
  std::vector<ListingBreakpoint> rules;
  for (const auto& b : dap::array(args, "breakpoints")) {
    // Thrown outside the try below, so it fails the whole request and sets nothing; a bad line or
    // condition inside the try refuses just its own breakpoint.
    if (!b.is_object()) throw dap::BadArgument("'breakpoints' holds something that is not a breakpoint (an object)");
    ListingBreakpoint rule;
    // A refused breakpoint uses up an id too, as its answer carries one.
    rule.id = next_breakpoint_id_++;
    json r = {{"id", rule.id}, {"source", listing_source(listing)}};
    std::string why;
    try {
      const int64_t client_line = dap::whole(b, "line", 0, 0, INT32_MAX);
      r["line"] = client_line;
      const int64_t line = client_line - line_base_ + 1;
      // In the program body an element has one offset. A block type's listing stands for each
      // instance of that type, so the rule gets one offset per instance: an element at 12, with
      // instances at 100 and 200, gives 112 and 212.
      const auto element = line >= 1 && line <= INT32_MAX ? l.element_on(static_cast<int>(line)) : std::nullopt;
      if (!element) why = "not an element of " + l.name + " (" + lines + ")";
      else if (listing == 0) rule.offsets.push_back(l.elements[*element].offset);
      else
        for (const BlockInstance& block : map_->blocks())
          if (block.record == l.record) rule.offsets.push_back(block.offset + l.elements[*element].offset);
      // Conditions are read only once the element is found, so the first reason for a refusal is
      // the one shown.
      if (why.empty()) why = conditions_of(b, rule);
    } catch (const dap::BadArgument& e) {
      why = e.what();
    }
    r["verified"] = why.empty();
    if (!why.empty()) r["message"] = why;
    else rules.push_back(std::move(rule));
    out.push_back(r);
  }
  // Called with an empty list too: a request carries the full set for its source, and an empty one
  // is how a client clears it.
  debugger_->set_listing_breakpoints(listing, std::move(rules));
  return out;
}

void DapSession::on_source(const Request& r) {
  // The protocol has the reference in two places, inside source and directly in the arguments; the
  // inner one is preferred, and 0 counts as absent.
  int64_t reference = dap::whole(dap::object(r.args, "source"), "sourceReference", 0, 0, INT32_MAX);
  if (reference == 0) reference = dap::whole(r.args, "sourceReference", 0, 0, INT32_MAX);
  // Also catches a request with no reference in either place, and keeps the index below within the
  // listings.
  if (reference < 1 || static_cast<size_t>(reference) > listings_.size())
    return fail(r.message, "source: no listing has sourceReference " + std::to_string(reference) + " (they are 1 to " +
                               std::to_string(listings_.size()) + ")");
  respond(r.message, {{"content", listings_[reference - 1].text}, {"mimeType", "text/plain"}});
}

void DapSession::on_loaded_sources(const Request& r) {
  json sources = json::array();
  for (size_t i = 0; i < listings_.size(); ++i) sources.push_back(listing_source(i));
  respond(r.message, {{"sources", sources}});
}

}  // namespace qvsim
