// The panel picture and the wxDC canvas on a display of the program's own: line thickness at zoom,
// selection colours, and toolkit bitmaps of configuration bitmaps freed on a worker thread.

#include "support/wx_test_environment.h"

#include <wx/app.h>
#include <wx/image.h>

#include <thread>

#include "kestro/app/gui/editor_app.h"
#include "kestro/panel/gui/dc_canvas.h"
#include "kestro/panel/gui/panel_doc.h"
#include "model/model_test_util.h"
#include "panel/panel_fixture.h"

wxIMPLEMENT_APP_NO_MAIN(kestro::app::CEditorApp);

namespace kestro::test {
namespace {

uint32_t Grey(uint32_t) { return 0xC0C0C0; }
const wxFont* NoFont(int) { return nullptr; }

TEST(PanelPicture, LinesAndTheSelectionFrameAreZoomPixelsThick) {
  NEED_DISPLAY();
  PanelFixture f;
  f.editor->Grids().V()[0] = 6;
  f.AddButton(50, 50, 20, 20);
  f.editor->Select(f.panel, 0);
  f.editor->SetFocus(true);
  f.editor->SetZoom(3);
  panel::PanelPicture picture;
  picture.Build(f.panel, 219, 3, f.editor->Overlay(), Grey, NoFont);
  const wxImage image = picture.Zoomed().ConvertToImage();
  ASSERT_EQ(image.GetWidth(), 720);
  ASSERT_EQ(image.GetHeight(), 657);
  auto blue = [&](int x, int y) { return image.GetRed(x, y) == 0 && image.GetGreen(x, y) == 0 && image.GetBlue(x, y) == 255; };
  auto red = [&](int x, int y) { return image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 0 && image.GetBlue(x, y) == 0; };
  EXPECT_FALSE(blue(17, 30));
  EXPECT_TRUE(blue(18, 30));
  EXPECT_TRUE(blue(20, 30));
  EXPECT_FALSE(blue(21, 30));
  // The frame lies just outside the 20 x 20 button at (50, 50): panel rows and columns 49 and 70.
  for (int y : {147, 148, 149}) EXPECT_TRUE(red(180, y)) << y;
  EXPECT_FALSE(red(180, 146));
  EXPECT_FALSE(red(180, 150));
  EXPECT_TRUE(red(212, 180));
  EXPECT_FALSE(red(209, 180));
  // Without the focus the frame is black.
  f.editor->SetFocus(false);
  picture.Build(f.panel, 219, 3, f.editor->Overlay(), Grey, NoFont);
  const wxImage again = picture.Zoomed().ConvertToImage();
  EXPECT_EQ(again.GetRed(180, 148), 0);
  EXPECT_EQ(again.GetBlue(180, 148), 0);
  EXPECT_EQ(picture.BuildCount(), 2);
}

TEST(PanelPicture, ARepaintWithoutAChangeDrawsNothing) {
  NEED_DISPLAY();
  PanelFixture f;
  f.AddButton(10, 10);
  panel::PanelPicture picture;
  auto build = [&] { picture.Build(f.panel, 219, 1, f.editor->Overlay(), Grey, NoFont); };
  picture.Ensure(build);
  picture.Ensure(build);  // uncovered, scrolled: no change
  EXPECT_EQ(picture.BuildCount(), 1);
  picture.Invalidate();  // the view's Redraw after a change
  picture.Ensure(build);
  EXPECT_EQ(picture.BuildCount(), 2);
}

TEST(DrawCache, ABitmapFreedOnAWorkerLeavesItsToolkitBitmapToTheGuiThread) {
  NEED_DISPLAY();
  FakeModelHost model;
  auto bitmap = MakeBitmap(16, 8);
  const int before = panel::WxBitmapCache::LiveBitmaps();
  const wxBitmap* drawn = panel::GetDrawBitmap(*bitmap);
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->GetWidth(), 16);
  EXPECT_EQ(panel::GetDrawBitmap(*bitmap), drawn);  // kept
  EXPECT_EQ(panel::WxBitmapCache::LiveBitmaps(), before + 1);
  // A document worker frees the bitmap: its toolkit bitmap waits for the GUI thread.
  std::thread worker([&] { bitmap = RefPtr<CDovBitmap>(); });
  worker.join();
  EXPECT_EQ(panel::WxBitmapCache::LiveBitmaps(), before + 1);
  wxTheApp->ProcessPendingEvents();
  EXPECT_EQ(panel::WxBitmapCache::LiveBitmaps(), before);
}

}  // namespace
}  // namespace kestro::test
