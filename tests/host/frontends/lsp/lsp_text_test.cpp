// The language server's columns, words, URIs and the places of the
// reader's messages: UTF-16 columns on non-ASCII text, comments, CR LF,
// percent-encoded and drive-letter URIs, and messages whose file has colons.
#include <gtest/gtest.h>

#include "lsp_diagnostics.h"
#include "lsp_text.h"
#include "lsp_uri.h"

namespace qvtest {
namespace {

using qvsim::lsp::Text;

TEST(LspText, ColumnsCountUtf16UnitsAndBytesComeBack) {
  // "ü" is 2 bytes and 1 unit, "🙂" 4 bytes and 2 units, a stray byte 1 and 1.
  const Text t("echo ü🙂x\xFFy\r\nrun 1s");
  ASSERT_EQ(t.line_count(), 2u);
  EXPECT_EQ(t.line(0), "echo ü🙂x\xFFy");
  EXPECT_EQ(t.line(1), "run 1s");
  // The steps between the rows show the widths: columns 6 to 8 are the emoji, bytes 7 to 11, and
  // columns 9 to 10 the stray byte. Each pair is checked both ways.
  const struct { size_t column, byte; } cases[] = {{5, 5}, {6, 7}, {8, 11}, {9, 12}, {10, 13}, {11, 14}};
  for (const auto& c : cases) {
    EXPECT_EQ(t.byte_at(0, c.column), c.byte) << c.column;
    EXPECT_EQ(t.column_at(0, c.byte), c.column) << c.byte;
  }
  EXPECT_EQ(t.byte_at(0, 7), 7u) << "inside a surrogate pair: before the character";
  EXPECT_EQ(t.byte_at(0, 999), t.line(0).size()) << "past the end is the end";
  EXPECT_EQ(t.byte_at(7, 3), 0u) << "no such line holds nothing";
}

TEST(LspText, WordsStopAtACommentThatStartsAWord) {
  size_t comment = 0;
  // A # starts a comment only where a word could start, so the one in a#b stays in its word, while
  // the one at byte 20 follows a space.
  const auto w = qvsim::lsp::words_of("  set RAW_06=1 a#b  # note", &comment);
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[1].text, "RAW_06=1");
  EXPECT_EQ(w[1].begin, 6u);
  EXPECT_EQ(w[2].text, "a#b");
  EXPECT_EQ(comment, 20u);
  // The variable still holds 20 from the call above, so npos shows that it is written even when
  // the line has no comment.
  qvsim::lsp::words_of("run 1s", &comment);
  EXPECT_EQ(comment, std::string_view::npos);
}

TEST(LspUri, FileUrisBecomePathsAndBack) {
  using qvsim::lsp::path_of_uri;
  EXPECT_EQ(path_of_uri("file:///home/a%20b/x%C3%BC.qvs"), "/home/a b/xü.qvs");
  EXPECT_EQ(path_of_uri("file://localhost/tmp/./parts/../x.qvs"), "/tmp/x.qvs");
  EXPECT_EQ(path_of_uri("file:///c%3A/work/x.qvs"), "c:/work/x.qvs");
  // One reason each: another scheme, another host, an escape cut short, a zero byte, no path.
  for (const char* bad : {"untitled:Untitled-1", "file://server/share/x.qvs", "file:///a%2", "file:///a%00b", "file:"})
    EXPECT_FALSE(path_of_uri(bad)) << bad;
  // The # and the % must be escaped on the way out, or the "%.q" in the first path would be read
  // back as a broken escape.
  for (const char* path : {"/home/a b/x#1%.qvs", "/tmp/Prüfung.qvs", "c:/work/x.qvs"})
    EXPECT_EQ(path_of_uri(qvsim::lsp::uri_of_path(path)), path) << path;
  EXPECT_EQ(qvsim::lsp::uri_of_path("c:/work/x.qvs"), "file:///c%3A/work/x.qvs");
  // Keys made from the text itself, the same on every platform.
  const struct { const char* path, *normal; } keys[] = {
      {"c:\\a\\..\\parts/./b.qvs", "c:/parts/b.qvs"}, {"/a/../../b.qvs", "/b.qvs"}, {"/a/b\\c.qvs", "/a/b\\c.qvs"},
      {"/tmp/Prüfung/../x.qvs", "/tmp/x.qvs"}, {"c:/..", "c:/"}};
  // A backslash separates folders in the path with a drive letter; in "/a/b\c.qvs" it is part of a
  // name. A ".." at the root is dropped, so "/a/../../b.qvs" becomes "/b.qvs".
  for (const auto& k : keys) EXPECT_EQ(qvsim::lsp::normal_path(k.path), k.normal) << k.path;
}

TEST(LspDiagnostics, PlacesOfTheReadersMessages) {
  const struct { const char* error, *file; size_t line; const char* rest; } cases[] = {
      {"/a/x.qvs:12: unknown name 'A:1'", "/a/x.qvs", 12, "unknown name 'A:1'"},
      {"C:\\a\\x.qvs:3: write: end", "C:\\a\\x.qvs", 3, "write: end"},
      {"/a/p.qvs: cannot read the file, included from /a/x.qvs:4", "/a/p.qvs", 0,
       "cannot read the file, included from /a/x.qvs:4"},
      {"/a/b:c.qvs:7: x", "/a/b:c.qvs", 7, "x"},
  };
  for (const auto& c : cases) {
    const auto p = qvsim::lsp::place_of(c.error);
    EXPECT_EQ(p.file, c.file) << c.error;
    EXPECT_EQ(p.line, c.line) << c.error;
    EXPECT_EQ(p.rest, c.rest) << c.error;
  }
}

TEST(LspDiagnostics, AMistakeIsRangedOnTheWordItIsAbout) {
  using qvsim::lsp::range_of;
  const struct { const char* line, *message, *word; } cases[] = {
      {"set RAW_6 = 1", "unknown name 'RAW_6' (did you mean RAW_06?)", "RAW_6"},
      {"sett RAW_06 = 1", "unknown command 'sett' (set, ...)", "sett"},
      {"set OO2_1.VALUE = 1.0", "OO2_1.VALUE is a block output ...", "OO2_1.VALUE"},
      {"wait A == 1 and B == 2 between 1s and 150ms", "and 150ms is not a whole number of cycles ...", "150ms"},
      {"run 50ms  # a comment", "run 50ms is not a whole number of cycles ...", "50ms"},
      {"set A = 1 2", "write: set NAME = VALUE", "set A = 1 2"},
  };
  for (const auto& c : cases) {
    // The pair is a half-open range of bytes: for "run 50ms  # a comment" it is 4 and 8. A message
    // that singles out no word, as "write: set NAME = VALUE", gives the whole line.
    const auto [begin, end] = range_of(c.line, c.message);
    EXPECT_EQ(std::string(c.line).substr(begin, end - begin), c.word) << c.line;
  }
}

}  // namespace
}  // namespace qvtest
