// Screenshots of the LCD: where they go, how they are numbered and what their bytes are.

#include <gtest/gtest.h>

#include <filesystem>

#include "kestro/common/bmp_file.h"
#include "kestro/common/bytes.h"
#include "kestro/emushell/screenshot.h"
#include "support/refused_inputs.h"
#include "support/test_support.h"

namespace kestro::emushell {
namespace {

TEST(EmuScreenshot, NamesCountFrom0To99AndWrap) {
  ScreenshotNamer namer;
  std::vector<std::string> names;
  for (int i = 0; i < 101; ++i) names.push_back(namer.Next("/pics"));
  EXPECT_EQ(names[0], "/pics/kestro0.bmp");
  EXPECT_EQ(names[10], "/pics/kestro10.bmp");  // the eleventh
  EXPECT_EQ(names[99], "/pics/kestro99.bmp");
  EXPECT_EQ(names[100], "/pics/kestro0.bmp");  // the hundred-and-first overwrites number 0
}

TEST(EmuScreenshot, FolderUnderPicturesOrData) {
  test::TempDir home;
  test::ScopedEnv h("HOME", home.path());
  test::ScopedEnv config("XDG_CONFIG_HOME", home.File("config"));
  {
    test::ScopedEnv pictures("XDG_PICTURES_DIR", "/srv/pictures");
    EXPECT_EQ(ScreenshotFolder(), "/srv/pictures/KestroScreens");
  }
  test::ScopedEnv noPictures("XDG_PICTURES_DIR", "");
  test::ScopedEnv data("XDG_DATA_HOME", home.File("data"));
  // No user-dirs file: the data folder.
  EXPECT_EQ(ScreenshotFolder(), home.File("data") + "/kestro/KestroScreens");
  // A user-dirs file naming a pictures folder that exists.
  std::filesystem::create_directories(home.File("config"));
  std::filesystem::create_directories(home.File("Bilder"));
  const std::string line = "# comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  test::WriteFileBytes(home.File("config/user-dirs.dirs"), std::vector<uint8_t>(line.begin(), line.end()));
  EXPECT_EQ(ScreenshotFolder(), home.File("Bilder") + "/KestroScreens");
}

// A user-dirs file that is a FIFO without a writer (whose plain open waits for good) or a folder
// is not read: the data folder, at once.
TEST(EmuScreenshot, AUserDirsFileThatIsNoRegularFileIsNotWaitedOn) {
  test::TempDir home;
  test::ScopedEnv h("HOME", home.path());
  test::ScopedEnv config("XDG_CONFIG_HOME", home.File("config"));
  test::ScopedEnv noPictures("XDG_PICTURES_DIR", "");
  test::ScopedEnv data("XDG_DATA_HOME", home.File("data"));
  std::filesystem::create_directories(home.File("config"));
  const test::WriterlessFifo fifo(home.File("config/user-dirs.dirs"));
  ASSERT_TRUE(fifo.ok());
  std::string folder;
  EXPECT_TRUE(fifo.Returns([&] { folder = ScreenshotFolder(); })) << "the screenshot waited on the FIFO";
  EXPECT_EQ(folder, home.File("data") + "/kestro/KestroScreens");
}

TEST(EmuScreenshot, EightBitBitmapWithTheDevicePalette) {
  test::TempDir dir;
  firmware::EmuBitmap screen(240, 320, 0xFFFFFF);
  screen.Fill(firmware::EmuRect{0, 0, 9, 9}, 0x000000);      // index 0
  screen.Fill(firmware::EmuRect{10, 0, 19, 9}, 0xFF0000);    // index 5
  screen.Fill(firmware::EmuRect{0, 310, 239, 319}, 0x3366CC);  // index 157
  const std::string path = dir.File("shots/KestroScreens/kestro0.bmp");
  ASSERT_TRUE(WriteScreenshot(screen, path));
  const std::vector<uint8_t> file = test::ReadFileBytes(path);
  // 14 + 40 + 256 x 4 bytes of headers and colours, then 320 rows of 240 bytes, bottom row first.
  ASSERT_EQ(file.size(), 1078u + 320 * 240);
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 2), test::Hex("42 4d"));
  EXPECT_EQ(ReadLE32(&file[2]), 77878u);
  EXPECT_EQ(ReadLE32(&file[10]), 1078u);
  EXPECT_EQ(ReadLE32(&file[14]), 40u);
  EXPECT_EQ(ReadLE32(&file[18]), 240u);
  EXPECT_EQ(ReadLE32(&file[22]), 320u);
  EXPECT_EQ(ReadLE16(&file[28]), 8u);
  // Colour 5 is red (blue, green, red, 0), 215 white.
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 54 + 5 * 4, file.begin() + 54 + 6 * 4), test::Hex("00 00 ff 00"));
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 54 + 215 * 4, file.begin() + 54 + 216 * 4), test::Hex("ff ff ff 00"));
  const size_t bottomRow = 1078, topRow = 1078 + 319 * 240;
  EXPECT_EQ(file[bottomRow], 157);
  EXPECT_EQ(file[topRow], 0);
  EXPECT_EQ(file[topRow + 10], 5);
  EXPECT_EQ(file[topRow + 20], 215);
  // ImageMagick reads it as the same picture.
  if (test::HaveProgram("identify")) {
    std::string out;
    ASSERT_EQ(test::RunProgram({"identify", "-format", "%w %h %z %k", path}, "", &out), 0);
    EXPECT_EQ(out, "240 320 8 4");
  }
}

TEST(EmuScreenshot, FailedWriteLeavesNoFile) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("blocker"), {1});
  firmware::EmuBitmap screen(240, 320, 0xFFFFFF);
  std::string error;
  EXPECT_FALSE(WriteScreenshot(screen, dir.File("blocker/kestro0.bmp"), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// The screenshot's name is the program's own: a link there (to a file outside the folder, or to
// nothing) is replaced by the new file, never written through.
TEST(EmuScreenshot, ALinkUnderTheScreenshotsNameIsReplaced) {
  for (const char* to : {"../notes.txt", "../absent.bmp"}) {
    SCOPED_TRACE(to);
    test::TempDir dir;
    std::filesystem::create_directory(dir.File("shots"));
    test::WriteFileBytes(dir.File("notes.txt"), {'n'});
    const std::string path = dir.File("shots/kestro0.bmp");
    std::filesystem::create_symlink(to, path);
    firmware::EmuBitmap screen(240, 320, 0xFFFFFF);
    std::string error;
    ASSERT_TRUE(WriteScreenshot(screen, path, &error)) << error;
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    const std::vector<uint8_t> bytes = test::ReadFileBytes(path);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(test::ReadFileBytes(dir.File("notes.txt")), std::vector<uint8_t>{'n'});
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.File("absent.bmp"))));
  }
}

}  // namespace
}  // namespace kestro::emushell
