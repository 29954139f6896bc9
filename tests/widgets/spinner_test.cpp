// The spinner and the slider.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kestro/firmware/hardware.h"
#include "kestro/firmware/widgets/spinner.h"
#include "widgets/widget_fixture.h"

namespace kestro::firmware::wtest {
namespace {

// The soft-key labels of a selected spinner.
const std::string kMinus = BuildTraits::kGrey ? "- " : "-";
const std::string kPlus = BuildTraits::kGrey ? " +" : "+";

// Spinners hang under Root() but belong to locals of the test body, so they are gone before the
// base destructor deletes the root and before unit_, whose address Number() hands out.
class WidgetSpinner : public WidgetTest {
 protected:
  WidgetSpinner() {
    // Faces as wide as the spinners' rows, so that every repaint covers the whole row.
    ImageRecords images = DefaultImages();
    // (Values that are neither black nor the text colours in either build: 62 and 63 are light
    // grey and white in the grey one.)
    images[0].second = SolidImage(228, 38, 62);
    // Entries 0 and 1 are replaced by position: they are Button52.cib and Button53.cib in
    // DefaultImages(), so reordering that list would swap out the wrong images here.
    images[1].second = SolidImage(228, 38, 63);
    UseImages(images);
  }
  // The three flags after the value turn on the slider, time and named forms; with all of them
  // false the value is shown as a plain number with its unit. The zero text, if given, takes their
  // place at 0.
  std::unique_ptr<CSpinner> Number(int16_t min, int16_t max, int16_t value, CTextString* zero = nullptr) {
    return std::make_unique<CSpinner>(Root(), 6, 100, 228, nullptr, &unit_, zero, min, max, value, false,
                                      false, false, nullptr);
  }
  // Values are minutes since midnight, so the last one is 24 x 60 - 1 = 1439.
  std::unique_ptr<CSpinner> Time(int16_t value) {
    return std::make_unique<CSpinner>(Root(), 6, 100, 114, nullptr, nullptr, nullptr, 0, 1439, value,
                                      false, true, false, nullptr);
  }
  // Selection has to go through the event, because a touch on the spinner changes nothing by
  // itself and just asks the listener.
  static void Select(CSpinner* s, bool on) { Send(new CSelectEvent(s, on ? 1 : 0), s); }
  std::string Text(const CSpinner& s) const { return s.GetValueText(); }

