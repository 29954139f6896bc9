// Events: delivery, ownership and the table of kinds.

#include <gtest/gtest.h>

#include "firmware/support/recording_handler.h"
#include "firmware/support/test_host.h"
#include "kestro/firmware/build_traits.h"
#include "kestro/firmware/events.h"

namespace kestro::firmware {
namespace {

using test::RecordingHandler;
using test::TestHost;

// A timer event that counts its deletions.
struct CountedEvent : CTimerEvent {
  // The event writes through this pointer when it dies, so the counter must outlive it. The
  // identifier 7 is what the first test later finds in the recorder.
  explicit CountedEvent(int* deletions) : CTimerEvent(7), deletions_(deletions) {}
  // Counting instead of setting a flag lets a test tell one deletion from none and from two.
  ~CountedEvent() override { ++*deletions_; }
  int* deletions_;
};

TEST(FirmwareEvents, SendDeliversDeletesAndAnswersTheHandlersResult) {
  TestHost host;
  for (bool answer : {true, false}) {
    int deletions = 0;
    RecordingHandler h;
    h.answer = answer;
    // The hook runs while the handler still has the event, so a count of 0 here and 1 after Send
    // places the deletion between the two.
    h.hook = [&](CFirmwareEvent*) { EXPECT_EQ(deletions, 0) << "deleted before the handler returned"; };
    EXPECT_EQ(CFirmwareEvent::Send(new CountedEvent(&deletions), &h), answer);
    EXPECT_EQ(deletions, 1);
    ASSERT_EQ(h.events.size(), 1u);
    // The event is already deleted at this point, so the identifier has to come from what the
    // recorder kept, not from the event.
    EXPECT_EQ(h.events[0].timerId, 7u);
  }
}

TEST(FirmwareEvents, ForwardInsideAHandlerLeavesExactlyOneDeletionToTheOuterSend) {
  TestHost host;
  int deletions = 0;
  RecordingHandler inner, outer;
  // The inner handler answers false while the outer one answers true, so the two results cannot be
  // mistaken for each other: Forward must give false and Send true.
  inner.answer = false;
  bool forwarded = true;
  outer.hook = [&](CFirmwareEvent* e) {
    forwarded = CFirmwareEvent::Forward(e, &inner);
    EXPECT_EQ(deletions, 0);
  };
  EXPECT_TRUE(CFirmwareEvent::Send(new CountedEvent(&deletions), &outer));
  EXPECT_FALSE(forwarded) << "Forward answers the other handler's result";
  EXPECT_EQ(inner.events.size(), 1u);
  EXPECT_EQ(deletions, 1);
}

TEST(FirmwareEvents, NullHandlersAreTracedAndTheEventIsStillFreed) {
  TestHost host;
  int deletions = 0;
  EXPECT_FALSE(CFirmwareEvent::Send(new CountedEvent(&deletions), nullptr));
  EXPECT_EQ(deletions, 1);
  // The trace names the kind, 5 for a timer event. It begins with a line break and has none at its
  // end.
  EXPECT_EQ(host.AllTraces(), "\nEXCEPTION : tried to send an event of type 5 to null handler");

  host.ClearTraces();
  // This event lives on the stack, so nobody else may delete it. The count stays at 1 from the
  // Send above; its own destructor raises it after the last check, while the counter, declared
  // earlier, still exists.
  CountedEvent kept(&deletions);
  EXPECT_FALSE(CFirmwareEvent::Forward(&kept, nullptr));
  EXPECT_EQ(deletions, 1) << "Forward never deletes";
  EXPECT_EQ(host.AllTraces(), "\nEXCEPTION : tried to forward an event of type 5 to null handler");
}

TEST(FirmwareEvents, AnEventThatCouldNotBeMadeGoesNowhere) {
  TestHost host;
  RecordingHandler h;
  // A null event is dropped without a trace, unlike a null handler, and the handler is not called.
  EXPECT_FALSE(CFirmwareEvent::Send(nullptr, &h));
  EXPECT_FALSE(CFirmwareEvent::Forward(nullptr, &h));
  EXPECT_TRUE(h.events.empty());
  EXPECT_TRUE(host.Traces().empty());
}

TEST(FirmwareEvents, EventsSentFromAHandlerAreHandledCompletelyFirst) {
  TestHost host;
  RecordingHandler second;
  RecordingHandler first;
  std::vector<std::string> order;
  second.hook = [&](CFirmwareEvent*) { order.push_back("second"); };
  first.hook = [&](CFirmwareEvent*) {
    order.push_back("first begins");
    // Send is a direct call, not a queue: the second handler has finished before this line
    // returns, which puts "second" between the two entries of the first handler.
    CFirmwareEvent::Send(new CAlarmEvent(), &second);
    order.push_back("first ends");
  };
  CFirmwareEvent::Send(new CAlarmEvent(), &first);
  EXPECT_EQ(order, (std::vector<std::string>{"first begins", "second", "first ends"}));
}

TEST(FirmwareEvents, KindsOfTheColourBuild) {
  CWidget* w = nullptr;
  struct Row {
    std::unique_ptr<CFirmwareEvent> event;
    int kind;
  };
  // The numbers have gaps, such as 4 and 12, so a kind cannot be worked out from a row's place.
  // CListEvent takes its kind as the last argument, which is why one class fills two rows.
  Row rows[] = {
      {std::make_unique<CKeyEvent>(3, 1), 0},
      {std::make_unique<CPenEvent>(1, 2, 1), 1},
      {std::make_unique<CButtonEvent>(1, w), 2},
      {std::make_unique<CWidgetPenEvent>(1, 2, 1, w, 0), 3},
      {std::make_unique<CTimerEvent>(1), 5},
      {std::make_unique<CLearnResultEvent>(1), 6},
      {std::make_unique<CByteEvent>(1), 7},
      {std::make_unique<CAlarmEvent>(), 8},
      {std::make_unique<CAlarmWakeEvent>(), 9},
      {std::make_unique<CModeEvent>(2), 10},
      {std::make_unique<CNavigationEvent>(1, w), 11},
      {std::make_unique<CChannelEvent>(1, 'A'), 13},
      {std::make_unique<CValueEvent>(w), 14},
      {std::make_unique<CSelectEvent>(w, 1), 15},
      {std::make_unique<CMenuEvent>(4), 16},
      {std::make_unique<CSplashDoneEvent>(0, 1), 17},
      {std::make_unique<CLowMemoryEvent>(), 22},
      {std::make_unique<CAnswerEvent>(2), 23},
      {std::make_unique<CListEvent>(w, 3, w, 50), 50},
      {std::make_unique<CListEvent>(w, 3, w, 51), 51},
  };
  for (const Row& r : rows) {
    const CFirmwareEvent& e = *r.event;
    // typeid on a reference to a polymorphic class gives the class of the actual object, so a
    // failure names the event at fault.
    EXPECT_EQ(e.GetKind(), r.kind) << typeid(e).name();
  }
  // The derived classes keep their base's payload.
  CWidgetPenEvent wp(4, 5, 1, w, 1);
  CPenEvent& asPen = wp;
  EXPECT_EQ(asPen.GetX(), 4);
  EXPECT_EQ(wp.GetOrigin(), 1);
}

TEST(FirmwareEvents, TheGreyBuildDeclaresItsOwnNumbers) {
  using G = GreyBuildTraits;
  // The same number means different things in the two builds: 10 is the menu event here but the
  // mode event in the colour table above.
  EXPECT_EQ(G::kKindMenu, 10);
  EXPECT_EQ(G::kKindMode, 11);
  EXPECT_EQ(G::kKindValue, 12);
  EXPECT_EQ(G::kKindSelect, 13);
  EXPECT_EQ(G::kKindLowMemory, 14);
  EXPECT_EQ(G::kKindAnswer, 15);
  EXPECT_EQ(G::kKindNavigation, kNoEventKind);
  EXPECT_EQ(G::kModeSetup, 8);
  EXPECT_EQ(G::kModeTry, 9);
  // Both modes are one higher in the colour build, so 9 is the try mode in one build and the setup
  // mode in the other.
  EXPECT_EQ(ColourBuildTraits::kModeSetup, 9);
  EXPECT_EQ(ColourBuildTraits::kModeTry, 10);
  EXPECT_EQ(G::kHardKeyCount, 8);
  EXPECT_EQ(ColourBuildTraits::kHardKeyCount, 10);
}

}  // namespace
}  // namespace kestro::firmware
