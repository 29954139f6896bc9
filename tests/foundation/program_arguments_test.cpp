// The file names a program takes from its command line: every argument as the bytes it was given,
// whatever the locale, without only the options the toolkit takes for itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestro/common/program_arguments.h"

namespace kestro {
namespace {

using Args = std::vector<std::string>;

TEST(ProgramArguments, KeepEveryNameAsItsBytesAndLeaveOutOnlyTheToolkitsOptions) {
  struct Row {
    Args argv;
    Args want;
  } rows[] = {
      {{"KestroEdit"}, {}},
      // A Latin-1 name (not UTF-8), a UTF-8 name with a space, an empty argument: as given.
      {{"KestroEdit", "x_\xe9t\xe9.kvf"}, {"x_\xe9t\xe9.kvf"}},
      {{"KestroEdit", "-d", "x_\xe9t\xe9.kvf"}, {"-d", "x_\xe9t\xe9.kvf"}},
      {{"KestroEmulator", "my r\xc3\xa9mote.kvf", "2"}, {"my r\xc3\xa9mote.kvf", "2"}},
      {{"KestroEmulator", "", "a.kvf"}, {"", "a.kvf"}},
      // The toolkit's options, in both forms, and the one without a value.
      {{"KestroEdit", "--display", ":3", "a.kvf"}, {"a.kvf"}},
      {{"KestroEdit", "--display=:3", "--class=K", "a.kvf", "--name", "n"}, {"a.kvf"}},
      {{"KestroEdit", "--g-fatal-warnings", "--gtk-module", "m", "a.kvf"}, {"a.kvf"}},
      // Only those exact options: names that begin like them stay.
      {{"KestroEdit", "--displayed.kvf", "--names"}, {"--displayed.kvf", "--names"}},
      // An option whose value is missing at the end takes nothing else with it.
      {{"KestroEdit", "a.kvf", "--display"}, {"a.kvf"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.argv.size() > 1 ? r.argv[1] : "no arguments");
    EXPECT_EQ(ProgramFileArguments(r.argv), r.want);
    std::vector<char*> raw;
    for (const std::string& a : r.argv) raw.push_back(const_cast<char*>(a.c_str()));
    raw.push_back(nullptr);
    EXPECT_EQ(ProgramFileArguments(static_cast<int>(r.argv.size()), raw.data()), r.want);
  }
}

}  // namespace
}  // namespace kestro
