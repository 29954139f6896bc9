// The platform-free host services.

#include <gtest/gtest.h>

#include "firmware/support/test_host.h"
#include "kestro/firmware/build_traits.h"
#include "kestro/firmware/emu_font.h"
#include "kestro/firmware/emu_services.h"
#include "kestro/firmware/palette.h"

namespace kestro::firmware {
namespace {

using test::TestHost;

// White is the colour of a new screen bitmap and also what a switched-off LCD shows, so in the
// drawing tests below a white pixel means nothing was painted there.
constexpr uint32_t kWhite = 0xFFFFFF;

// A host with a frame buffer of its own (no firmware running).
struct Lcd {
  // The drawing calls below pass nullptr as their target to mean the bitmap set here as the
  // screen. The coordinates they use assume its 240 x 320 size, so the last pixel is 239, 319.
  explicit Lcd(TestHost::Options o = TestHost::Options()) : host(o) {
    screen = host.Services().CreateBitmap(240, 320, nullptr);
    host.Services().SetScreenBitmap(screen);
  }
  // The body of the destructor runs before the members are destroyed, so the host and its services
  // still exist when the screen is handed back.
  ~Lcd() { host.Services().DeleteBitmap(screen); }
  EmuServices& s() { return host.Services(); }
  TestHost host;
  EmuBitmap* screen;
};

// Entries 0 to 215 form a colour cube with six steps of 0x33 per channel. Entry 40 is 4 + 6 * 0 +
// 36 * 1, so red is 4 * 0x33 = 0xCC, green 0 and blue 0x33. Entries from 216 up lie outside the
// cube and follow no such formula, so samples of them are checked one by one.
TEST(FirmwareServices, DevicePaletteAndDefaultColours) {
  const auto& p = DevicePalette();
  EXPECT_EQ(p[0], 0x000000u);
  EXPECT_EQ(p[5], 0xFF0000u);
  EXPECT_EQ(p[40], 0xCC0033u);
  EXPECT_EQ(p[86], 0x666666u);
  EXPECT_EQ(p[129], 0x999999u);
  EXPECT_EQ(p[215], 0xFFFFFFu);
  EXPECT_EQ(p[1 + 6 * 2 + 36 * 3], 0x336699u) << "index = r + 6g + 36b";
  EXPECT_EQ(p[216], 0xC0D0F0u);
  EXPECT_EQ(p[234], 0x908090u);
  EXPECT_EQ(p[236], 0x908090u);
  EXPECT_EQ(p[240], 0xFFFFFFu);
  EXPECT_EQ(p[255], 0x101010u);
  EXPECT_EQ(BuildColourTable().size(), 256u);
}

TEST(FirmwareServices, TheClockKeepsOffsetsToTheMachinesTime) {
  TestHost::Options o;
  o.startSecondsOfDay = 86400 - 10;  // 23:59:50 on a Wednesday (Sunday = 0)
  o.startWeekday = 3;
  TestHost host(o);
  EmuServices& s = host.Services();
  EXPECT_EQ(s.GetTimeOfDay(), 86390u);
  EXPECT_EQ(s.GetWeekday(), 2) << "Monday = 0";
  // Setting the time stores a difference and does not stop the clock: the machine stands at 86390,
  // so the offset is 10 seconds modulo a day, and one second later 86391 + 10 wraps to 1.
  s.SetTimeOfDay(0);
  EXPECT_EQ(s.GetTimeOfDay(), 0u);
  host.Advance(1000);
  EXPECT_EQ(s.GetTimeOfDay(), 1u);
  s.SetWeekday(6);
  EXPECT_EQ(s.GetWeekday(), 6);
  // Eleven seconds after the start the machine reads 00:00:01 on Thursday while the emulated time
  // is 11. The weekday therefore turns at the machine's midnight, not at the emulated one, and
  // wraps from 6 to 0.
  host.Advance(10000);  // the machine passes midnight: its weekday moves on, the offset stays
  EXPECT_EQ(s.GetTimeOfDay(), 11u);
  EXPECT_EQ(s.GetWeekday(), 0);
  s.SetTimeOfDay(12 * 3600 + 86400);  // a whole day more is the same time
  EXPECT_EQ(s.GetTimeOfDay(), 12u * 3600);
}

// The results depend on when the test runs, so just their ranges can be checked. The machine's
// weekday counts from Sunday = 0, unlike the Monday = 0 of GetWeekday.
TEST(FirmwareServices, TheMachineClockIsInRange) {
  EXPECT_LT(MachineSecondsOfDay(), 86400u);
  EXPECT_GE(MachineWeekday(), 0);
  EXPECT_LE(MachineWeekday(), 6);
  EXPECT_STREQ(kEmulatorSettingsKey, "Software\\Valdane Electronics N.V.\\ZandorEmulator\\1.4.2\\Settings");
}

TEST(FirmwareServices, MemorySizeComesFromUniversalSize) {
  TestHost host;
  struct Row {
    std::optional<uint32_t> kb;
    uint32_t bytes;
  };
  // Sizes from 64 to 8192 KB are accepted with both ends included. A missing value or one outside
  // that range gives the default of 6268 KB; it is not moved to the nearest limit, so 8193 does
  // not become 8192.
  for (Row r : {Row{std::nullopt, 6268 * 1024}, Row{63, 6268 * 1024}, Row{64, 65536}, Row{8192, 8192 * 1024},
                Row{8193, 6268 * 1024}, Row{0, 6268 * 1024}}) {
    // Deleting first keeps the value of the previous row from standing in for the row that has
    // none.
    host.Settings().Delete(TestHost::kSettingsKey, "universal_size");
    if (r.kb) host.Settings().SetDword(TestHost::kSettingsKey, "universal_size", *r.kb);
    EXPECT_EQ(host.Services().GetMemorySize(), r.bytes) << (r.kb ? *r.kb : 0);
  }
}

// The grey build reads the editor's setting into 50 bytes; a value that does not fit, or none,
// leaves the built-in default, and the emulator's own key is not asked.
TEST(FirmwareServices, GreyCodeDatabaseLocationComesFromTheEditorsKey) {
  if (!BuildTraits::kGrey) GTEST_SKIP() << "the colour build reads the emulator's key";
  const char* editorKey = "Software\\Valdane Electronics N.V.\\KestroEdit\\Settings";
  TestHost host;
  EmuServices& s = host.Services();
  EXPECT_STREQ(s.GetUdbLocation(), "C:\\lindovar\\wqx\\wqx_int.hex");
  host.Settings().SetString(TestHost::kSettingsKey, "UDB_Location", "/emulator/codes.hex");
  EXPECT_STREQ(s.GetUdbLocation(), "C:\\lindovar\\wqx\\wqx_int.hex");
  ASSERT_TRUE(host.Settings().CreateKey(editorKey));
  // The lengths straddle the limit: 49 characters and the terminating zero fill the 50 bytes
  // exactly, while 50 characters need 51 and so give the default, not a shortened path.
  for (size_t length : {1, 49, 50, 60}) {
    ASSERT_TRUE(host.Settings().SetString(editorKey, "UDB_Location", std::string(length, 'x')));
    EXPECT_EQ(std::string(s.GetUdbLocation()),
              length < 50 ? std::string(length, 'x') : "C:\\lindovar\\wqx\\wqx_int.hex")
        << length;
  }
}

TEST(FirmwareServices, CodeDatabaseLocationAndSetupBlock) {
  TestHost host;
  EmuServices& s = host.Services();
  EXPECT_STREQ(s.GetUdbLocation(), "C:\\lindovar\\wqx\\wqx_int.hex");
  host.Settings().SetString(TestHost::kSettingsKey, "UDB_Location", std::string(300, 'x'));
  // An overlong value from this key is cut to its first 199 characters, whereas the grey lookup
  // drops one that does not fit.
  EXPECT_EQ(std::string(s.GetUdbLocation()), std::string(199, 'x'));

  uint8_t data[4] = {9, 9, 9, 9};
  EXPECT_FALSE(s.LoadSetup(data, 4));
  host.Settings().SetString(TestHost::kSettingsKey, "Setup", "text");
  // The result tells whether the value exists, not whether the buffer was filled. A caller must
  // set up the buffer beforehand, since a value of the wrong type leaves it as it was.
  EXPECT_TRUE(s.LoadSetup(data, 4)) << "the value exists";
  EXPECT_EQ(data[0], 9) << "but is not binary: the buffer stays";
  ASSERT_TRUE(s.SaveSetup(std::vector<uint8_t>{1, 2, 3, 4, 5, 6}.data(), 6));
  EXPECT_TRUE(s.LoadSetup(data, 4));
  EXPECT_EQ(std::vector<uint8_t>(data, data + 4), (std::vector<uint8_t>{1, 2, 3, 4})) << "at most size bytes";
}

TEST(FirmwareServices, FontsAreCountedAndMadeFromTheirSettings) {
  TestHost::Options o;
  o.fonts = {"DejaVu Sans,12", "DejaVu Sans"};
  TestHost host(o);
  EmuServices& s = host.Services();
  host.Settings().SetString(TestHost::kSettingsKey, "Font3", "DejaVu Sans,8");
  // Counting looks for values from 0 upwards and stops at the first gap. It does not check that
  // they are usable: font 1 is counted although CreateFont refuses it below. Counting also leaves
  // FontsAsked false.
  EXPECT_EQ(s.CountFonts(), 2) << "0 and 1; 2 is missing, so 3 does not count";
  EXPECT_FALSE(s.FontsAsked());

  EmuFont* f = s.CreateFont(0);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(s.FontsAsked());
  EXPECT_EQ(f->PixelHeight(), 16) << "12 points at 96 dpi";
  EXPECT_NE(f->File().find("DejaVuSans.ttf"), std::string::npos);
  s.DeleteFont(f);
  EXPECT_EQ(s.CreateFont(1), nullptr) << "no size part: no font";
  EXPECT_EQ(s.CreateFont(2), nullptr) << "missing value";

  struct Row {
    const char* value;
    int pixels;
  };
  // Pixels are points * dpi / 72, rounded down: 8 points at 96 dpi is 10.67, giving 10, and 10
  // points is 13.33, giving 13. A size of zero or one that is not a number counts as 12 points,
  // giving 16. Whatever follows a second comma is ignored.
  for (Row r : {Row{"DejaVu Sans,8", 10}, Row{"DejaVu Sans,0", 16}, Row{"DejaVu Sans,big", 16},
                Row{"DejaVu Sans Bold,10,extra", 13}}) {
    host.Settings().SetString(TestHost::kSettingsKey, "Font5", r.value);
    EmuFont* font = s.CreateFont(5);
    ASSERT_NE(font, nullptr) << r.value;
    EXPECT_EQ(font->PixelHeight(), r.pixels) << r.value;
    s.DeleteFont(font);
  }
  EXPECT_EQ(FontPixelHeight(9, 120), 15);
  EXPECT_EQ(FontPixelHeight(8, 96), 10);

  // An unknown face falls back to a default face, with a warning.
  host.Settings().SetString(TestHost::kSettingsKey, "Font5", "No Such Face,10");
  EmuFont* fallback = s.CreateFont(5);
  ASSERT_NE(fallback, nullptr);
  EXPECT_TRUE(host.HasTrace("No Such Face"));
  s.DeleteFont(fallback);
}

TEST(FirmwareServices, FontLocatorMatchesNamesLoosely) {
  // Case does not matter, but the style does: the plain name must find the regular file and not
  // the bold or mono one. A failed search returns an empty string; choosing a default face is left
  // to CreateFont.
  FontLocator fonts;
  EXPECT_NE(fonts.Find("DejaVu Sans").find("DejaVuSans.ttf"), std::string::npos);
  EXPECT_NE(fonts.Find("dejavu sans bold").find("DejaVuSans-Bold.ttf"), std::string::npos);
  EXPECT_NE(fonts.Find("DejaVu Sans Mono").find("DejaVuSansMono.ttf"), std::string::npos);
  EXPECT_EQ(fonts.Find("Nothing Like It"), "");
  EXPECT_EQ(fonts.Find(""), "");
  EXPECT_EQ(FontLocator({"/nonexistent"}).Find("DejaVu Sans"), "");
}

TEST(FirmwareServices, TheBeeperPlaysOnlyItsFiveTones) {
  struct Row {
    uint32_t f, d, v;
    int sound;
  };
  // Frequency, duration and volume must all match exactly, with no nearest tone: volume 5 in place
  // of 4 gives sound 0, and Beep then passes no tone to the host. The five matching rows come
  // first, so Tones()[3] belongs to the fourth row.
  const Row rows[] = {{4000, 20, 4, 126},   {4000, 20, 14, 128}, {4000, 20, 40, 129}, {3200, 500, 50, 131},
                      {100, 500, 50, 132},  {4000, 20, 5, 0},    {4000, 21, 4, 0},    {3200, 500, 49, 0},
                      {1000, 20, 50, 0}};
  TestHost host;
  for (const Row& r : rows) {
    EXPECT_EQ(BeeperSound(r.f, r.d, r.v), r.sound);
    host.Services().Beep(r.f, r.d, r.v);
  }
  ASSERT_EQ(host.Tones().size(), 5u);
  EXPECT_EQ(host.Tones()[3].tone.sound, 131);
  EXPECT_EQ(host.Tones()[3].tone.duration, 500u);
}

TEST(FirmwareServices, AskSaveChangesOnlyForTheUsersOwnFile) {
  TestHost host;
  // The prepared answer is yes, so the false below can come just from the path's flag and not from
  // the user.
  host.SetAnswer(true);
  host.Services().SetConfigPath("/tmp/x.kvf", true);
  EXPECT_FALSE(host.Services().AskSaveChanges());
  EXPECT_TRUE(host.Questions().empty());
  host.Services().SetConfigPath("/home/u/mine.kvf", false);
  EXPECT_TRUE(host.Services().AskSaveChanges());
  EXPECT_EQ(host.Questions(), (std::vector<std::string>{"Save changes to /home/u/mine.kvf?\n"}));
  EXPECT_EQ(host.Services().GetConfigPath(), "/home/u/mine.kvf");
}

TEST(FirmwareServices, ThirtyTwoTimerSlotsAndOneExpiryPerStart) {
  TestHost host;
  EmuServices& s = host.Services();
  // The handler is a lambda without captures, so the list it fills has to be static. It outlives
  // the test, which is why it is cleared before use.
  static std::vector<uint32_t> fired;
  fired.clear();
  s.RegisterTimerHandler([](uint32_t id) { fired.push_back(id); });
  for (uint32_t id = 1; id <= 32; ++id) EXPECT_TRUE(s.StartTimer(id, 100 + id));
  EXPECT_FALSE(s.StartTimer(33, 10)) << "all 32 slots are taken";
  // Restarting replaces the old expiry: timer 5 now fires at 10 ms and no longer at 105, and it
  // works even with the table full because no new slot is needed.
  EXPECT_TRUE(s.StartTimer(5, 10)) << "a started identifier restarts in its slot";
  EXPECT_EQ(s.TimersInUse(), 32);
  s.StopTimer(7, false);
  EXPECT_EQ(s.TimersInUse(), 31);
  host.Advance(120);
  EXPECT_EQ(fired.size(), 19u) << "5 (at 10), then 1 to 20 without 5 and 7";
  EXPECT_EQ(fired[0], 5u);
  // An expired timer gives up its slot: 31 in use less 19 fired leaves 12, the identifiers 21 to
  // 32.
  EXPECT_EQ(s.TimersInUse(), 12);
  s.StopTimer(30, true);
  EXPECT_EQ(fired.back(), 30u) << "stopping with notify calls the timer callback";
  s.StopTimer(30, true);
  EXPECT_EQ(fired.back(), 30u);
  EXPECT_EQ(fired.size(), 20u) << "a free identifier is not notified again";
  // The handler goes first, so that stopping the remaining timers cannot add to the list.
  s.RegisterTimerHandler(nullptr);
  for (uint32_t id = 1; id <= 32; ++id) s.StopTimer(id, false);
}

TEST(FirmwareServices, FillsClipToTheTargetAndRefreshTheLcd) {
  Lcd lcd;
  lcd.s().SetDisplay(true);
  lcd.host.ClearLcdChanges();
  // Right and bottom are inclusive here, so pixel 9, 9 is painted and 10, 9 is not. The reported
  // change is the clipped rectangle, not the one asked for.
  lcd.s().FillRect(nullptr, -20, -20, 9, 9, 5);
  lcd.s().FillRect(nullptr, 230, 310, 400, 400, 0);
  lcd.s().FillRect(nullptr, 50, 50, 40, 60, 0);  // right before left: nothing
  EXPECT_EQ(lcd.screen->Pixel(0, 0), 0xFF0000u);
  EXPECT_EQ(lcd.screen->Pixel(9, 9), 0xFF0000u);
  EXPECT_EQ(lcd.screen->Pixel(10, 9), kWhite);
  EXPECT_EQ(lcd.screen->Pixel(239, 319), 0u);
  EXPECT_EQ(lcd.screen->Pixel(50, 50), kWhite);
  ASSERT_EQ(lcd.host.LcdChanges().size(), 2u);
  EXPECT_EQ(lcd.host.LcdChanges()[0], (EmuRect{0, 0, 9, 9}));
  EXPECT_EQ(lcd.host.LcdChanges()[1], (EmuRect{230, 310, 239, 319}));
  EXPECT_EQ(lcd.host.ShownLcd().Pixel(5, 5), 0xFF0000u);
}

TEST(FirmwareServices, LinesLeaveOutTheirEndPoint) {
  Lcd lcd;
  lcd.s().DrawLine(nullptr, 10, 10, 14, 10, 0);
  for (int x = 10; x < 14; ++x) EXPECT_EQ(lcd.screen->Pixel(x, 10), 0u) << x;
  EXPECT_EQ(lcd.screen->Pixel(14, 10), kWhite);
  // The end point is left out on diagonals too, in contrast to the inclusive corners of FillRect.
  lcd.s().DrawLine(nullptr, 20, 20, 23, 23, 0);
  EXPECT_EQ(lcd.screen->Pixel(22, 22), 0u);
  EXPECT_EQ(lcd.screen->Pixel(23, 23), kWhite);
  lcd.s().DrawLine(nullptr, 30, 30, 30, 30, 0);
  EXPECT_EQ(lcd.screen->Pixel(30, 30), kWhite) << "a zero-length line sets nothing";
}

TEST(FirmwareServices, OffScreenDrawingReachesTheLcdOnlyWhenCopied) {
  Lcd lcd;
  lcd.s().SetDisplay(true);
  EmuBitmap* off = lcd.s().CreateBitmap(20, 10, nullptr);
  lcd.host.ClearLcdChanges();
  lcd.s().FillRect(off, 0, 0, 19, 9, 5);
  EXPECT_TRUE(lcd.host.LcdChanges().empty());
  EXPECT_EQ(lcd.host.ShownLcd().Pixel(0, 0), kWhite);
  // The last four numbers are the source rectangle with inclusive edges: columns 5 to 14 and rows
  // 0 to 9 make 10 x 10 pixels, landing on 100 to 109 and 200 to 209.
  lcd.s().BitBlt(nullptr, 100, 200, off, 5, 0, 14, 9);
  ASSERT_EQ(lcd.host.LcdChanges().size(), 1u);
  EXPECT_EQ(lcd.host.LcdChanges()[0], (EmuRect{100, 200, 109, 209}));
  EXPECT_EQ(lcd.host.ShownLcd().Pixel(109, 209), 0xFF0000u);
  EXPECT_EQ(lcd.host.ShownLcd().Pixel(110, 209), kWhite);
  // A copy whose source reaches past the source bitmap copies only what exists.
  lcd.s().BitBlt(nullptr, 0, 0, off, 15, 5, 30, 20);
  // Of the source asked for, just columns 15 to 19 and rows 5 to 9 exist, so a 5 x 5 block arrives
  // and pixel 4, 4 is its last.
  EXPECT_EQ(lcd.screen->Pixel(4, 4), 0xFF0000u);
  EXPECT_EQ(lcd.screen->Pixel(5, 4), kWhite);
  EXPECT_EQ(lcd.screen->Pixel(4, 5), kWhite);
  // Passing an existing bitmap of the same size hands back that bitmap. With another size the old
  // one is deleted, so its pointer must not be used afterwards.
  EXPECT_EQ(lcd.s().CreateBitmap(20, 10, off), off);
  EmuBitmap* bigger = lcd.s().CreateBitmap(30, 10, off);  // deletes `off`
  lcd.s().DeleteBitmap(bigger);
  EXPECT_EQ(lcd.s().CreateBitmap(0, 10, nullptr), nullptr);
  EXPECT_EQ(lcd.s().CreateBitmap(100000, 10, nullptr), nullptr);
}

TEST(FirmwareServices, ADarkLcdShowsWhiteAndSwitchingItOnShowsWhatWasDrawn) {
  Lcd lcd;
  lcd.s().FillRect(nullptr, 0, 0, 239, 319, 0);
  EXPECT_EQ(lcd.host.ShownLcd().Pixel(100, 100), kWhite);
  EmuBitmap* off = lcd.s().CreateBitmap(4, 4, nullptr);
  // Switching on must show the screen bitmap whatever was drawn to last; this fill would expose
  // code that showed the latest target instead.
  lcd.s().FillRect(off, 0, 0, 3, 3, 5);  // the last target is off-screen
  lcd.s().SetDisplay(true);
  EXPECT_EQ(lcd.host.ShownLcd().Pixel(100, 100), 0u);
  lcd.s().SetDisplay(false);
  EXPECT_EQ(lcd.host.ShownLcd().Pixel(100, 100), kWhite);
  lcd.s().DeleteBitmap(off);
  // The window at zoom 2.
  lcd.s().SetDisplay(true);
  EmuBitmap window(480, 640, 0x123456);
  // The rectangle is in LCD pixels with inclusive edges: two columns and one row become window
  // columns 0 to 3 and rows 0 to 1. Column 4 keeps the colour the window was filled with.
  lcd.s().ComposeLcd(EmuRect{0, 0, 1, 0}, window, 2);
  EXPECT_EQ(window.Pixel(3, 1), 0u);
  EXPECT_EQ(window.Pixel(4, 0), 0x123456u);
}

TEST(FirmwareServices, TextIsDrawnInOneColourAndClipped) {
  Lcd lcd;
  std::unique_ptr<EmuFont> font = EmuFont::Load(FontLocator().Find("DejaVu Sans"), 16);
  ASSERT_NE(font, nullptr);
  int16_t w = 0, h = 0;
  lcd.s().TextExtent(font.get(), "MMMM", 4, &w, &h);
  EXPECT_EQ(h, font->LineHeight());
  EXPECT_GT(w, 40);
  int16_t w2 = 0;
  lcd.s().TextExtent(font.get(), "MMMMMMMM", 8, &w2, &h);
  EXPECT_EQ(w2, 2 * w) << "advances add up";
  lcd.s().TextExtent(font.get(), "", 0, &w, &h);
  EXPECT_EQ(w, 0);

  lcd.s().DrawText(nullptr, 10, 10, font.get(), 5, "MMMM", 4, 10, 10, 239, 319);
  // Every inked pixel is the colour, inside the text cell; the background is untouched.
  int ink = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x) {
      uint32_t p = lcd.screen->Pixel(x, y);
      // Text has no smoothed edges: a pixel is either exactly the text colour or untouched
      // background.
      ASSERT_TRUE(p == kWhite || p == 0xFF0000u);
      if (p == 0xFF0000u) {
        ++ink;
        EXPECT_GE(x, 10);
        EXPECT_GE(y, 10);
        EXPECT_LT(y, 10 + font->LineHeight());
      }
    }
  EXPECT_GT(ink, 50);
  // Clipped to a band: nothing outside it.
  lcd.s().FillRect(nullptr, 0, 0, 239, 319, 215);
  // The clip is inclusive, so rows 15, 16 and 17 may hold ink although the text itself starts at
  // row 10.
  lcd.s().DrawText(nullptr, 10, 10, font.get(), 0, "MMMM", 4, 0, 15, 239, 17);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x)
      if (lcd.screen->Pixel(x, y) != kWhite) {
        EXPECT_GE(y, 15);
        EXPECT_LE(y, 17);
      }
  // Windows-1252 bytes: 0xE9 is e acute, which has ink.
  lcd.s().FillRect(nullptr, 0, 0, 239, 319, 215);
  lcd.s().DrawText(nullptr, 0, 0, font.get(), 0, "\xE9", 1, 0, 0, 239, 319);
  bool any = false;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) any |= lcd.screen->Pixel(x, y) != kWhite;
  EXPECT_TRUE(any);
}

}  // namespace
}  // namespace kestro::firmware
