// The adapter's own JSON writer against the JSON library: every string and
// number read back the same, and the text byte for byte what the library
// prints (a client, or a test that compares messages, sees no change).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dap_json_writer.h"

namespace qvtest {
namespace {

using json = nlohmann::json;

std::string library_text(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

TEST(DapJsonWriter, WritesStringsAsTheLibraryReadsAndPrintsThem) {
  std::string all_controls;
  for (int c = 0; c < 0x20; ++c) all_controls += static_cast<char>(c);
  // The explicit length 12 keeps the embedded NUL: 4 characters, the NUL, then 7 more. Without it
  // the string would end after "nul ".
  const std::vector<std::string> strings = {
      "", "plain", "a \"quoted\" word", "back\\slash\\", "\\\"", "/ stays", "tab\there", "new\nline\r\n",
      "\b\f", all_controls, std::string("nul \0 inside", 12), "\x7f del", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
      "\xef\xbf\xbf", "\xf4\x8f\xbf\xbf", "OO2_1.TON_WARN.ET"};
  for (const std::string& s : strings) {
    std::string out;
    qvsim::JsonWriter(out).value(s);
    EXPECT_EQ(json::parse(out), json(s)) << out;
    EXPECT_EQ(out, library_text(json(s))) << out;
  }
}

TEST(DapJsonWriter, WritesBadUtf8AsTheLibraryDoes) {
  // Cut short, a stray continuation, overlong, a surrogate, past U+10FFFF, a byte never used.
  const std::vector<std::string> strings = {"end \xc3", "\x80 alone", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80",
                                            "\xf4\x90\x80\x80", "\xff", "ok \xe2\x82 cut \xc3\xa9"};
  for (const std::string& s : strings) {
    std::string out;
    qvsim::JsonWriter(out).value(s);
    EXPECT_EQ(out, library_text(json(s))) << out;
    // A replaced byte cannot read back as the input, so beyond the equal text this asks only that
    // the output is well-formed JSON.
    EXPECT_TRUE(json::accept(out)) << out;
  }
}

TEST(DapJsonWriter, WritesNumbersExactlyAtTheirLimits) {
  const std::vector<int64_t> signed_numbers = {0, -1, 1, 9, 10, INT32_MAX, INT32_MIN, std::numeric_limits<int64_t>::max(),
                                               std::numeric_limits<int64_t>::min()};
  for (const int64_t n : signed_numbers) {
    std::string out;
    qvsim::JsonWriter(out).value(n);
    EXPECT_EQ(json::parse(out).get<int64_t>(), n) << out;
    EXPECT_EQ(out, library_text(json(n)));
  }
  // The largest uint64_t, 18446744073709551615, does not fit int64_t, so unsigned values get their
  // own loop and are read back as uint64_t.
  for (const uint64_t n : {uint64_t{0}, uint64_t{UINT32_MAX}, std::numeric_limits<uint64_t>::max()}) {
    std::string out;
    qvsim::JsonWriter(out).value(n);
    EXPECT_EQ(json::parse(out).get<uint64_t>(), n) << out;
  }
}

TEST(DapJsonWriter, NestsObjectsAndArraysWithTheirCommas) {
  std::string out;
  qvsim::JsonWriter w(out);
  // A comma is due after a finished value or container, but not after a key or an opening bracket:
  // this starts {"a":[],"b":[1,{}.
  w.begin_object().key("a").begin_array().end_array().key("b").begin_array().value(1).begin_object().end_object();
  w.null().value(true).value(false).end_array().key("c").value(json{{"x", {1, "y"}}}).key("d").begin_object();
  w.key("e").value("f").end_object().end_object();
  const json expected = {{"a", json::array()}, {"b", {1, json::object(), nullptr, true, false}}, {"c", {{"x", {1, "y"}}}},
                         {"d", {{"e", "f"}}}};
  EXPECT_EQ(json::parse(out), expected) << out;
  // The library's objects keep their keys sorted, so the text matches only because the calls above
  // write a, b, c, d in that order; the parsed comparison would accept any order.
  EXPECT_EQ(out, library_text(expected));
}

}  // namespace
}  // namespace qvtest