  CTextString unit_{"ms"};
};

TEST_F(WidgetSpinner, HeldKeyRepeatsWithShorterAndShorterIntervals) {
  auto spinner = Time(600);
  Select(spinner.get(), true);
  // Key code 1 counts up and 0 counts down. The press itself makes the first step, 600 to 601,
  // before any timer has fired.
  Key(spinner.get(), 1, true);
  EXPECT_EQ(spinner->GetValue(), 601);
  EXPECT_EQ(widgetSystem->sounds, std::vector<std::string>{"key"});

  // Each gap is four fifths of the one before in whole milliseconds, with a floor of 10: 256 gives
  // 204, 204 gives 163, and 12 would give 9 but stays at 10.
  const std::vector<uint64_t> gaps = {500, 400, 320, 256, 204, 163, 130, 104, 83, 66,
                                      52,  41,  32,  25,  20,  16,  12,  10,  10, 10};
  uint64_t last = host.Now();
  std::vector<uint64_t> seen;
  std::vector<int> values;
  // Gaps are measured between any two timers that fire, so every timer fired here has to be a
  // repetition; another pending timer would split a gap in two.
  for (size_t i = 0; i < gaps.size(); ++i) {
    ASSERT_TRUE(host.FireNextTimer());
    seen.push_back(host.Now() - last);
    last = host.Now();
    values.push_back(spinner->GetValue());
  }
  EXPECT_EQ(seen, gaps);
  EXPECT_EQ(spinner->GetRepeatInterval(), 10u);
  // One minute a step until the interval has reached 10 ms, then on to multiples of five.
  EXPECT_EQ(values[16], 601 + 17);
  // Seventeen timer steps have led to 618. The next one goes to the nearest multiple of five
  // above, 620, and not to 623; from there the steps are full fives.
  EXPECT_EQ(values[17], 620);
  EXPECT_EQ(values[18], 625);
  EXPECT_EQ(values[19], 630);

  Key(spinner.get(), 1, false);
  const int stopped = spinner->GetValue();
  // At the 10 ms interval a timer left running would make about a hundred more steps in this time.
  host.Advance(1000);
  EXPECT_EQ(spinner->GetValue(), stopped);
}

TEST_F(WidgetSpinner, TimeValuesWrapAndKeepBothLabels) {
  auto spinner = Time(1439);
  Select(spinner.get(), true);
  EXPECT_EQ(controller.Label(0), kMinus);
  EXPECT_EQ(controller.Label(1), kPlus);
  // A time has no last value: 1439 plus one minute is 0, midnight. That is why both labels stay up
  // at either end of the range, unlike those of a number.
  Key(spinner.get(), 1, true);
  Key(spinner.get(), 1, false);
  EXPECT_EQ(spinner->GetValue(), 0);
  EXPECT_EQ(Text(*spinner), "12:00am");
  Key(spinner.get(), 0, true);
  Key(spinner.get(), 0, false);
  EXPECT_EQ(spinner->GetValue(), 1439);
  EXPECT_EQ(Text(*spinner), "11:59pm");
  EXPECT_EQ(controller.Label(0), kMinus);
  EXPECT_EQ(controller.Label(1), kPlus);
  widgetSystem->clockFormat = 2;
  // 605 is 10 x 60 + 5. The missing "am" is what shows that the clock format was taken into
  // account, as the digits would be the same in the other format.
  spinner->SetValue(605, false);
  EXPECT_EQ(Text(*spinner), "10:05");
}

TEST_F(WidgetSpinner, NumberValuesStopAtTheBoundsAndTheirLabelsGo) {
  auto spinner = Number(0, 10, 9);
  EXPECT_TRUE(controller.labels.empty()) << "no labels while not selected";
  Select(spinner.get(), true);
  EXPECT_TRUE(spinner->IsMinusLabelShown());
  EXPECT_TRUE(spinner->IsPlusLabelShown());
  Key(spinner.get(), 1, true);
  Key(spinner.get(), 1, false);
  EXPECT_EQ(spinner->GetValue(), 10);
  // An empty string means that the newest call for this key carried no text. The plus label goes
  // as soon as the value reaches 10, not at the next press in vain.
  EXPECT_EQ(controller.Label(1), "");
  EXPECT_EQ(controller.Label(0), kMinus);
  Key(spinner.get(), 1, true);
  Key(spinner.get(), 1, false);
  EXPECT_EQ(spinner->GetValue(), 10);
  spinner->SetValue(0, false);
  EXPECT_EQ(controller.Label(0), "");
  EXPECT_EQ(controller.Label(1), kPlus);
  // A number outside the range is held at the nearer bound; compare the named values further down,
  // which wrap.
  spinner->SetValue(-5, false);
  EXPECT_EQ(spinner->GetValue(), 0);
  // The labels use font 5 and no handler; each change is made once.
  const size_t calls = controller.labels.size();
  // The value is 0 already, so the log of label calls must not grow, even with the second argument
  // true.
  spinner->SetValue(0, true);
  EXPECT_EQ(controller.labels.size(), calls);
  EXPECT_EQ(controller.labels.back().font, widgetSystem->GetFont(5));
  EXPECT_EQ(controller.labels.back().handler, nullptr);
  // Deselected: both labels come down.
  Select(spinner.get(), false);
  EXPECT_EQ(controller.Label(0), "");
  EXPECT_EQ(controller.Label(1), "");
}

TEST_F(WidgetSpinner, LinkedSpinnersPushEachOther) {
  auto lower = Number(0, 100, 20);
  auto upper = std::make_unique<CSpinner>(Root(), 6, 150, 228, nullptr, nullptr, nullptr, 0, 100, 40,
                                          false, false, false, nullptr);
  // Each direction needs its own link: this one lets the lower spinner push up, the next one lets
  // the upper spinner push down.
  lower->SetUpperNeighbour(upper.get());
  upper->SetLowerNeighbour(lower.get());
  lower->SetValue(50, false);
  EXPECT_EQ(upper->GetValue(), 50) << "a lower spinner set above its upper neighbour pushes it up";
  lower->SetValue(30, false);
  EXPECT_EQ(upper->GetValue(), 50) << "moving away pushes nothing";
  // The lower spinner stands at 30 here, so 10 crosses it and takes it along. Equal values are
  // allowed, so the pushed spinner ends on the same value and not one beside it.
  upper->SetValue(10, false);
  EXPECT_EQ(lower->GetValue(), 10) << "an upper spinner set below its lower neighbour pushes it down";
  upper->SetValue(60, false);
  EXPECT_EQ(lower->GetValue(), 10);
}

TEST_F(WidgetSpinner, SliderPositions) {
  struct Case {
    int value, x;
  };
  // The positions fit -5 + 6 x (value x 12 / 100, rounded up): 8 gives 0.96, one step, x 1; 9
  // gives 1.08, two steps, x 7. Values outside 0 to 100 count as the nearer end.
  const Case cases[] = {{0, -5}, {1, 1}, {8, 1}, {9, 7}, {50, 31}, {99, 67}, {100, 67}, {-3, -5}, {250, 67}};
  for (const Case& c : cases) {
    EXPECT_EQ(CSlider::MoverX(c.value, true), c.x) << c.value;
    // The bar uses the same steps moved 67 to the left, so it slides in from the left and its 73
    // pixels start at 0 when the value is 100.
    EXPECT_EQ(CSlider::MoverX(c.value, false), c.x - 67) << c.value;
  }
  CSlider slider(Root(), 10, 10, 50, true);
  EXPECT_EQ(slider.GetMover()->GetX(), 31);
  EXPECT_EQ(slider.GetMover()->GetWidth(), 11);
  EXPECT_EQ(slider.GetBackground()->GetX(), 2);
  slider.SetValue(120);
  EXPECT_EQ(slider.GetValue(), 100);
  EXPECT_EQ(slider.GetMover()->GetX(), 67);
  CSlider bar(Root(), 10, 40, 100, false);
  EXPECT_EQ(bar.GetMover()->GetX(), 0) << "the bar is fully in at 100";
  EXPECT_EQ(bar.GetMover()->GetWidth(), 73);
}

TEST_F(WidgetSpinner, SliderFormShowsTheShareOfTheRange) {
  auto spinner = std::make_unique<CSpinner>(Root(), 0, 100, 228, nullptr, nullptr, nullptr, 0, 12, 6,
                                            true, false, false, nullptr);
  ASSERT_NE(spinner->GetSlider(), nullptr);
  // The grey gauge stands at a fixed x, the colour one 103 pixels from the right edge.
  EXPECT_EQ(spinner->GetSlider()->GetX(), BuildTraits::kGrey ? 79 : 228 - 103);
  // 6 is halfway from 0 to 12, and the slider takes its value in percent.
  EXPECT_EQ(spinner->GetSlider()->GetValue(), 50);
  EXPECT_EQ(spinner->GetSlider()->GetMover()->GetX(), 31);
  spinner->SetValue(12, false);
  EXPECT_EQ(spinner->GetSlider()->GetValue(), 100);

  // A range of one value: no division by zero, the gauge at its start.
  auto single = std::make_unique<CSpinner>(Root(), 0, 150, 228, nullptr, nullptr, nullptr, 5, 5, 5,
                                           true, false, false, nullptr);
  EXPECT_EQ(single->GetValue(), 5);
  EXPECT_EQ(single->GetSlider()->GetValue(), 0);
  Select(single.get(), true);
  // With equal bounds the value is at both ends at once, so neither key can move it and neither
  // label is shown.
  Key(single.get(), 1, true);
  Key(single.get(), 1, false);
  EXPECT_EQ(single->GetValue(), 5);
  EXPECT_EQ(controller.Label(0), "");
  EXPECT_EQ(controller.Label(1), "");
}

TEST_F(WidgetSpinner, ATouchOnlyAsksTheListener) {
  test::RecordingHandler listener;
  std::vector<int> requests;
  listener.hook = [&](CFirmwareEvent* e) {
    // The kind is checked before the cast, since static_cast would take any other event for a
    // CSelectEvent as well.
    if (e->GetKind() == BuildTraits::kKindSelect) requests.push_back(static_cast<CSelectEvent*>(e)->GetSelected());
  };
  auto spinner = std::make_unique<CSpinner>(Root(), 0, 100, 228, nullptr, nullptr, nullptr, 0, 12, 6,
                                            true, false, false, nullptr);
  spinner->SetListener(&listener);
  host.Tap(20, 110);  // on the spinner's face
  EXPECT_FALSE(spinner->IsSelected());
  // The request carries the state asked for: 1 while the spinner is not selected, 0 once it is.
  EXPECT_EQ(requests, std::vector<int>{1});
  EXPECT_EQ(widgetSystem->sounds, std::vector<std::string>{"touch"});
  // A touch on the slider's strip counts as a touch on the spinner.
  host.Tap(static_cast<int16_t>(228 - 103 + 10), 100 + 8 + 10);
  EXPECT_EQ(requests, (std::vector<int>{1, 1}));
  // The listener here merely records, so the test has to carry out the selection itself before the
  // next tap can ask for 0.
  Select(spinner.get(), true);
  EXPECT_TRUE(spinner->IsSelected());
  host.Tap(20, 110);
  EXPECT_EQ(requests, (std::vector<int>{1, 1, 0}));
}

TEST_F(WidgetSpinner, ReleaseAndDeselectionReportTheValue) {
  test::RecordingHandler listener;
  auto spinner = Number(0, 100, 50);
  spinner->SetListener(&listener);
  Select(spinner.get(), true);
  Key(spinner.get(), 0, true);
  host.Advance(1000);
  // The press alone gives 49, so a smaller value proves that the timer has stepped too. Steps made
  // while the key is held are not reported; the release sends one event for all of them.
  EXPECT_LT(spinner->GetValue(), 49);
  EXPECT_TRUE(listener.events.empty());
  Key(spinner.get(), 0, false);
  ASSERT_EQ(listener.Kinds(), std::vector<uint8_t>{BuildTraits::kKindValue});

  Key(spinner.get(), 1, true);
  // The plus key is still down and its release is never sent, so the deselection has to do both
  // jobs of a release: report the value and stop the timer.
  Select(spinner.get(), false);
  EXPECT_EQ(listener.Kinds().size(), 2u) << "deselected while held: the value is reported";
  const int value = spinner->GetValue();
  host.Advance(1000);
  EXPECT_EQ(spinner->GetValue(), value) << "and the repetition stops";
}

TEST_F(WidgetSpinner, KeysDoNothingWhileTheDisplayIsOff) {
  auto spinner = Number(0, 100, 50);
  Display(false);
  // The spinner is not selected, but that is not what stops the key: the weekday spinner below
  // takes one without being selected. The display state makes the difference.
  Key(spinner.get(), 1, true);
  EXPECT_EQ(spinner->GetValue(), 50);
  Display(true);
}

TEST_F(WidgetSpinner, ZeroTextReplacesNumberAndUnit) {
  // The number ends at R - 58 and the unit starts at R - 54; the zero text starts at R - 64.
  CTextString off("Off");
  auto spinner = Number(0, 240, 0, &off);
  const int R = spinner->GetRight();
  CDeviceFont* font = widgetSystem->GetFont(3);
  int16_t offWidth = 0, h = 0, unitWidth = 0;
  MeasureText(font, &off, &offWidth, &h);
  MeasureText(font, &unit_, &unitWidth, &h);
  // Rows 100 to 137 are the 38 rows of the face, which is drawn in colours 62 and 63, so black
  // pixels in there belong to the text.
  auto ink = [&]() { return PixelsOf(spinner->GetLeft(), 100, R, 137, kBlack); };
  auto zero = ink();
  ASSERT_FALSE(zero.empty());
  int minX = 999, maxX = -1;
  for (auto [x, y] : zero) minX = std::min(minX, x), maxX = std::max(maxX, x);
  EXPECT_GE(minX, R - 64);
  EXPECT_LE(minX, R - 64 + 2);
  EXPECT_LE(maxX, R - 64 + offWidth);
  spinner->SetValue(7, false);
  EXPECT_EQ(Text(*spinner), "7");
  // Without these two flags the loop would also pass if just the number or just the unit had been
  // drawn.
  bool number = false, unit = false;
  for (auto [x, y] : ink()) {
    EXPECT_TRUE(x <= R - 58 || (x >= R - 54 && x <= R - 54 + unitWidth)) << x;
    number = number || x <= R - 58;
    unit = unit || x >= R - 54;
  }
  EXPECT_TRUE(number);
  EXPECT_TRUE(unit);
}

TEST_F(WidgetSpinner, NamedValuesUseTheCallbackOrWeekdays) {
  auto weekday = std::make_unique<CSpinner>(Root(), 6, 100, 114, nullptr, nullptr, nullptr, 0, 6, 6,
                                            false, false, true, nullptr);
  EXPECT_EQ(Text(*weekday), "Sun");
  Key(weekday.get(), 1, true);
  // The days start with Monday at 0, so Sunday is 6 and one step up wraps to 0.
  EXPECT_EQ(Text(*weekday), "Mon");
  auto named = std::make_unique<CSpinner>(Root(), 6, 150, 114, nullptr, nullptr, nullptr, 1, 3, 2, false,
                                          false, true, [](char* buffer, int16_t value) {
                                            buffer[0] = static_cast<char>('A' + value);
                                            buffer[1] = 0;
                                          });
  EXPECT_EQ(Text(*named), "C");
  named->SetValue(4, false);
  // 4 is past the upper bound 3 and wraps to 1, which the callback turns into 'A' + 1. Holding it
  // at the bound would give "D".
  EXPECT_EQ(Text(*named), "B");
}

TEST_F(WidgetSpinner, DeletingASelectedSpinnerTakesItsLabelsDown) {
  auto spinner = Number(0, 10, 5);
  Select(spinner.get(), true);
  EXPECT_EQ(controller.Label(0), kMinus);
  EXPECT_EQ(controller.Label(1), kPlus);
  // The calls are logged in the controller, which outlives the spinner, so the labels can still be
  // looked up after the deletion.
  spinner.reset();
  EXPECT_EQ(controller.Label(0), "");
  EXPECT_EQ(controller.Label(1), "");
}

}  // namespace
}  // namespace kestro::firmware::wtest
