// The grey build's shell services: fonts, memory size and settings block from "kestro.ini" and
// "kestro.css", and built-in images drawn through the grey levels.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>

#include <memory>
#include <string>
#include <vector>

#include "kestro/firmware/build_traits.h"
#include "kestro/firmware/emu_bitmap.h"
#include "kestro/firmware/emu_services.h"
#include "kestro/firmware/grey_settings.h"
#include "kestro/platform/atomic_file.h"
#include "kestro/platform/profile_file.h"
#include "support/refused_inputs.h"
#include "support/test_support.h"

namespace kestro::firmware {
namespace {

static_assert(BuildTraits::kGrey, "these tests run the grey build");

class QuietPlatform : public IHostPlatform {
 public:
  uint32_t LocalSecondsOfDay() override { return 0; }
  int LocalWeekday() override { return 0; }
  bool ArmTimer(uint32_t, uint32_t) override { return true; }
  void KillTimer(uint32_t) override {}
  void LcdChanged(const EmuRect&) override {}
  void Sleep(uint32_t) override {}
  bool AskYesNo(const std::string&) override { return false; }
  void TraceOutput(const std::string& text) override { trace += text; }
  std::string trace;
};

constexpr const char* kSixFonts =
    "[version]\ndeveloper=1\n"
    "[fonts]\ndpi=96\n0=DejaVu Sans,8\n1=DejaVu Sans,10\n2=DejaVu Sans,12\n3=DejaVu Sans,14\n"
    "4=DejaVu Sans,18\n5=DejaVu Sans,24\n7=DejaVu Sans,9\n"
    "[kvf]\nuniversal_size=64\n";

TEST(GreySettings, FontsCountUpToTheFirstMissingOrEmptyKey) {
  EXPECT_EQ(GreyCountFonts(kSixFonts), 6);  // "6" is missing, "7" is not counted
  EXPECT_EQ(GreyCountFonts("[fonts]\n0=A,8\n1=B,8\n2=C,8\n3=D,8\n4=E,8\n5=F,8\n6=\n7=G,8\n"), 6);
  EXPECT_EQ(GreyCountFonts("[fonts]\ndpi=96\n"), 0);
  EXPECT_EQ(GreyCountFonts(""), 0);
  // Another section's keys do not count.
  EXPECT_EQ(GreyCountFonts("[other]\n0=A,8\n[fonts]\n"), 0);
}

TEST(GreySettings, FontValuesAndHeights) {
  struct Case {
    const char* value;
    bool font;
    const char* face;
    int points;
  };
  const Case cases[] = {
      {"Sans,12", true, "Sans", 12},       {"Sans,8,bold", true, "Sans", 8},
      {"Sans,0", true, "Sans", 12},        {"Sans,big", true, "Sans", 12},
      {"Sans", false, "", 0},              {",12", false, "", 0},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("[fonts]\n0=") + c.value + "\n";
    GreyFontEntry entry;
    EXPECT_EQ(GreyFontFromProfile(text, 0, &entry), c.font) << c.value;
    if (c.font) {
      EXPECT_EQ(entry.face, c.face) << c.value;
      EXPECT_EQ(entry.points, c.points) << c.value;
    }
  }
  EXPECT_EQ(GreyFontHeight(12, 96), -16);
  EXPECT_EQ(GreyFontHeight(8, 96), -10);
  EXPECT_EQ(GreyFontHeight(9, 120), -15);
  EXPECT_EQ(GreyDpi("[fonts]\ndpi=120\n"), 120);
  EXPECT_EQ(GreyDpi("[fonts]\ndpi=x\n"), 96);
  EXPECT_EQ(GreyDpi(""), 96);
  EXPECT_TRUE(GreyDeveloper(kSixFonts));
  EXPECT_FALSE(GreyDeveloper("[version]\ndeveloper=2\n"));
}

TEST(GreySettings, MemorySize) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"64", 65536u},    {"2048", 2097152u}, {"2049", 655360u}, {"-1", 655360u},
      {"100000", 655360u}, {"63", 655360u},  {" 128kb", 131072u}, {"", 655360u},
  };
  for (const auto& [value, bytes] : cases) {
    EXPECT_EQ(GreyMemorySize(std::string("[kvf]\nuniversal_size=") + value + "\n"), bytes) << value;
  }
  EXPECT_EQ(GreyMemorySize(""), 655360u);
}

class GreyServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EmuServicesOptions o;
    o.platform = &platform_;
    o.profilePath = dir_.File(kGreyProfileFile);
    o.setupPath = dir_.File(kGreySetupFile);
    services_ = std::make_unique<EmuServices>(o);
  }
  test::TempDir dir_;
  QuietPlatform platform_;
  std::unique_ptr<EmuServices> services_;
};

TEST_F(GreyServicesTest, ReadsTheProfileFile) {
  EXPECT_EQ(services_->CountFonts(), 0);  // no kestro.ini
  EXPECT_EQ(services_->GetMemorySize(), 655360u);
  EXPECT_EQ(services_->CreateFont(0), nullptr);
  EXPECT_TRUE(services_->FontsAsked());

  ASSERT_TRUE(platform::WriteFileAtomically(dir_.File(kGreyProfileFile), std::string(kSixFonts)));
  EXPECT_EQ(services_->CountFonts(), 6);
  EXPECT_EQ(services_->GetMemorySize(), 65536u);
}

TEST_F(GreyServicesTest, SettingsBlockFile) {
  std::vector<uint8_t> block(38);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + 1);
  std::vector<uint8_t> back(38, 0xEE);
  EXPECT_FALSE(services_->LoadSetup(back.data(), back.size()));  // no file yet

  ASSERT_TRUE(services_->SaveSetup(block.data(), block.size()));
  std::vector<uint8_t> file = test::ReadFileBytes(dir_.File(kGreySetupFile));
  EXPECT_EQ(file, block);  // exactly the block's bytes
  ASSERT_TRUE(services_->LoadSetup(back.data(), back.size()));
  EXPECT_EQ(back, block);

  // One byte short: refused, the buffer untouched.
  file.pop_back();
  ASSERT_TRUE(platform::WriteFileAtomically(dir_.File(kGreySetupFile), file));
  std::vector<uint8_t> untouched(38, 0xEE);
  EXPECT_FALSE(services_->LoadSetup(untouched.data(), untouched.size()));
  EXPECT_EQ(untouched, std::vector<uint8_t>(38, 0xEE));
}

// The profile and the settings block file are outside input: a path that is no regular file, or a
// file past its bound whose first bytes are a good profile (block), is refused unread and left as
// it was: the profile's defaults, no block and the caller's buffer untouched.
TEST_F(GreyServicesTest, RefusesProfilesAndBlockFilesThatAreNoSuchFilesUnread) {
  const std::vector<uint8_t> block(38, 0x5A);
  test::RefusedInputs profiles(dir_, "ini-", std::vector<uint8_t>(kSixFonts, kSixFonts + std::strlen(kSixFonts)),
                               platform::kMaxProfileFileBytes);
  test::RefusedInputs blocks(dir_, "css-", block, kGreyMaxSetupFileBytes);
  ASSERT_TRUE(profiles.ok() && blocks.ok());
  for (const auto& input : profiles.Inputs()) {
    SCOPED_TRACE(std::string("profile: ") + input.what);
    EmuServicesOptions o;
    o.platform = &platform_;
    o.profilePath = input.path;
    EmuServices services(o);
    EXPECT_EQ(services.CountFonts(), 0);
    EXPECT_EQ(services.GetMemorySize(), 655360u);
  }
  for (const auto& input : blocks.Inputs()) {
    SCOPED_TRACE(std::string("block file: ") + input.what);
    EmuServicesOptions o;
    o.platform = &platform_;
    o.setupPath = input.path;
    EmuServices services(o);
    std::vector<uint8_t> buffer(38, 0xEE);
    EXPECT_FALSE(services.LoadSetup(buffer.data(), buffer.size()));
    EXPECT_EQ(buffer, std::vector<uint8_t>(38, 0xEE));
  }
  EXPECT_TRUE(profiles.Untouched());
  EXPECT_TRUE(blocks.Untouched());
}

