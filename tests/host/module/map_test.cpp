// The variable map as qvsim reads it: what it says of the program's names,
// and damaged or foreign maps refused at their line.
#include <filesystem>
#include <fstream>

#include "module_fixture.h"

namespace qvtest {
namespace {

// The map alone: no scenario runs here.
using Host = ModuleHost;

struct RoleCase {
  const char* name;
  qvsim::Role role;
  const char* feeds;  // part of it
};

TEST_F(Host, TheMapSaysWhoWritesEveryNameAndFromWhat) {
  const RoleCase cases[] = {
      {"RAW_0C", qvsim::Role::Host, ""},
      {"ALL_SOURCE_OK", qvsim::Role::Host, ""},
      {"MAX_1B8", qvsim::Role::Internal, "RAW_0C, RAW_08 -> MAX UINT"},
      {"AI_03.RAW", qvsim::Role::Input, "RAW_0C, RAW_08 -> MAX UINT -> UINT_TO_INT -> AI_03.RAW"},
      {"AI_03.CH_ERR", qvsim::Role::Input, "ERR_0B, ERR_0A -> AND BOOL -> AI_03.CH_ERR"},
      {"RED_1.RAW_2", qvsim::Role::Input, "RAW_18 -> UINT_TO_INT -> RED_1.RAW_2"},
      {"MED_2.VALUE_2", qvsim::Role::Input, "AI_11.VALUE -> MED_2.VALUE_2"},
      {"OO2_2.DIFF_TIME", qvsim::Role::Parameter, "constant T#8s"},
      {"AI_07.ENO", qvsim::Role::Parameter, "constant TRUE"},
      {"AI_01.VALUE", qvsim::Role::Result, "copy of AI_01.VALUE_SEL"},
      {"RED_2.HIGH_OK", qvsim::Role::Result, "NOT RED_2.OVER_ANY"},
      {"AI_01.ORDER_OK", qvsim::Role::Internal, ""},
      {"MED_1.TON_WARN_13.Q", qvsim::Role::Timer, ""},
  };
  for (const RoleCase& c : cases) {
    const qvsim::Variable& v = var(c.name);
    EXPECT_EQ(v.role, c.role) << c.name;
    EXPECT_NE(v.feeds.find(c.feeds), std::string::npos) << c.name << ": " << v.feeds;
  }
  // Initial values come from the module's own initialisation.
  EXPECT_EQ(var("ALL_SOURCE_OK").initial, 1u);
  EXPECT_EQ(var("OO2_1.DIFF_WARN").initial, 0x41C80000u);  // 25.0 until the first cycle writes 0.5
  EXPECT_EQ(var("AI_05.RAW_MAX").initial, 3909u);
  // 646 elements a cycle: the program's 26 operations and the blocks' own.
  EXPECT_EQ(map().elements().size(), 26u + 12 * 28 + 2 * 17 + 2 * 71 + 2 * 45);
  EXPECT_EQ(map().elements().front().name, "RAW_I_1B0");
}

// Every lookup of the module's own map finds the row it was read from.
TEST_F(Host, EveryNameOffsetAndElementLooksUpItsOwnRow) {
  for (const qvsim::Variable& v : map().variables()) {
    EXPECT_EQ(map().find(v.name), &v);
    ASSERT_NE(map().at(v.offset), nullptr) << v.name;
    EXPECT_EQ(map().at(v.offset)->offset, v.offset) << v.name;
  }
  for (const qvsim::ElementInfo& e : map().elements()) EXPECT_EQ(map().element_at(e.offset)->offset, e.offset);
  EXPECT_EQ(map().at(map().data_size()), nullptr);
  EXPECT_EQ(map().at(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(map().element_at(map().data_size()), nullptr);
}

// A small map with Windows line ends, comments, nested rows, a name that only
// starts like a block's, and no line end after its last line.
TEST_F(Host, ASmallMapIsReadFieldByField) {
  const std::string text =
      "# a comment\r\nqvmap\t3\t64\r\n"
      "block\t0x010\t16\tAiR\tAI_01\t7\tRAW_02,RAW_06\r\n"
      "var\t0x010\t2\tINT\tAI_01.RAW\tinput\t0x7\traw counts\tRAW_02 -> AI_01.RAW\r\n"
      "var\t0x014\t4\tREAL\tAI_01.VALUE\tresult\t0x41C80000\tpercent\t-\r\n"
      "var\t0x014\t1\tBOOL\tAI_01.VALUE.B\tinternal\t0x0\t-\t-\n"
      "var\t0x030\t1\tBOOL\tAI_010\thost\t0x1\t-\t-\n"
      "element\t12\t0x014\tAI_01.VALUE\n"
      "copy\tAiR\tVALUE\tVALUE_SEL\tnegated\n"
      "status\tAiR\t0x08\t1\twire break\n"
      "code\t12\tLIMIT";
  std::string error;
  const auto m = qvsim::VariableMap::parse(text, "small.vars", error);
  ASSERT_TRUE(m) << error;
  ASSERT_EQ(m->variables().size(), 4u);
  const qvsim::Variable& raw = *m->find("AI_01.RAW");
  EXPECT_EQ(raw.offset, 0x10u);
  EXPECT_EQ(raw.type, qvsim::VarType::Int);
  EXPECT_EQ(raw.initial, 7u);
  EXPECT_EQ(raw.meaning, "raw counts");
  EXPECT_EQ(raw.feeds, "RAW_02 -> AI_01.RAW");
  EXPECT_EQ(m->local_name(raw), "RAW");
  EXPECT_EQ(m->find("AI_01.VALUE")->feeds, "");                    // "-" is none
  EXPECT_EQ(m->at(0x14)->name, "AI_01.VALUE.B");                    // the later row is the inner one
  EXPECT_EQ(m->block_of(*m->find("AI_010")), nullptr);              // only starts like AI_01
  EXPECT_EQ(m->blocks().at(0).hosts, (std::vector<std::string>{"RAW_02", "RAW_06"}));
  EXPECT_EQ(m->element_at(0x14)->name, "AI_01.VALUE");
  EXPECT_EQ(m->element_at(0x10), nullptr);
  EXPECT_TRUE(m->copy_of(*m->find("AI_01.VALUE"))->negated);
  EXPECT_EQ(m->status_bits("AiR")->at(0).meaning, "wire break");
  EXPECT_EQ(m->code_name(12), "LIMIT");
}

TEST_F(Host, DamagedAndForeignMapsAreRefusedAtTheirLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "not a variable map (it is empty)"},
      {"qvmap\t2\t2944\n", ":1: variable map format 2; this qvsim reads format 3"},
      {"var\t0x000\t1\tBOOL\tX\thost\t0x0\t-\t-\n", ":1: not a variable map"},
      {"qvmap\t3\t2944\nvar\t0xZZ\t1\tBOOL\tX\thost\t0x0\t-\t-\n", ":2: unreadable var line"},
      {"qvmap\t3\t2944\nvar\t0x000\t99999999999\tBOOL\tX\thost\t0x0\t-\t-\n", ":2: unreadable var line"},
      // Numbers: digits only and all of them, none past what the field holds.
      {"qvmap\t3\t2944\nvar\t0x100000000\t1\tBOOL\tX\thost\t0x0\t-\t-\n", ":2: unreadable var line"},
      {"qvmap\t3\t2944\nvar\t0x000\t1\tBOOL\tX\thost\t0x10000000000000000\t-\t-\n", ":2: unreadable var line"},
      {"qvmap\t3\t2944\nvar\t0x\t1\tBOOL\tX\thost\t0x0\t-\t-\n", ":2: unreadable var line"},
      {"qvmap\t3\t2944\nvar\t0x0x1\t1\tBOOL\tX\thost\t0x0\t-\t-\n", ":2: unreadable var line"},
      {"qvmap\t3\t2944\nvar\t000\t1\tBOOL\tX\thost\t0x0\t-\t-\n", ":2: unreadable var line"},
      {"qvmap\t3\t2944\nvar\t0x000\t+1\tBOOL\tX\thost\t0x0\t-\t-\n", ":2: unreadable var line"},
      {"qvmap\t3\t2944\nvar\t0x000\t1 \tBOOL\tX\thost\t0x0\t-\t-\n", ":2: unreadable var line"},
      {"qvmap\t3\t2944\nvar\t0x000\tA\tBOOL\tX\thost\t0x0\t-\t-\n", ":2: unreadable var line"},
      {"qvmap\t-3\t2944\n", ":1: variable map format -3; this qvsim reads format 3"},
      {"qvmap\t3\t4294967296\n", ":1: unreadable instance data size '4294967296'"},
      {"qvmap\t3\t2944\nvar\t0x000\t12\tTIME\tX\thost\t0x0\t-\t-\n", ":2: X is declared 12 bytes long, but a TIME has 8"},
      {"qvmap\t3\t2944\nvar\t0xB7C\t8\tTIME\tX\thost\t0x0\t-\t-\n", ":2: X runs past the end of the instance data"},
      {"qvmap\t3\t2944\nvar\t0x000\t1\tBOOL\tX\thost\t0x0\t-\t-\nvar\t0x001\t1\tBOOL\tX\thost\t0x0\t-\t-\n",
       ":3: the name X is declared twice"},
      {"qvmap\t3\t2944\nvar\t0x000\t1\tBOOL\tX\tnobody\t0x0\t-\t-\n", ":2: unreadable var line"},
      {"qvmap\t3\t2944\nthing\t1\n", ":2: unknown line kind 'thing'"},
      {"qvmap\t3\t2944\nvar\t0x000\t1\tBOOL\tX\thost\t0x0\t-\n", ":2: a var line has 9 fields, this one 8"},
      {"qvmap\t3\t2944\nelement\t12\t0xB80\tX\n", ":2: unreadable element line"},
      {"qvmap\t3\t2944\r\n# fine\r\nvar\t0x000\t1\tBOOL\tX\thost\t0x0\t-\t-\t\r\n", ":3: a var line has 9 fields, this one 10"},
  };
  for (const auto& [text, says] : cases) {
    const std::string path = file("damaged.vars", text);
    std::string error;
    EXPECT_FALSE(qvsim::VariableMap::load(path, error)) << text;
    EXPECT_NE(error.find(says), std::string::npos) << error;
  }
  // A NUL byte anywhere, said at its line.
  {
    const char text[] = "qvmap\t3\t2944\n# fine\nvar\t0x000\t1\tBO\0L\tX\n";
    const std::string path = file("zero_byte.vars", std::string(text, sizeof text - 1));
    std::string error;
    EXPECT_FALSE(qvsim::VariableMap::load(path, error));
    EXPECT_NE(error.find(":3: the line holds a NUL byte"), std::string::npos) << error;
  }
  // A folder (an empty stream on some systems, none on others) and a file
  // that is not there: refused, with their names.
  const std::string folder = std::filesystem::path(file("in_a_folder.vars", "")).parent_path().string();
  for (const std::string& path : {folder, folder + "/missing.vars"}) {
    std::string error;
    EXPECT_FALSE(qvsim::VariableMap::load(path, error)) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
}

TEST_F(Host, ALongUnknownNameGetsNoSuggestionAndACutEcho) {
  const std::string name(100000, 'R');
  EXPECT_TRUE(map().similar(name).empty());
  const std::string message = qvsim::unknown_name(map(), name);
  EXPECT_LT(message.size(), 100u);
  EXPECT_EQ(qvsim::unknown_name(map(), "raw_06"), "unknown name 'raw_06' (did you mean RAW_06?)");
}

}  // namespace
}  // namespace qvtest
