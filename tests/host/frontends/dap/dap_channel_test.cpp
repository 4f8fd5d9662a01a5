// The debug adapter's framing as a careless or hostile client sends it: a
// header name in another case, a trailing space, a block without a usable
// length, a body that lies about its length, one nested too deep or too
// big. Each bad block is reported once, and the well-formed message after
// it is read, in whatever pieces the bytes arrive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dap_channel.h"

namespace qvtest {
namespace {

std::string frame(const std::string& body, const std::string& header = "Content-Length: ") {
  return header + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string request(int seq) { return frame(R"({"seq":)" + std::to_string(seq) + R"(,"type":"request","command":"threads"})"); }

// What a channel reads from the input: "#seq" for a message, its error otherwise.
std::vector<std::string> read_all(const std::string& input, size_t chunk) {
  qvsim::MemoryTransport transport(input, chunk);
  qvsim::DapChannel channel(transport);
  std::vector<std::string> out;
  while (auto m = channel.read()) out.push_back(m->body ? "#" + (*m->body)["seq"].dump() : m->error);
  return out;
}

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

struct FramingCase {
  const char* what;
  std::string input;
  std::vector<std::string> read;  // an error is matched by its start
};

TEST(DapChannel, ReadsHeadersInAnyCaseAndResynchronisesAfterABadBlock) {
  const std::string body = R"({"seq":1,"type":"request","command":"threads"})";
  const FramingCase cases[] = {
      {"name in lower case", frame(body, "content-length: ") + request(2), {"#1", "#2"}},
      {"name in upper case, no space", frame(body, "CONTENT-LENGTH:") + request(2), {"#1", "#2"}},
      {"trailing space and tab", "Content-Length: " + std::to_string(body.size()) + " \t\r\n\r\n" + body + request(2),
       {"#1", "#2"}},
      {"other headers first", "Content-Type: application/json\r\n" + frame(body) + request(2), {"#1", "#2"}},
      {"no Content-Length", "X-Nothing: 1\r\n\r\n" + request(2) + request(3), {"a message without Content-Length", "#2", "#3"}},
      {"misspelt name, with a body", frame("hello", "Content-Lenght: ") + request(2) + request(3),
       {"a message without Content-Length", "#2", "#3"}},
      {"a longer name that ends alike", frame(body, "X-Content-Length: ") + request(2),
       {"a message without Content-Length", "#2"}},
      {"length not a number", "Content-Length: 12x\r\n\r\n{\"seq\":99}" + request(2), {"Content-Length '12x' is not a number", "#2"}},
      {"bare line feeds", "Content-Length: 5\n\nhello" + request(2), {"Content-Length '5\n\nhello", "#2"}},
      {"two lengths that differ", "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}" + request(2),
       {"two Content-Length headers that differ", "#2"}},
      {"a length past the body", "Content-Length: 60\r\n\r\n{}" + request(2) + request(3),
       {"a message that is not JSON", "a message without Content-Length", "#3"}},
      {"a header block over 8 KiB", std::string(9000, 'x') + "\r\n\r\n" + request(2), {"a message header longer than 8 KiB", "#2"}},
      {"not JSON", frame("{oops}") + request(2), {"a message that is not JSON", "#2"}},
      {"not an object", frame("[1]") + request(2), {"a message that is not a JSON object", "#2"}},
      {"nested 10^5 deep", frame(R"({"seq":1,"arguments":)" + nested(100000) + "}") + request(2),
       {"a message nested deeper than 64 levels", "#2"}},
      {"nested 65 deep", frame(nested(65)) + request(2), {"a message nested deeper than 64 levels", "#2"}},
      {"nested 64 deep, brackets in a string", frame(R"({"seq":1,"a":)" + nested(63) + R"(,"b":"[[[[{{{{\"[[[["})") + request(2),
       {"#1", "#2"}},
      {"over 16 MiB, skipped unread", "Content-Length: 16777217\r\n\r\n" + std::string(16777217, '{') + request(2),
       {"a message of 16777217 bytes (at most 16777216 are read)", "#2"}},
      {"the input ends inside a message", request(2) + "Content-Length: 50\r\n\r\n{\"seq\"", {"#2"}},
  };
  for (const FramingCase& c : cases) {
    for (const size_t chunk : {size_t{1}, size_t{7}, size_t{65536}}) {
      if (chunk == 1 && c.input.size() > 100000) continue;  // the same path, only slower
      const auto got = read_all(c.input, chunk);
      ASSERT_EQ(got.size(), c.read.size()) << c.what << ", pieces of " << chunk << ": " << ::testing::PrintToString(got);
      for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].substr(0, c.read[i].size()), c.read[i]) << c.what << ", pieces of " << chunk << ", message " << i;
    }
  }
}

// Bytes that come when the test says so.
class Trickle : public qvsim::DapTransport {
 public:
  std::string pending;
  bool closed = false;
  size_t read(char* buffer, size_t size) override {
    const size_t n = std::min(size, pending.size());
    pending.copy(buffer, n);
    pending.erase(0, n);
    return n;
  }
  bool ready() override { return !pending.empty() || closed; }
  void write(const char*, size_t) override {}
};

TEST(DapChannel, AMessageThatHasNotAllComeDoesNotHoldTheRunUp) {
  Trickle in;
  qvsim::DapChannel channel(in);
  const std::string whole = request(4);
  in.pending = whole.substr(0, 30);
  EXPECT_FALSE(channel.read_ready());
  EXPECT_FALSE(channel.ended());
  in.pending = whole.substr(30) + "X-Nothing: 1\r\n\r\n";
  auto m = channel.read_ready();
  ASSERT_TRUE(m && m->body);
  EXPECT_EQ((*m->body)["seq"], 4);
  m = channel.read_ready();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->error, "a message without Content-Length");
  in.pending = "content-len";  // resynchronising: the start of a name is kept
  EXPECT_FALSE(channel.read_ready());
  in.pending = "gth: 2\r\n\r\n{}";
  m = channel.read_ready();
  ASSERT_TRUE(m && m->body) << (m ? m->error : "nothing");
  in.closed = true;
  EXPECT_FALSE(channel.read_ready());
  EXPECT_TRUE(channel.ended());
}

}  // namespace
}  // namespace qvtest
