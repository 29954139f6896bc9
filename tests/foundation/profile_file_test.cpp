// Profile files: reading a value, setting one, and the install step's merge of defaults.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kestro/platform/atomic_file.h"
#include "kestro/platform/profile_file.h"
#include "support/refused_inputs.h"
#include "support/test_support.h"

namespace kestro::platform {
namespace {

constexpr const char* kText =
    "; a comment\n"
    "[Fonts]\n"
    "  0 = DejaVu Sans,8  \n"
    "dpi=120\n"
    "empty=\n"
    "[kvf]\n"
    "universal_size=1234567890123\n";

TEST(ProfileFile, ReadsValuesOfASection) {
  struct Case {
    const char* section;
    const char* key;
    size_t maxChars;
    const char* expected;
  };
  const Case cases[] = {
      {"fonts", "0", 0, "DejaVu Sans,8"},  // names in any letter case, blanks trimmed
      {"FONTS", "DPI", 0, "120"},
      {"fonts", "empty", 0, ""},           // present but empty
      {"fonts", "1", 0, "missing"},        // not there
      {"kvf", "dpi", 0, "missing"},        // another section's key
      {"kvf", "universal_size", 9, "123456789"},  // cut to the reader's buffer
      {"nosuch", "0", 0, "missing"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetProfileValue(kText, c.section, c.key, "missing", c.maxChars), c.expected) << c.section << " " << c.key;
  }
}

TEST(ProfileFile, SetsAndMergesValuesKeepingTheRest) {
  EXPECT_EQ(SetProfileValue("[kvf]\nsize=64\n[other]\nx=1\n", "kvf", "size", "640"), "[kvf]\nsize=640\n[other]\nx=1\n");
  EXPECT_EQ(SetProfileValue("[kvf]\nsize=64\n\n[other]\n", "KVF", "new", "1"), "[kvf]\nsize=64\nnew=1\n\n[other]\n");
  EXPECT_EQ(SetProfileValue("", "fonts", "0", "A,8"), "[fonts]\n0=A,8\n");

  // Defaults add what is missing; what the user has stays, an empty value included.
  const std::string user = "[fonts]\ndpi=120\n0=\n[kvf]\nsize=64\n";
  const std::string defaults = "; install\n[fonts]\ndpi=96\n0=DejaVu Sans,7\n1=DejaVu Sans,9\n[version]\ndeveloper=0\n";
  EXPECT_EQ(MergeProfileDefaults(user, defaults),
            "[fonts]\ndpi=120\n0=\n1=DejaVu Sans,9\n[kvf]\nsize=64\n[version]\ndeveloper=0\n");
  EXPECT_EQ(MergeProfileDefaults(MergeProfileDefaults(user, defaults), defaults), MergeProfileDefaults(user, defaults));
}

// An entry taken out (its key in every section of that name, names matched without regard to case
// and blanks) leaves every other line; the merge of the defaults then puts its default back, which
// it does not for an entry that is there, empty or not.
TEST(ProfileFile, RemovesAnEntrySoThatTheDefaultsComeBack) {
  const std::string user = "[Fonts]\ndpi=120\n 0 = \n[kvf]\n0=keep\n[fonts]\n0=twice\n";
  bool removed = false;
  const std::string rest = RemoveProfileValue(user, "fonts", "0", &removed);
  EXPECT_TRUE(removed);
  EXPECT_EQ(rest, "[Fonts]\ndpi=120\n[kvf]\n0=keep\n[fonts]\n");
  EXPECT_EQ(RemoveProfileValue(rest, "fonts", "0", &removed), rest);
  EXPECT_FALSE(removed);
  const std::string defaults = "[fonts]\ndpi=96\n0=DejaVu Sans,7\n";
  EXPECT_EQ(MergeProfileDefaults(user, defaults), user);
  EXPECT_EQ(GetProfileValue(MergeProfileDefaults(rest, defaults), "fonts", "0", ""), "DejaVu Sans,7");
}

TEST(ProfileFile, InstallCreatesTheFolderAndFile) {
  test::TempDir dir;
  const std::string path = dir.File("config/kestro/kestro.ini");
  ASSERT_TRUE(InstallProfileDefaults(path, "[fonts]\ndpi=96\n"));
  const std::vector<uint8_t> bytes = test::ReadFileBytes(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "[fonts]\ndpi=96\n");
  EXPECT_EQ(GetProfileString(path, "fonts", "dpi", ""), "96");
  EXPECT_EQ(GetProfileString(dir.File("none.ini"), "fonts", "dpi", "fallback"), "fallback");
}

// A profile is outside input: a path that is no regular file, or a file past kMaxProfileFileBytes
// (whose first lines are a good profile), is refused unread. Readers get the fallback as for a
// missing file; the writers answer false and leave the path as it was, where a missing file is
// created.
TEST(ProfileFile, RefusesWhatIsNoProfileUnreadAndLeavesItAsItWas) {
  test::TempDir dir;
  const std::string text = "[s]\nk=v\n";
  test::RefusedInputs inputs(dir, "", std::vector<uint8_t>(text.begin(), text.end()), kMaxProfileFileBytes);
  ASSERT_TRUE(inputs.ok());
  for (const auto& input : inputs.Inputs()) {
    SCOPED_TRACE(input.what);
    std::string read = "before", error;
    EXPECT_FALSE(ReadProfileFile(input.path, &read, &error));
    EXPECT_EQ(read, "");
    EXPECT_NE(error.find(input.path), std::string::npos) << error;
    EXPECT_EQ(GetProfileString(input.path, "s", "k", "fallback"), "fallback");
    EXPECT_FALSE(WriteProfileString(input.path, "s", "k", "w"));
    EXPECT_FALSE(InstallProfileDefaults(input.path, "[s]\nk2=d\n"));
  }
  EXPECT_TRUE(inputs.Untouched());

  // At the bound a file still reads; a missing file is an empty profile that the writers create.
  const std::string atBound = dir.File("bound.ini");
  std::string full(kMaxProfileFileBytes, ' ');
  full.replace(0, text.size(), text);
  test::WriteFileBytes(atBound, std::vector<uint8_t>(full.begin(), full.end()));
  EXPECT_EQ(GetProfileString(atBound, "s", "k", "fallback"), "v");
  const std::string missing = dir.File("missing/kestro.ini");
  std::string read = "before";
  EXPECT_TRUE(ReadProfileFile(missing, &read));
  EXPECT_EQ(read, "");
  ASSERT_TRUE(WriteProfileString(missing, "s", "k", "w"));
  EXPECT_EQ(GetProfileString(missing, "s", "k", "fallback"), "w");
}

// Two programs writing entries of one profile at once (each 200 of its own) lose none.
TEST(ProfileFile, TwoWritersOfOneProfileAtOnceKeepEveryEntry) {
  test::TempDir dir;
  const std::string path = dir.File("kestro.ini");
  ASSERT_TRUE(test::InTwoProcesses(200, [&](int which, int n) {
    return WriteProfileString(path, "s", (which ? "B" : "A") + std::to_string(n), std::to_string(n));
  }));
  std::string text;
  ASSERT_TRUE(ReadProfileFile(path, &text));
  std::vector<std::string> lost;
  for (int n = 0; n < 200; ++n) {
    for (const std::string name : {"A", "B"}) {
      if (GetProfileValue(text, "s", name + std::to_string(n), "missing") != std::to_string(n)) {
        lost.push_back(name + std::to_string(n));
      }
    }
  }
  EXPECT_EQ(lost.size(), 0u) << "entries lost, the first: " << (lost.empty() ? "" : lost[0]);
}

// A profile is never written larger than its readers take (1 MiB): the second of two installs of
// 600,000-byte entries, and a value past the bound, are refused with the reason, and the file keeps
// its bytes.
TEST(ProfileFile, AProfileIsNeverWrittenLargerThanItsReadersTake) {
  test::TempDir dir;
  const std::string path = dir.File("kestro.ini");
  const std::string big(600000, 'v');
  std::string error;
  ASSERT_TRUE(InstallProfileDefaults(path, "[a]\nx=" + big + "\n", &error)) << error;
  const std::vector<uint8_t> first = test::ReadFileBytes(path);
  EXPECT_EQ(first.size(), 600007u);
  const std::string refused = "cannot write " + path + ": the profile would be larger than 1048576 bytes; nothing was changed";
  EXPECT_FALSE(InstallProfileDefaults(path, "[b]\ny=" + big + "\n", &error));
  EXPECT_EQ(error, refused);
  error.clear();
  EXPECT_FALSE(WriteProfileString(path, "a", "z", big, &error));
  EXPECT_EQ(error, refused);
  EXPECT_EQ(test::ReadFileBytes(path), first);

  // The same from the tool: the second install fails, saying why.
  const std::string tool = std::string(KESTRO_BINARY_DIR) + "/platform/kestro-settings";
  test::ScopedEnv config("XDG_CONFIG_HOME", dir.File("config"));
  for (const char* part : {"a", "b"}) {
    std::filesystem::create_directories(dir.File(part));
    const std::string text = std::string("[") + part + "]\nx=" + big + "\n";
    test::WriteFileBytes(dir.File(part) + "/kestro.ini", std::vector<uint8_t>(text.begin(), text.end()));
  }
  std::string out;
  EXPECT_EQ(test::RunProgram({"sh", "-c", "\"$0\" install-profile \"$1\" 2>&1", tool, dir.File("a/kestro.ini")}, "", &out), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(test::RunProgram({"sh", "-c", "\"$0\" install-profile \"$1\" 2>&1", tool, dir.File("b/kestro.ini")}, "", &out), 1);
  const std::string installed = dir.File("config") + "/kestro/kestro.ini";
  EXPECT_EQ(out, "kestro-settings: cannot write " + installed +
                     ": the profile would be larger than 1048576 bytes; nothing was changed\n");
  EXPECT_EQ(std::filesystem::file_size(installed), 600007u);
}

}  // namespace
}  // namespace kestro::platform
