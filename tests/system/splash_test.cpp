// The splash animation on its own: the step table's timing, the tap, and rows whose image is
// missing.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "firmware/support/recording_handler.h"
#include "firmware/support/test_host.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/rom_file_store.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/runtime/splash_animation.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;

constexpr uint32_t kWhiteRgb = 0xFFFFFF;
constexpr uint32_t kBlackRgb = 0x000000;

struct DoneListener : CEventHandler {
  explicit DoneListener(TestHost* h) : host(h) {}
  bool HandleEvent(CFirmwareEvent* event) override {
    if (event->GetKind() != BuildTraits::kKindSplashDone) return false;
    auto* done = static_cast<CSplashDoneEvent*>(event);
    events.push_back({host->Now(), done->GetValue(), done->GetFlag()});
    return true;
  }
  struct Done {
    uint64_t at;
    int value;
    int flag;
  };
  TestHost* host;
  std::vector<Done> events;
};

class SplashTest : public ::testing::Test {
 protected:
  SplashTest() {
    system = std::make_unique<TestSystem>();
    Display(true);
    root = new CFrameWidget(nullptr, 0, 0, 240, 320);
    root->SetColors(215, 215, 215, 215);
    root->Show(true);
  }
  ~SplashTest() override {
    CSplashAnimation::DeleteAll();
    delete root;
    system.reset();
    SetActiveRomStore(nullptr);
  }

  CSplashAnimation* StartFullScreen(uint8_t colour = 215) {
    auto* splash = new CSplashAnimation();
    splash->SetListener(&listener);
    start = host.Now();
    splash->Start(root, 0, 0, 240, 320, colour);
    return splash;
  }
  uint32_t Pixel(int x, int y) const { return host.FrameBuffer()->Pixel(x, y); }

  TestHost host;
  std::unique_ptr<TestSystem> system;
  CFrameWidget* root = nullptr;
  DoneListener listener{&host};
  uint64_t start = 0;
};

TEST_F(SplashTest, StepsFollowTheTableAndEndAfter2806Ms) {
  int timersBefore = LiveHalTimers();
  CSplashAnimation* splash = StartFullScreen();
  // (time since the start, the next row to draw): groups end at each row with a delay.
  const struct {
    uint64_t at;
    int next;
  } kCheckpoints[] = {{0, 0},       {1, 1},       {275, 1},     {276, 2},     {1595, 25},   {1596, 26},
                      {1815, 26},   {1816, 27},   {2365, 27},   {2366, 28},   {2750, 34},   {2751, 35},
                      {2805, 35}};
  for (const auto& c : kCheckpoints) {
    host.Advance(start + c.at - host.Now());
    SCOPED_TRACE(c.at);
    EXPECT_EQ(splash->GetNextStep(), c.next);
    EXPECT_TRUE(listener.events.empty());
  }
  // The last two rows have no delay: they are drawn with the finish, 55 ms after row 34.
  host.Advance(1);
  ASSERT_EQ(listener.events.size(), 1u);
  EXPECT_EQ(listener.events[0].at, start + 1 + 2805);
  EXPECT_EQ(listener.events[0].value, 1);
  EXPECT_EQ(listener.events[0].flag, 0);
  EXPECT_EQ(CSplashAnimation::LiveCount(), 0);
  EXPECT_EQ(LiveHalTimers(), timersBefore);
  // The tap catcher went with it.
  EXPECT_EQ(CWidget::HitTest(120, 160), root);
  host.Advance(5000);
  EXPECT_EQ(listener.events.size(), 1u);
}

TEST_F(SplashTest, ATapEndsItWithValueZero) {
  StartFullScreen();
  host.Advance(700);
  EXPECT_NE(dynamic_cast<CTapCatcher*>(CWidget::HitTest(120, 160)), nullptr);
  host.Touch(120, 160, true);
  ASSERT_EQ(listener.events.size(), 1u);
  EXPECT_EQ(listener.events[0].value, 0);
  EXPECT_EQ(listener.events[0].at, start + 700);
  host.Touch(120, 160, false);
  host.Advance(5000);
  EXPECT_EQ(listener.events.size(), 1u);
  EXPECT_EQ(CSplashAnimation::LiveCount(), 0);
  EXPECT_EQ(CWidget::HitTest(120, 160), root);
}

TEST_F(SplashTest, ARowWithoutItsImageStillFillsAndWaits) {
  // A file store without any picture: only the fills of the table remain.
  std::vector<uint8_t> empty = BuildRomStore({});
  RomFileStore store(empty.data(), empty.size());
  SetActiveRomStore(&store);
  StartFullScreen(0);
  EXPECT_EQ(Pixel(0, 315), kBlackRgb);
  // Row 30 (fill 0,309-239,319) comes 2530 ms after the start, row 31 (0,258-239,308) 55 ms later,
  // row 34 (0,104-239,154) at 2750 ms; the delays of the picture-less rows still apply.
  host.Advance(start + 2530 - host.Now());
  EXPECT_EQ(Pixel(0, 315), kBlackRgb);
  host.Advance(1);
  EXPECT_EQ(Pixel(0, 315), kWhiteRgb);
  EXPECT_EQ(Pixel(239, 309), kWhiteRgb);
  EXPECT_EQ(Pixel(0, 308), kBlackRgb);
  host.Advance(55);
  EXPECT_EQ(Pixel(0, 258), kWhiteRgb);
  EXPECT_EQ(Pixel(0, 257), kBlackRgb);
  host.Advance(start + 2751 - host.Now());
  EXPECT_EQ(Pixel(100, 104), kWhiteRgb);
  EXPECT_EQ(Pixel(100, 103), kBlackRgb);
  EXPECT_EQ(Pixel(5, 5), kBlackRgb);
  EXPECT_TRUE(listener.events.empty());
  host.Advance(55);
  ASSERT_EQ(listener.events.size(), 1u);
  EXPECT_EQ(listener.events[0].at, start + 2806);
}

}  // namespace
}  // namespace kestro::test