TEST_F(GreyServicesTest, FailedSaveKeepsTheOldFile) {
  // A settings file that cannot be written at all answers false: its folder is missing, or a
  // regular file stands where a folder should be (which no permission, not even root's, gets past).
  const std::string plainFile = dir_.File("plain");
  test::WriteFileBytes(plainFile, std::vector<uint8_t>{1});
  for (const std::string& path : {dir_.File("missing/kestro.css"), plainFile + "/kestro.css"}) {
    SCOPED_TRACE(path);
    EmuServicesOptions o;
    o.platform = &platform_;
    o.setupPath = path;
    EmuServices nowhere(o);
    const uint8_t one = 1;
    EXPECT_FALSE(nowhere.SaveSetup(&one, 1));
  }

  const std::vector<uint8_t> old(38, 0x11);
  ASSERT_TRUE(services_->SaveSetup(old.data(), old.size()));
  // The write runs out of room half-way (a file-size limit binds every user, root too): the save
  // answers false and the old block stays whole.
  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = before;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::vector<uint8_t> next(38, 0x22);
  const bool saved = services_->SaveSetup(next.data(), next.size());
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved);
  EXPECT_EQ(test::ReadFileBytes(dir_.File(kGreySetupFile)), old);
}

TEST_F(GreyServicesTest, BuiltInImagesAreDrawnInGreyLevels) {
  // "Button60" is solid white; "HomeBlack" is 1-bit in two levels.
  std::unique_ptr<EmuBitmap> solid(services_->LoadImage("Button60.cib"));
  ASSERT_NE(solid, nullptr);
  EXPECT_EQ(solid->Width(), 166);
  EXPECT_EQ(solid->Height(), 14);
  for (uint32_t p : solid->Pixels()) ASSERT_EQ(p, 0xFFFFFFu);

  std::unique_ptr<EmuBitmap> image(services_->LoadImage("Day3_1_3.cib"));
  ASSERT_NE(image, nullptr);
  for (uint32_t p : image->Pixels()) {
    ASSERT_TRUE(p == 0x000000 || p == 0x555555 || p == 0xAAAAAA || p == 0xFFFFFF) << std::hex << p;
  }
  EXPECT_EQ(services_->LoadImage("Button52.bmp"), nullptr);
  EXPECT_EQ(services_->LoadImage("NoSuchImage.cib"), nullptr);
}

// The installed profile's font 5 writes "Please wait..." inside the System's 172-pixel box. The
// text's advance in DejaVu Sans Bold is 7.61 em (the sum of its glyphs' advance widths in the
// font's own tables), so at the profile's dpi the font's pixel size times 7.61 must stay below 172.
TEST(GreyInstalledProfile, FontFiveFitsThePleaseWaitBox) {
  const std::vector<uint8_t> bytes =
      test::ReadFileBytes(std::string(KESTRO_SOURCE_DIR) + "/resources/settings/kestro.ini");
  ASSERT_FALSE(bytes.empty());
  const std::string text(bytes.begin(), bytes.end());
  GreyFontEntry entry;
  ASSERT_TRUE(GreyFontFromProfile(text, 5, &entry));
  ASSERT_EQ(entry.face, "DejaVu Sans Bold") << "the advance below is this face's";
  const double pixels = entry.points * GreyDpi(text) / 72.0;
  EXPECT_LE(pixels * 7.61, 172.0) << entry.points << " points";
}

