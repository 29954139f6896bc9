// The grey build's falling-blocks game over the grey System: its keys (0 left, 1 right, 2 drop,
// 3 rotate, 4 pause, 5 new game, 6 restart), its one cell picture and its side panel.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "firmware/support/png_writer.h"
#include "kestro/firmware/events.h"
#include "kestro/firmware/timer.h"
#include "kestro/screens/games.h"
#include "kestro/screens/stroke_tracker.h"
#include "system/system_support.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;

struct GreyBlocks : ::testing::Test {
  void SetUp() override {
    run.UseFixture("rich_60001.kvf");
    run.StoreSettings(SettingsBlock(10, 4));
    run.Start();
    CBlocksGame::SetPaused(false);
    game = new CBlocksGame(run.System().GetRoot());
    game->Random().Seed(7);
    // The first event is only swallowed: the piece does not fall.
    const int row = game->GetPiece()->GetRow();
    Fall();
    EXPECT_EQ(game->GetPiece()->GetRow(), row);
  }
  void TearDown() override {
    delete game;
    CBlocksGame::SetPaused(false);
  }
  void Fall() { SendTimerTo(game, CBlocksGame::kFallTimer); }
  void Key(uint8_t code, bool pressed = true) { SendKeyTo(game, code, pressed); }
  // Where the piece is and how it stands.
  std::string Piece() const {
    const CBlockPiece* p = game->GetPiece();
    if (!p) return "none";
    return std::to_string(p->GetColumn()) + "," + std::to_string(p->GetRow()) + " " + std::to_string(p->GetWidth()) +
           "x" + std::to_string(p->GetHeight());
  }
  FirmwareRun run;
  CBlocksGame* game = nullptr;
};

TEST_F(GreyBlocks, TheHardKeysMoveTurnAndDropAndTurnsAreRefusedByWallsAndNeighbours) {
  // An upright bar at the right wall: a turn would reach past column 9.
  game->SetPiece(new CBlockPiece(game, 6, 9, 0));
  Key(3);
  EXPECT_EQ(Piece(), "9,0 1x4");
  Key(1);
  Key(1, false);
  EXPECT_EQ(Piece(), "9,0 1x4");
  // Held left moves at once and repeats every 200 ms; the release stops the repeat.
  Key(0);
  EXPECT_EQ(Piece(), "8,0 1x4");
  EXPECT_EQ(game->GetRepeatTimer()->GetPeriod(), 200u);
  CTimerEvent repeat(CBlocksGame::kRepeatTimer);
  game->HandleEvent(&repeat);
  game->HandleEvent(&repeat);
  EXPECT_EQ(Piece(), "6,0 1x4");
  Key(0, false);
  EXPECT_FALSE(game->HandleEvent(&repeat));
  EXPECT_EQ(game->GetRepeatTimer()->GetPeriod(), 0u);
  // A neighbour where the turned bar would lie refuses the turn.
  game->SetCell(8, 0, 1);
  Key(3);
  EXPECT_EQ(Piece(), "6,0 1x4");
  game->SetCell(8, 0, 0);
  Key(3);
  EXPECT_EQ(Piece(), "6,0 4x1");
  // Key 2 drops it to the bottom; it lands at the next fall step for one point.
  Key(2);
  EXPECT_EQ(Piece(), "6,19 4x1");
  Fall();
  for (int c = 6; c < 10; ++c) EXPECT_TRUE(game->IsFilled(c, 19)) << c;
  EXPECT_EQ(game->GetScore(), 1u);
}

