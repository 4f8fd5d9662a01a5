// The map generator refusing a body line that is not its code's one flat
// operator over its code's number of operands: status 1, the line named,
// no map left behind.
#include <sys/wait.h>

#include <cstdlib>

#include "module_fixture.h"

namespace qvtest {
namespace {

using Host = ModuleHost;

// The generator run on the real bodies with one line changed: it stops with
// status 1 and names the line.
TEST_F(Host, TheGeneratorRefusesABodyLineThatIsNotItsCodesDecision) {
  struct Case {
    const char* body;
    const char* from;
    const char* to;
    const char* says;
  };
  const Case cases[] = {
      {"oo2_r.cpp", "r->VALID_1 && r->VALID_2", "r->VALID_1 || r->VALID_2", "oo2_r.cpp:9: the AND element's body uses ||"},
      {"median_r.cpp", "r->VALID_INT && !r->TWO_USED && r->VALID_NO_DIFF", "r->VALID_INT && !r->TWO_USED",
       "median_r.cpp:95: the element's code takes 3 operands, its body has 2"},
      {"ai_r.cpp", "r->NO_SUBST || r->VALID_INT", "r->NO_SUBST || (r->VALID_INT)",
       "ai_r.cpp:39: the operand '(r->VALID_INT)' of the OR element is not a field or its negation"},
  };
  const std::string bodies[] = {"program/program.cpp", "blocks/ai_r.cpp", "blocks/oo2_r.cpp", "blocks/median_r.cpp",
                                "blocks/aired_r.cpp"};
  for (const Case& c : cases) {
    std::string args;
    for (const std::string& b : bodies) {
      std::string text = slurp(std::string(QV_SOURCE_DIR) + "/" + b);
      if (b.ends_with(c.body)) {
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, std::string(c.from).size(), c.to);
      }
      args += " \"" + file(b.substr(b.find('/') + 1), text) + "\"";
    }
    const std::string err = (dir_ / "err.txt").string();
    const std::string command = "\"" + std::string(QV_MAPGEN_PATH) + "\" \"" + (dir_ / "x.vars").string() + "\"" + args +
                                " 2> \"" + err + "\"";
    const int status = std::system(command.c_str());
    ASSERT_NE(status, -1);
    EXPECT_EQ(WEXITSTATUS(status), 1) << command;
    EXPECT_NE(slurp(err).find(c.says), std::string::npos) << slurp(err);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "x.vars"));
  }
}

}  // namespace
}  // namespace qvtest