// The falling-blocks piece ("Unit") stands out from the free cells of the board (white) and of the
// preview (light grey): its body is neither.
TEST_F(GreyServicesTest, TheBlocksPieceStandsOutFromTheFreeCells) {
  std::unique_ptr<EmuBitmap> unit(services_->LoadImage("Unit.cib"));
  ASSERT_NE(unit, nullptr);
  for (int y = 4; y < 12; ++y) {
    for (int x = 4; x < 12; ++x) {
      EXPECT_NE(unit->Pixel(x, y), 0xFFFFFFu) << x << "," << y;
      EXPECT_NE(unit->Pixel(x, y), 0xAAAAAAu) << x << "," << y;
    }
  }
}

// The timer's eight day pictures of each kind (mask bit clear or set, released or pressed) carry a
// mark inside their frames and no two of a kind are alike.
TEST_F(GreyServicesTest, TheDayPicturesAreDistinctAndNotBlank) {
  for (int set = 0; set < 2; ++set) {
    for (int look = 2; look <= 3; ++look) {
      std::vector<std::vector<uint32_t>> insides;
      for (int day = 0; day < 8; ++day) {
        const std::string name = "Day" + std::to_string(day) + "_" + std::to_string(set) + "_" + std::to_string(look);
        SCOPED_TRACE(name);
        std::unique_ptr<EmuBitmap> image(services_->LoadImage((name + ".cib").c_str()));
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->Width(), 24);
        ASSERT_EQ(image->Height(), 24);
        // Inside both frames: the background with the mark in the frame's level.
        const uint32_t mark = image->Pixel(0, 0);
        std::vector<uint32_t> inside;
        int marked = 0;
        for (int y = 4; y < 20; ++y) {
          for (int x = 4; x < 20; ++x) {
            inside.push_back(image->Pixel(x, y));
            marked += image->Pixel(x, y) == mark;
          }
        }
        EXPECT_GT(marked, 10) << "a blank picture";
        for (size_t other = 0; other < insides.size(); ++other) {
          EXPECT_NE(inside, insides[other]) << "alike with day " << other;
        }
        insides.push_back(inside);
      }
    }
  }
}

// The day pictures name their days in the timer's order, Monday first (mask bit 0) and the weekly
// repeat last: the three 5 x 7 letter cells of the centred name (x 3, 9 and 15, rows 8 to 14) of
// two pictures of a kind are alike exactly where the names in this table share a letter. With the
// day set, the name keeps a column of background between itself and the frames on either side.
TEST_F(GreyServicesTest, TheDayPicturesNameTheDaysMondayFirstClearOfTheirFrames) {
  const char* const kNames[8] = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN", "WKL"};
  for (int set = 0; set < 2; ++set) {
    for (int look = 2; look <= 3; ++look) {
      std::vector<std::unique_ptr<EmuBitmap>> images;
      for (int day = 0; day < 8; ++day) {
        const std::string name = "Day" + std::to_string(day) + "_" + std::to_string(set) + "_" + std::to_string(look);
        images.emplace_back(services_->LoadImage((name + ".cib").c_str()));
        ASSERT_NE(images.back(), nullptr) << name;
        const EmuBitmap& image = *images.back();
        const uint32_t mark = image.Pixel(0, 0);
        for (int y = 4; y < 20; ++y) {
          EXPECT_NE(image.Pixel(2, y), mark) << name << ": the name or frame at column 2, row " << y;
          EXPECT_NE(image.Pixel(21, y), mark) << name << ": the name or frame at column 21, row " << y;
        }
      }
      auto cell = [&](int day, int letter) {
        std::vector<uint32_t> pixels;
        for (int y = 8; y < 15; ++y) {
          for (int x = 3 + 6 * letter; x < 8 + 6 * letter; ++x) pixels.push_back(images[static_cast<size_t>(day)]->Pixel(x, y));
        }
        return pixels;
      };
      for (int a = 0; a < 8; ++a) {
        for (int b = a + 1; b < 8; ++b) {
          for (int letter = 0; letter < 3; ++letter) {
            EXPECT_EQ(cell(a, letter) == cell(b, letter), kNames[a][letter] == kNames[b][letter])
                << "set " << set << " look " << look << ": " << kNames[a] << " and " << kNames[b] << ", letter "
                << letter;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kestro::firmware
