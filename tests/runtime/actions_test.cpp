// Actions: beeps, timers (new timers, the next alarm, minutes to the alarms), alias equality; and
// the device object's panel walk.

#include <gtest/gtest.h>

#include "kestro/firmware/hardware.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/rt_device.h"
#include "runtime/runtime_support.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;

TEST(Beep, PacksVolumeFrequencyAndDuration) {
  // 4000 Hz for 300 ms at volume 50: low byte 50, middle 16 bits 4000, high byte 30 (10 ms units).
  CBeepAction beep(0x1E0FA032);
  EXPECT_EQ(beep.GetFrequency(), 4000);
  EXPECT_EQ(beep.GetDuration(), 30);
  EXPECT_EQ(beep.GetDurationMs(), 300u);
  EXPECT_EQ(beep.GetVolume(), 50);
  EXPECT_EQ(beep.Pack(), 0x1E0FA032u);
  EXPECT_EQ(beep.GetKind(), kActionBeep);
}

class Timers : public ::testing::Test {
 protected:
  void At(int weekday, uint32_t seconds) {
    SetWeekday(weekday);
    SetTimeOfDay(seconds);
  }
  static uint32_t Hms(int h, int m, int s) { return static_cast<uint32_t>(h * 3600 + m * 60 + s); }

  RuntimeFixture fw;
};

TEST_F(Timers, NewTimerStartsAtTheNextMinutes) {
  At(0, Hms(12, 0, 30));
  CTimerAction t(0);
  EXPECT_TRUE(t.IsFirstSelected());
  EXPECT_EQ(t.GetSelectedMinutes(), 721);
  EXPECT_EQ(t.GetSelectedDays(), 0x01);
  EXPECT_EQ(t.GetSelectedAction(), nullptr);
  t.SelectEntry(false);
  EXPECT_EQ(t.GetSelectedMinutes(), 722);
  EXPECT_EQ(t.GetLink(), 0u);
}

TEST_F(Timers, NewTimerAtTheEndOfTheDayMovesToTomorrow) {
  struct Case {
    int weekday;
    uint32_t time;
    int16_t start, stop;
    uint8_t startDays, stopDays;
  };
  const Case cases[] = {
      {0, Hms(23, 58, 10), 1439, 0, 0x01, 0x02},  // STOP is minute 0 of Tuesday
      {0, Hms(23, 59, 59), 0, 1, 0x02, 0x02},
      {6, Hms(23, 59, 0), 0, 1, 0x01, 0x01},      // Sunday moves to Monday
  };
  for (const Case& c : cases) {
    At(c.weekday, c.time);
    CTimerAction t(0);
    EXPECT_EQ(t.GetSelectedMinutes(), c.start) << c.time;
    EXPECT_EQ(t.GetSelectedDays(), c.startDays) << c.time;
    t.SelectEntry(false);
    EXPECT_EQ(t.GetSelectedMinutes(), c.stop) << c.time;
    EXPECT_EQ(t.GetSelectedDays(), c.stopDays) << c.time;
  }
}

