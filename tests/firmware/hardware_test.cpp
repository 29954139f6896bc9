// The hardware layer over the test host.

#include <gtest/gtest.h>

#include <cstring>

#include "firmware/support/recording_handler.h"
#include "firmware/support/test_host.h"
#include "kestro/common/bytes.h"
#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/device_font.h"
#include "kestro/firmware/emu_font.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/sound.h"
#include "kestro/firmware/text_string.h"

namespace kestro::firmware {
namespace {

using test::RecordingHandler;
using test::TestHost;
using test::TestSystem;

TEST(FirmwareHardware, StartMakesTheFrameBufferFontsAndAlarmTimerAndShutdownFreesThem) {
  TestHost host;
  // The timers are compared with this starting count, so that only those made by the system under
  // test matter.
  int before = LiveHalTimers();
  {
    // The inner scope destroys the system before the checks that follow it, which look at what
    // shutdown leaves behind.
    TestSystem system;
    EXPECT_EQ(GetSystem(), &system);
    ASSERT_NE(host.FrameBuffer(), nullptr);
    EXPECT_EQ(host.FrameBuffer()->Width(), 240);
    EXPECT_EQ(host.FrameBuffer()->Height(), 320);
    EXPECT_EQ(GetScreenWidth(), 240);
    EXPECT_EQ(GetScreenHeight(), 320);
    EXPECT_EQ(GetFontCount(), 6);
    EXPECT_EQ(CDeviceFont::GetCount(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_NE(GetFontHandle(i), nullptr) << i;
    EXPECT_EQ(GetFontHandle(6), nullptr) << "no font past the count";
    EXPECT_EQ(GetFontHandle(-1), nullptr);
    CDeviceFont past(9);
    EXPECT_EQ(past.GetHandle(), nullptr);
    EXPECT_EQ(LiveHalTimers(), before + 1) << "the alarm timer";
    EXPECT_EQ(host.Services().TimersInUse(), 1) << "it holds a host timer slot at once";
    EXPECT_TRUE(host.Services().FontsAsked());
  }
  EXPECT_EQ(GetSystem(), nullptr);
  EXPECT_EQ(LiveHalTimers(), before);
  EXPECT_EQ(host.Services().TimersInUse(), 0);
  EXPECT_EQ(host.FrameBuffer(), nullptr);
  EXPECT_EQ(GetFontCount(), 0);
}

TEST(FirmwareHardware, KeysLearnResultsAndPcKeysBecomeEvents) {
  TestHost host;
  TestSystem system;
  host.Key(3, true);
  host.Key(100, false);
  host.LearnResult(true);
  // With no receiver set the character is dropped and does not fall back to the system, so the
  // system ends up with three events, not four.
  host.PcKey('a');  // no key receiver: nobody
  RecordingHandler keyboard;
  SetKeyReceiver(&keyboard);
  host.PcKey(0xE9);
  // The receiver is kept outside this test while the recorder is a local, so it has to be taken
  // out before the recorder goes.
  SetKeyReceiver(nullptr);
  ASSERT_EQ(system.events.size(), 3u);
  EXPECT_EQ(system.events[0].kind, 0);
  EXPECT_EQ(system.events[0].code, 3);
  EXPECT_EQ(system.events[0].state, 1);
  EXPECT_EQ(system.events[1].code, 100);
  EXPECT_EQ(system.events[1].state, 0);
  EXPECT_EQ(system.events[2].kind, 6);
  EXPECT_EQ(system.events[2].state, 1);
  ASSERT_EQ(keyboard.events.size(), 1u);
  EXPECT_EQ(keyboard.events[0].code, 0xE9);
  EXPECT_EQ(keyboard.events[0].state, 1);
}

TEST(FirmwareHardware, TheExitCallbackRunsTheExitRoutine) {
  TestHost host;
  {
    // Nothing here deletes this object: the default exit routine does, and GetSystem answers null
    // afterwards.
    new TestSystem();
    host.Exit();  // the default routine deletes the System
    EXPECT_EQ(GetSystem(), nullptr);
  }
  // A static can be used by a lambda without captures.
  static int calls = 0;
  SetExitRoutine([] { ++calls; });
  TestSystem system;
  host.Exit();
  EXPECT_EQ(calls, 1);
  // A routine set by the caller replaces the default one, so the system survives this exit.
  EXPECT_EQ(GetSystem(), &system);
  // Takes the counting routine out again, so that an exit in a later test does not run it.
  SetExitRoutine(nullptr);
}

TEST(FirmwareHardware, DisplayAndKeyLightTraceChangesAndHoldTheActivityCount) {
  TestHost host;
  TestSystem system;
  EXPECT_TRUE(Display(true));
  // Switching on what is already on adds neither a trace nor an activity: the count stays at 1
  // after both calls. The key light adds one more, however often it is switched on.
  EXPECT_TRUE(Display(true));
  EXPECT_TRUE(IsDisplayOn());
  EXPECT_TRUE(host.Services().IsDisplayOn());
  EXPECT_EQ(GetActivityCount(), 1);
  ButtonBackLight(true);
  ButtonBackLight(true);
  EXPECT_EQ(GetActivityCount(), 2);
  ButtonBackLight(false);
  EXPECT_FALSE(Display(false));
  EXPECT_EQ(GetActivityCount(), 0);
  EXPECT_EQ(host.Traces(), (std::vector<std::string>{"Display(ON)\n", "ButtonBackLight(ON)\n",
                                                      "ButtonBackLight(OFF)\n", "Display(OFF)\n"}));
  host.ClearTraces();
  SetBackLightIntensity(3);
  SyncVolume();
  // The answer is 0 even after the intensity was set to 3, so these calls leave a trace but the
  // value is not kept for reading back.
  EXPECT_EQ(GetBackLightIntensity(), 0);
  SetColorScheme();
  EXPECT_EQ(GetFrameBufferAddress(), nullptr);
  EXPECT_EQ(host.AllTraces(),
            "SetBackLightIntensity(3)\nSyncVolume()\nGetBackLightIntensity()\nSetColorScheme()\n"
            "GetFrameBufferAddress()\n");
  EXPECT_EQ(GetMaxBackLightIntensity(), 4);
  EXPECT_EQ(GetBatteryLevel(), 100);
  EXPECT_EQ(SetInterruptsEnabled(0), 1);
}

TEST(FirmwareHardware, OneIrSendAtATime) {
  TestHost host;
  TestSystem system;
  uint8_t code[16] = {0x00, 0x00, 0x00, 0x73, 0x00, 0x01, 0x00, 0x01, 0, 10, 0, 20, 0, 30, 0, 40};
  EXPECT_TRUE(SendIR(code, 2, 5, false));
  EXPECT_FALSE(SendIR(code, 2, 5, false)) << "refused while a send is active";
  ASSERT_EQ(host.IrSends().size(), 1u);
  EXPECT_EQ(host.IrSends()[0].prefix1, 2);
  EXPECT_EQ(host.IrSends()[0].prefix2, 5);
  // The call passes no length, yet all sixteen bytes arrive, so the length is found from the code
  // itself.
  EXPECT_EQ(host.IrSends()[0].code, std::vector<uint8_t>(code, code + 16));
  StopIR();
  StopIR();  // nothing active: nothing happens
  EXPECT_EQ(host.IrStops(), 1);
  // Stopping frees the sender, so the same code that was refused above is accepted again.
  EXPECT_TRUE(SendIR(code, 0, 0, false));
  uint8_t buffer[1248];
  // Learning starts although the send just before it has not been stopped.
  EXPECT_TRUE(StartLearnIR(buffer, 5000));
  ASSERT_EQ(host.Learns().size(), 1u);
  EXPECT_EQ(host.Learns()[0].parameter, 5000);
  EXPECT_EQ(GetIRCodeDuration(code, 3), 1000u);
  EXPECT_EQ(GetIRCodeDuration(nullptr, 3), 0u);
}

TEST(FirmwareHardware, TheImageChecksumAndTheRevertCopy) {
  TestHost host;
  uint32_t size = 0, sum = 0;
  // The stored checksum outlives a test. Taking it empties the store, which the refusal of the
  // first copy below depends on.
  TakeImageChecksum(&size, &sum);  // whatever an earlier test left
  uint8_t image[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_FALSE(SaveRevertCopy(image, sizeof image)) << "nothing stored: no copy";
  SetImageChecksum(6, 0x1234);
  GetImageChecksum(&size, &sum);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(sum, 0x1234u);
  // The stored size is 6, so 5 bytes are too few, while the 8 bytes of the whole image are enough.
  EXPECT_FALSE(SaveRevertCopy(image, 5)) << "the image must hold the stored size";
  EXPECT_TRUE(SaveRevertCopy(image, sizeof image));
  EXPECT_TRUE(HasRevertCopy());
  TakeImageChecksum(&size, &sum);
  EXPECT_EQ(size, 6u);
  // The first take hands over the values and clears them. From then on both read as all ones,
  // however often they are taken.
  TakeImageChecksum(&size, &sum);
  EXPECT_EQ(size, 0xFFFFFFFFu);
  EXPECT_EQ(sum, 0xFFFFFFFFu);
  TakeImageChecksum(&size, &sum);
  EXPECT_EQ(size, 0xFFFFFFFFu);

  uint8_t out[8] = {};
  EXPECT_FALSE(RestoreRevertCopy(out, 5, &size, &sum)) << "too small a destination";
  // The copy keeps its own size and sum, so it can still be restored after the stored checksum has
  // been taken.
  EXPECT_TRUE(RestoreRevertCopy(out, sizeof out, &size, &sum));
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(sum, 0x1234u);
  // Only the six bytes of the stored size are copied. The last two keep the zeros of the
  // destination, although the image had 7 and 8 there.
  EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0, 0}));
}

TEST(FirmwareHardware, SetupBlockAndMemorySizeGoThroughTheSettings) {
  TestHost host;
  uint8_t block[40];
  // The values rise in steps of three up to 117, so each byte differs and a shifted or shortened
  // block would show.
  for (int i = 0; i < 40; ++i) block[i] = static_cast<uint8_t>(i * 3);
  uint8_t back[40] = {};
  EXPECT_FALSE(ReadSetupBlock(back, sizeof back));
  EXPECT_TRUE(WriteSetupBlock(block, sizeof block));
  EXPECT_TRUE(ReadSetupBlock(back, sizeof back));
  EXPECT_EQ(0, std::memcmp(block, back, 40));
  EXPECT_EQ(GetMemorySize(), 6268u * 1024);
  uint8_t device[16] = {9};
  EXPECT_EQ(CollectDeviceSettings(device), device);
}

TEST(FirmwareHardware, AlarmsComeAtTheirSecondOfTheDay) {
  TestHost::Options o;
  o.startSecondsOfDay = 10 * 3600;  // 10:00:00
  o.startWeekday = 4;  // Wednesday: the firmware's day 3
  TestHost host(o);
  TestSystem system;
  system.hook = [](CFirmwareEvent* e) {
    // The alarm timer reports to the system as an ordinary timer event with identifier 999. The
    // hook passes it on to OnAlarm, which is what produces the alarm event checked below.
    if (e->GetKind() == BuildTraits::kKindTimer && static_cast<CTimerEvent*>(e)->GetTimerId() == 999) OnAlarm();
  };
  // The identifier is the weekday the schedule asks for (today is day 3).
  struct Row {
    uint32_t day;
    uint32_t at;
    uint32_t delay;
    const char* trace;
  };
  // The delay is the days up to the weekday plus the difference in time of day, with a week added
  // if that has passed. For day 1 at 9:00, seen from day 3 at 10:00, that is 5 days less one hour,
  // or 428400 seconds.
  const Row rows[] = {
      {3, 10 * 3600 + 5, 5, "Alarm at 3 - 10:00:05 [=> timer after 5 seconds]\n"},
      // Today's time has passed: a week later (six days and 86399 s; six days and 14 hours).
      {3, 10 * 3600 - 1, 6 * 86400 + 86399, "Alarm at 3 - 9:59:59 [=> timer after 604799 seconds]\n"},
      {3, 0, 6 * 86400 + 14 * 3600, "Alarm at 3 - 0:00:00 [=> timer after 568800 seconds]\n"},
      {4, 10 * 3600 - 1, 86399, "Alarm at 4 - 9:59:59 [=> timer after 86399 seconds]\n"},
      {5, 10 * 3600 + 5, 2 * 86400 + 5, "Alarm at 5 - 10:00:05 [=> timer after 172805 seconds]\n"},
      {2, 10 * 3600 + 5, 6 * 86400 + 5, "Alarm at 2 - 10:00:05 [=> timer after 518405 seconds]\n"},
      {1, 9 * 3600, 4 * 86400 + 23 * 3600, "Alarm at 1 - 9:00:00 [=> timer after 428400 seconds]\n"},
  };
  for (const Row& r : rows) {
    host.ClearTraces();
    // Each call replaces the alarm before it. Otherwise the five-second alarm of the first row
    // would still fire during the long advance below.
    SetAlarm(r.day, r.at);
    EXPECT_EQ(host.AllTraces(), r.trace);
    // The period is in milliseconds. The longest row gives 604799000, which still fits in 32 bits.
    EXPECT_EQ(GetAlarmPeriod(), r.delay * 1000);
  }
  // The alarm comes once, at its time.
  system.events.clear();
  SetAlarm(3, 10 * 3600 + 2);
  // One millisecond short of the two seconds, so the next step shows that the alarm does not come
  // early.
  host.Advance(1999);
  EXPECT_TRUE(system.events.empty());
  host.Advance(1);
  EXPECT_EQ(system.Kinds(), (std::vector<uint8_t>{5, 8}));
  // This is 100000 seconds, a little over a day, so the clock now stands in the next weekday.
  host.Advance(100000000);
  EXPECT_EQ(system.Kinds().size(), 2u) << "each alarm fires once";
  EXPECT_EQ(GetAlarmPeriod(), 0u);

  // An alarm for the current second comes at once rather than never.
  system.events.clear();
  host.ClearTraces();
  const auto today = static_cast<uint32_t>(GetWeekday());  // a day has passed
  SetAlarm(today, GetTimeOfDay());
  EXPECT_TRUE(host.HasTrace("[=> timer after 0 seconds]"));
  // The trace says 0 seconds, but the period must not be 0, because that is what GetAlarmPeriod
  // answers when no alarm is pending.
  EXPECT_NE(GetAlarmPeriod(), 0u);
  host.Advance(1);
  EXPECT_EQ(system.Kinds(), (std::vector<uint8_t>{5, 8}));

  SetAlarm(today, GetTimeOfDay() + 60);
  CancelAlarm();
  // Twice the time to the cancelled alarm, so it would have come by now.
  host.Advance(120000);
  EXPECT_EQ(system.Kinds().size(), 2u);
}

TEST(FirmwareHardware, TheBuildDateIsReadFromTheCompilersTexts) {
  BuildDate d = ParseBuildDate("Apr 11 2002", "14:28:04");
  EXPECT_EQ(d.year, 2002);
  EXPECT_EQ(d.month, 4);
  EXPECT_EQ(d.day, 11);
  EXPECT_EQ(d.hour, 14);
  EXPECT_EQ(d.minute, 28);
  EXPECT_EQ(d.second, 4);
  // The compiler pads a one-digit day with a second space, which the parser has to accept.
  EXPECT_EQ(ParseBuildDate("Dec  1 1999", "00:00:00").month, 12);
  // An unknown month name gives 13, one past December, and does not fail.
  EXPECT_EQ(ParseBuildDate("Foo 11 2002", "1:2:3").month, 13);
  int y, m, day, h, mi, s;
  GetBuildDate(&y, &m, &day, &h, &mi, &s);
  // The real build date changes with every build, so only its bounds can be checked.
  EXPECT_GE(y, 2020);
  EXPECT_GE(m, 1);
  EXPECT_LE(m, 12);
}

TEST(FirmwareHardware, ImagesFontsAndSoundsThroughTheirClasses) {
  TestHost host;
  TestSystem system;
  CBitmap button("Button52");
  EXPECT_NE(button.GetHandle(), nullptr);
  EXPECT_EQ(button.GetWidth(), 228);
  EXPECT_EQ(button.GetHeight(), 38);
  // Image names are case-sensitive. A missing image still makes a usable object, with a null
  // handle and a size of 0 by 0.
  CBitmap missing("button52");
  EXPECT_EQ(missing.GetHandle(), nullptr);
  EXPECT_EQ(missing.GetWidth(), 0);
  EXPECT_EQ(missing.GetHeight(), 0);

  CBitmap off(30, 20, nullptr);
  EXPECT_EQ(off.GetWidth(), 30);
  // Detach hands the handle over, so it can go into a new bitmap without two objects holding it.
  EmuBitmap* handle = off.Detach();
  CBitmap reused(30, 20, handle);
  EXPECT_EQ(reused.GetHandle(), handle) << "a bitmap of the same size is used again";
  CBitmap resized(10, 10, reused.Detach());
  EXPECT_EQ(resized.GetWidth(), 10);

  uint8_t record[11] = {0x00, 0x0B, 0x00, 0x03, 0x00, 0x01, 0x07, 0x01, 0, 5, 215};
  CBitmap fromRecord(record, sizeof record);
  ASSERT_NE(fromRecord.GetHandle(), nullptr);
  // Colours 5 and 215 come out as red and white here, the same as in the fills of the drawing
  // test.
  EXPECT_EQ(fromRecord.GetHandle()->Pixel(1, 0), 0xFF0000u);
  EXPECT_EQ(fromRecord.GetHandle()->Pixel(2, 0), 0xFFFFFFu);
  CBitmap shortRecord(record, 10);
  EXPECT_EQ(shortRecord.GetHandle(), nullptr) << "the record reaches past the bytes given";

  EXPECT_EQ(FindSound("anything"), nullptr);
  CSound sample("click");
  EXPECT_EQ(sample.GetSample(), nullptr);
  // A sound without a sample reports volume 0, which lies outside the 1 to 99 that tones are
  // clamped to.
  EXPECT_EQ(sample.GetVolume(), 0);
}

TEST(FirmwareHardware, SoundsClampTheirVolumeAndOnlyTableTonesPlay) {
  TestHost host;
  struct Row {
    int volume;
    int clamped;
  };
  for (Row r : {Row{0, 1}, Row{-5, 1}, Row{1, 1}, Row{50, 50}, Row{99, 99}, Row{100, 99}, Row{250, 99}}) {
    CSound s(1000, 20, r.volume);
    EXPECT_EQ(s.GetVolume(), r.clamped) << r.volume;
    // The setter has to clamp just as the constructor does, so each volume is tried both ways.
    s.SetTone(1000, 20, r.volume);
    EXPECT_EQ(s.GetVolume(), r.clamped) << r.volume;
  }
  CSound beep(4000, 20, 14);
  EXPECT_TRUE(beep.Play());
  CSound silent(4000, 20, 5);
  // Play answers true even though nothing sounds: only the first tone reaches the host. Its result
  // therefore does not tell whether a tone was in the table.
  EXPECT_TRUE(silent.Play());
  ASSERT_EQ(host.Tones().size(), 1u);
  EXPECT_EQ(host.Tones()[0].tone.sound, 128);
  EXPECT_EQ(host.Tones()[0].tone.volume, 14u);
}

TEST(FirmwareHardware, DrawingGoesToTheTargetWithItsOrigin) {
  TestHost host;
  TestSystem system;
  Display(true);
  LcdFillRect(0, 0, 239, 319, 215);
  // Both corners belong to the rectangle, so 10 to 19 fills ten pixels and pixel 20 keeps the
  // white from before.
  LcdFillRect(10, 10, 19, 19, 5);
  EXPECT_EQ(host.FrameBuffer()->Pixel(10, 10), 0xFF0000u);
  EXPECT_EQ(host.FrameBuffer()->Pixel(19, 19), 0xFF0000u);
  EXPECT_EQ(host.FrameBuffer()->Pixel(20, 19), 0xFFFFFFu);

  CBitmap off(20, 20, nullptr);
  // The origin is added to each coordinate, so 100 to 104 lands on pixels 0 to 4 of the bitmap.
  // The result is the previous target, with null standing for the frame buffer.
  EXPECT_EQ(LcdSetTarget(&off, -100, -100), nullptr);
  LcdFillRect(100, 100, 104, 104, 0);
  EXPECT_EQ(off.GetHandle()->Pixel(0, 0), 0x000000u);
  EXPECT_EQ(off.GetHandle()->Pixel(5, 5), 0xFFFFFFu);
  EXPECT_EQ(host.ShownLcd().Pixel(0, 0), 0xFFFFFFu) << "off-screen drawing does not reach the LCD";
  EXPECT_EQ(LcdSetTarget(nullptr, 0, 0), &off);
  // The last two pairs are inclusive corners in the source. Its black pixels 0 to 4 arrive at 50
  // to 54, and 55 shows the white beside them.
  LcdBlit(50, 50, &off, 0, 0, 9, 9);
  EXPECT_EQ(host.ShownLcd().Pixel(50, 50), 0x000000u);
  EXPECT_EQ(host.ShownLcd().Pixel(55, 55), 0xFFFFFFu);

  // A target that is deleted falls back to the frame buffer.
  {
    CBitmap temp(5, 5, nullptr);
    LcdSetTarget(&temp, 0, 0);
  }
  // The target was destroyed with the scope, so this single pixel must land in the frame buffer.
  LcdFillRect(0, 0, 0, 0, 0);
  EXPECT_EQ(host.FrameBuffer()->Pixel(0, 0), 0x000000u);

  // Text: 8-bit texts draw and measure, 16-bit ones do neither.
  const uint16_t wide[] = {'A', 'B', 0};
  CTextString wideText(wide);
  // Starting from -1 shows that measuring a 16-bit text leaves the outputs untouched instead of
  // setting them to 0.
  int16_t w = -1, h = -1;
  LcdTextExtent(GetFontHandle(1), wideText, &w, &h);
  EXPECT_EQ(w, -1);
  CTextString text("Hello");
  LcdTextExtent(GetFontHandle(1), text, &w, &h);
  EXPECT_GT(w, 20);
  EXPECT_GT(h, 8);
  // Earlier drawing has left changes in the list. It must be empty here, or the next check would
  // say nothing about the 16-bit text.
  host.ClearLcdChanges();
  LcdDrawText(100, 100, GetFontHandle(1), 0, wideText, 0, 0, 239, 319);
  EXPECT_TRUE(host.LcdChanges().empty());
  LcdDrawText(100, 100, GetFontHandle(1), 0, text, 100, 100, 239, 319);
  EXPECT_FALSE(host.LcdChanges().empty());
}

}  // namespace
}  // namespace kestro::firmware