TEST_F(GreyBlocks, TwoRowsAdd21AndTheScoreWrapsToEightZerosDrawnInTheBox) {
  for (int c = 1; c < CBlocksGame::kColumns; ++c) {
    game->SetCell(c, 18, 1);
    game->SetCell(c, 19, 1);
  }
  game->SetPiece(new CBlockPiece(game, 6, 0, 16));
  Fall();
  EXPECT_EQ(game->GetScore(), 21u);
  EXPECT_EQ(game->GetFallPeriod(), 500u);
  game->AddScore(80);  // 101: above 100 points the fall period is 400 ms
  EXPECT_EQ(game->GetFallTimer()->GetPeriod(), 400u);
  game->AddScore(99999999 - 101);
  game->AddScore(1);
  EXPECT_EQ(game->GetScore(), 0u);

  // The board, the panel and the score box in the four greys.
  const EmuBitmap* lcd = run.host.FrameBuffer();
  ASSERT_NE(lcd, nullptr);
  const uint32_t black = lcd->Pixel(160, 0);
  const uint32_t light = lcd->Pixel(162, 2);
  EXPECT_NE(black, light);
  EXPECT_EQ(lcd->Pixel(239, 319), black);
  EXPECT_EQ(lcd->Pixel(237, 317), light);
  EXPECT_NE(lcd->Pixel(0, 0), black);  // a free cell is white
  bool textDrawn = false;
  for (int y = 20; y <= 36 && !textDrawn; ++y) {
    for (int x = 164; x <= 236 && !textDrawn; ++x) textDrawn = lcd->Pixel(x, y) != light;
  }
  EXPECT_TRUE(textDrawn);
  EXPECT_EQ(lcd->Pixel(163, 37), light);  // below the box
  const std::string folder = std::string(KESTRO_BINARY_DIR) + "/tests/system/pictures";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(WritePng(*lcd, folder + "/grey_blocks_game.png", 2));
}

TEST_F(GreyBlocks, PausedOrOverTheKeysAndTheFallRestUntilKeyFive) {
  game->SetPiece(new CBlockPiece(game, 0, 4, 2));
  Key(4);
  ASSERT_TRUE(CBlocksGame::IsPaused());
  for (uint8_t k : {0, 1, 2, 3}) {
    Key(k);
    Key(k, false);
  }
  Fall();
  EXPECT_EQ(Piece(), "4,2 3x2");
  // A new game stays paused until key 4.
  Key(5);
  EXPECT_TRUE(CBlocksGame::IsPaused());
  const std::string fresh = Piece();
  Fall();
  EXPECT_EQ(Piece(), fresh);
  Key(4);
  Fall();
  EXPECT_NE(Piece(), fresh);

  // Game over: a landing in the top row.
  for (int r = 1; r < CBlocksGame::kRows; ++r) game->SetCell(0, r, 1);
  game->SetPiece(new CBlockPiece(game, 6, 0, -3));
  const size_t tones = run.host.Tones().size();
  Fall();
  EXPECT_EQ(Piece(), "none");
  EXPECT_EQ(game->GetFallTimer()->GetPeriod(), 0u);
  EXPECT_EQ(run.host.Tones().size(), tones + 1);
  for (uint8_t k : {0, 1, 2, 3}) Key(k);
  Fall();
  EXPECT_EQ(Piece(), "none");
  Key(5);
  EXPECT_NE(Piece(), "none");
  EXPECT_FALSE(game->IsFilled(0, 19));
}

TEST_F(GreyBlocks, KeySixAsksTheSystemForARestart) {
  ASSERT_FALSE(run.System().IsRevertRequested());
  Key(6);
  EXPECT_TRUE(run.System().IsRevertRequested());
}

// Mouse mode's stroke tracker as the grey program makes it: switched on it registers for the soft
// keys and steps every 25 ms; switched off it lets both go and stops its timers.
TEST(GreyStrokeTracker, OnRegistersForTheSoftKeysAndOffStopsEverything) {
  FirmwareRun run;
  run.UseFixture("rich_60001.kvf");
  run.Start();
  CStrokeTracker tracker;
  tracker.Enable(true);
  EXPECT_EQ(run.System().GetSoftKeyReceiver(), &tracker);
  EXPECT_EQ(tracker.GetTimer(1)->GetPeriod(), 25u);
  tracker.Enable(false);
  EXPECT_EQ(run.System().GetSoftKeyReceiver(), nullptr);
  for (uint32_t id = 0; id < CStrokeTracker::kTimers; ++id) EXPECT_FALSE(tracker.GetTimer(id)->IsRunning()) << id;
}

}  // namespace
}  // namespace kestro::test