TEST_F(Timers, ScheduleNextAlarm) {
  // The alarm comes one second before the entry's minute, on the weekday it names; the delay is the
  // time from now until that weekday at that second, worked by hand (a day is 86400 s).
  struct Case {
    const char* name;
    uint8_t days;
    int16_t minute;
    int weekday;
    uint32_t now;
    const char* alarm;  // the hardware layer's trace, or null for none
  };
  const Case cases[] = {
      // Tuesday 23:59:59 from Monday 12:00:00: 86400 + 86399 - 43200.
      {"minute 0, Wednesday only", 0x04, 0, 0, Hms(12, 0, 0),
       "Alarm at 1 - 23:59:59 [=> timer after 129599 seconds]\n"},
      // From Wednesday 00:00:00 Tuesday's 23:59:59 has passed: next week's, 6 x 86400 + 86399.
      {"minute 0, Wednesday only, from Wednesday midnight", 0x04, 0, 2, Hms(0, 0, 0),
       "Alarm at 1 - 23:59:59 [=> timer after 604799 seconds]\n"},
      {"07:30 today, one second before", 0x09, 450, 0, Hms(7, 29, 59),
       "Alarm at 0 - 7:29:59 [=> timer after 0 seconds]\n"},
      // Thursday 07:29:59 from Monday 07:30:00: 3 x 86400 - 1.
      {"07:30 today, at the minute", 0x09, 450, 0, Hms(7, 30, 0),
       "Alarm at 3 - 7:29:59 [=> timer after 259199 seconds]\n"},
      // Sunday 00:59:59 from Saturday 22:00:00: 86400 + 3599 - 79200.
      {"weekly Sunday from Saturday night", 0x80 | 0x40, 60, 5, Hms(22, 0, 0),
       "Alarm at 6 - 0:59:59 [=> timer after 10799 seconds]\n"},
      // A weekly timer of Thursday alone at 07:30 (0x88): from Wednesday 15:30:00, 86400 + 26999 - 55800.
      {"Thursday weekly, the day before", 0x88, 450, 2, Hms(15, 30, 0),
       "Alarm at 3 - 7:29:59 [=> timer after 57599 seconds]\n"},
      // On Thursday at 07:00:00: 26999 - 25200.
      {"Thursday weekly, before its minute", 0x88, 450, 3, Hms(7, 0, 0),
       "Alarm at 3 - 7:29:59 [=> timer after 1799 seconds]\n"},
      // At its minute, 07:30:00: next Thursday, 7 x 86400 - 1.
      {"Thursday weekly, at its minute", 0x88, 450, 3, Hms(7, 30, 0),
       "Alarm at 3 - 7:29:59 [=> timer after 604799 seconds]\n"},
      // On Thursday at 15:30:00: 7 x 86400 + 26999 - 55800.
      {"Thursday weekly, after its minute", 0x88, 450, 3, Hms(15, 30, 0),
       "Alarm at 3 - 7:29:59 [=> timer after 575999 seconds]\n"},
      // A one-time Thursday entry set on Thursday after its minute waits for next Thursday too.
      {"Thursday once, after its minute", 0x08, 450, 3, Hms(15, 30, 0),
       "Alarm at 3 - 7:29:59 [=> timer after 575999 seconds]\n"},
      // Tuesday and Thursday from Thursday 15:30:00: Tuesday, 5 x 86400 + 26999 - 55800.
      {"Tuesday and Thursday, after Thursday's minute", 0x0A, 450, 3, Hms(15, 30, 0),
       "Alarm at 1 - 7:29:59 [=> timer after 403199 seconds]\n"},
      {"no day", 0x80, 450, 0, Hms(7, 0, 0), nullptr},
  };
  for (const Case& c : cases) {
    At(c.weekday, c.now);
    fw.host.ClearTraces();
    CTimerAction t(0);
    t.SetSelectedDays(c.days);
    t.SetSelectedMinutes(c.minute);
    EXPECT_EQ(t.ScheduleNextAlarm(true), c.alarm != nullptr) << c.name;
    if (c.alarm) {
      EXPECT_EQ(fw.host.AllTraces(), c.alarm) << c.name;
    } else {
      EXPECT_FALSE(fw.host.HasTrace("Alarm at")) << c.name;
    }
  }
}

TEST_F(Timers, MinutesToAlarmsAcrossTheWeek) {
  struct Case {
    uint8_t days;
    int16_t minute;
    int weekday;
    int now;
    int32_t expected;
  };
  const Case cases[] = {
      {0x01, 450, 0, 400, 50},                 // later today
      {0x01, 450, 0, 450, 7 * 1440},           // its own minute: next week
      {0x01, 450, 0, 500, 7 * 1440 - 50},
      {0x01, 450, 6, 450, 1440},               // Sunday to Monday
      {0x01, 450, 2, 0, 5 * 1440 + 450},       // Wednesday midnight to Monday
      {0x05, 450, 0, 450, 2 * 1440},           // Monday and Wednesday: Wednesday
      {0x81, 450, 0, 400, 50},                 // the weekly bit changes nothing here
      {0x80, 450, 0, 400, -1},                 // no day
  };
  for (const Case& c : cases) {
    CTimerAction t(0);
    t.SetSelectedDays(c.days);
    t.SetSelectedMinutes(c.minute);
    EXPECT_FALSE(t.SetSelectedAction(new CDelayAction(1)));
    t.SelectEntry(false);
    t.SetSelectedDays(0x7F);
    t.SetSelectedMinutes(c.minute);  // STOP every day, without an action
    int32_t start = 0, stop = 0;
    t.GetMinutesToAlarms(c.weekday, c.now, &start, &stop);
    EXPECT_EQ(start, c.expected) << int(c.days) << " " << c.weekday << " " << c.now;
    EXPECT_EQ(stop, -1) << "no action";
  }
  CTimerAction t(0);
  EXPECT_FALSE(t.SetSelectedAction(new CDelayAction(1)));
  EXPECT_TRUE(t.SetSelectedAction(new CDelayAction(2))) << "the previous action is replaced";
}

