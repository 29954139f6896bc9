// The names the editor completes after a save dialog (".kvf", ".exe", ".txt", ".bmp") and when the
// completed name needs the replace question: Save As and Export, Make .EXE, Export Grids and the
// bitmap export all decide it here.
#include <gtest/gtest.h>

#include <filesystem>

#include "kestro/app/replace_file.h"
#include "support/test_support.h"

namespace kestro {
namespace {

TEST(CompletedSaveName, AskedOnlyWhenTheAddedExtensionNamesAnExistingFile) {
  test::TempDir dir;
  struct Row {
    std::string typed, extension;
    std::vector<std::string> files, folders;  // present before the save
    std::string completed;
    bool asked;
  };
  const std::vector<Row> rows = {
      // The dialog saw "conf" and asked nothing; conf.kvf is the user's file.
      {"conf", "kvf", {"conf.kvf"}, {}, "conf.kvf", true},
      {"prog", "exe", {"prog.exe"}, {}, "prog.exe", true},
      {"grids", "txt", {"grids.txt"}, {}, "grids.txt", true},
      {"pic", "bmp", {"pic.bmp"}, {}, "pic.bmp", true},
      // Nothing there yet.
      {"conf", "kvf", {}, {}, "conf.kvf", false},
      // The name as typed exists (the dialog asked about it), the completed one does not.
      {"conf", "kvf", {"conf"}, {}, "conf.kvf", false},
      // A name with an extension is kept: the dialog's own question covered it.
      {"conf.kvf", "kvf", {"conf.kvf"}, {}, "conf.kvf", false},
      {"conf.old", "kvf", {"conf.old", "conf.old.kvf"}, {}, "conf.old", false},
      // A dot in a folder's name is no extension of the file.
      {"my.dir/conf", "kvf", {"my.dir/conf.kvf"}, {"my.dir"}, "my.dir/conf.kvf", true},
      // A folder of the completed name is not replaced (writing there fails by itself).
      {"pic", "bmp", {}, {"pic.bmp"}, "pic.bmp", false},
      // No default extension: nothing is added, nothing asked.
      {"conf", "", {"conf"}, {}, "conf", false},
  };
  for (const Row& row : rows) {
    std::filesystem::remove_all(dir.File("s"));
    std::filesystem::create_directory(dir.File("s"));
    for (const std::string& folder : row.folders) std::filesystem::create_directories(dir.File("s/" + folder));
    for (const std::string& file : row.files) test::WriteFileBytes(dir.File("s/" + file), {1});
    const std::string chosen = dir.File("s/" + row.typed);
    const std::string completed = app::WithDefaultExtension(chosen, row.extension);
    EXPECT_EQ(completed, dir.File("s/" + row.completed)) << row.typed << " + " << row.extension;
    EXPECT_EQ(app::CompletedNameReplacesFile(chosen, completed), row.asked) << row.typed << " + " << row.extension;
  }
}

}  // namespace
}  // namespace kestro