TEST(Alias, Equality) {
  CAliasAction device(nullptr, 100);
  CAliasAction sameDevice(nullptr, 100);
  CAliasAction otherDevice(nullptr, 200);
  CAliasAction button(nullptr, 100, 300u);
  CAliasAction sameButton(nullptr, 100, 300u);
  CAliasAction otherButton(nullptr, 100, 301u);
  CAliasAction key(nullptr, 100, uint8_t{3}, 0);
  CAliasAction otherKey(nullptr, 100, uint8_t{4}, 0);
  CDelayAction delay(5);
  EXPECT_TRUE(device.IsEqual(&sameDevice));
  EXPECT_FALSE(device.IsEqual(&otherDevice));
  EXPECT_FALSE(device.IsEqual(&button));
  EXPECT_TRUE(button.IsEqual(&sameButton));
  EXPECT_FALSE(button.IsEqual(&otherButton));
  EXPECT_FALSE(key.IsEqual(&otherKey));
  EXPECT_TRUE(key.IsEqual(&key));
  EXPECT_FALSE(device.IsEqual(&delay));
  EXPECT_FALSE(delay.IsEqual(&delay)) << "only aliases compare";
}

TEST(Device, PanelWalk) {
  CRtDevice d(84, 1);
  d.AddPanel(10, true);
  d.AddPanel(20, false);
  d.AddPanel(30, true);
  EXPECT_EQ(d.GetCurrentPanel(), 10u) << "the first panel added is current";
  d.SetCurrentPanel(30);
  EXPECT_EQ(d.GetNextPanel(true), 10u);
  EXPECT_EQ(d.GetPreviousPanel(true), 10u);
  EXPECT_EQ(d.GetNextPanel(false), 10u);
  EXPECT_EQ(d.GetPreviousPanel(false), 20u);
  EXPECT_EQ(d.GetCurrentPanelIndex(true), 2);
  EXPECT_EQ(d.GetCurrentPanelIndex(false), 3);
  EXPECT_EQ(d.GetFirstPanel(true), 10u);
  EXPECT_EQ(d.GetPanelCount(true), 2);

  // Hiding the current panel twice counts once.
  d.SetCurrentPanelVisible(false);
  d.SetCurrentPanelVisible(false);
  EXPECT_EQ(d.GetPanelCount(true), 1);
  EXPECT_EQ(d.GetNextPanel(true), 10u);
  d.SetCurrentPanel(10);
  EXPECT_EQ(d.GetNextPanel(true), 0u) << "a single visible panel is not its own successor";
  EXPECT_EQ(d.GetPreviousPanel(true), 0u);

  d.SetCurrentPanel(99);
  EXPECT_EQ(d.GetCurrentPanel(), 0u);
  EXPECT_EQ(d.GetNextPanel(false), 10u) << "without a current panel: the first";
  EXPECT_EQ(d.GetPreviousPanel(false), 30u) << "without a current panel: the last";
  EXPECT_EQ(d.GetCurrentPanelIndex(true), 1);
  EXPECT_EQ(d.GetCurrentPanelIndex(false), 3);
}

TEST(Device, KeysAndLabels) {
  CRtDevice d(84, 0);
  auto* label = new CTextString(new char[2]{'x', 0});
  d.SetKeyLabel(5, label);
  EXPECT_EQ(d.GetKeyLabel(5), nullptr) << "key 5 has no label";
  d.SetKeyLabel(7, label);
  EXPECT_EQ(d.GetKeyLabel(7), label);
  d.SetKeyActions(9, 500);
  d.SetKeyActions(10, 600);
  EXPECT_EQ(d.GetKeyActions(9), 500u);
  EXPECT_EQ(d.GetKeyActions(10), 0u);
  d.SetFlags(0xC0);
  EXPECT_FALSE(d.IsVisible());
  EXPECT_FALSE(d.IsSkipped());

  CRtDevice wizard;
  EXPECT_TRUE(wizard.IsNew());
  CTextString borrowed("borrowed");
  wizard.SetName(&borrowed);
  wizard.Reset(120, 1);
  EXPECT_EQ(wizard.GetName(), &borrowed) << "a new device keeps its borrowed name";
  EXPECT_EQ(wizard.GetRecordOffset(), 120u);
  EXPECT_TRUE(wizard.IsVisible());
}

}  // namespace
}  // namespace kestro::test
