// The widget tree and its redraw, checked with widgets that record what they paint.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>

#include "firmware/support/recording_handler.h"
#include "firmware/support/test_host.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/widget.h"

namespace kestro::firmware {
namespace {

using test::TestHost;

// Pixel arrays in these tests are row by row: pixel (x, y) is at y * W + x, with x from 0 to 239
// and y from 0 to 319.
constexpr int W = 240;
constexpr int H = 320;

// The LCD as the widgets painted it: who painted each pixel last, and how often since Reset.
struct Canvas {
  // 0 means nobody has painted the pixel; the root's tag is 1 and the other widgets' tags are
  // higher.
  std::vector<int> owner = std::vector<int>(W * H, 0);
  std::vector<int> count = std::vector<int>(W * H, 0);
  std::vector<CScreenRect> draws;
  // Leaves owner alone: an operation repaints only part of the LCD, and the rest must still show
  // what earlier operations painted.
  void Reset() {
    std::fill(count.begin(), count.end(), 0);
    draws.clear();
  }
  // Counts paintings, not distinct pixels: a pixel painted twice adds 2.
  long Painted() const {
    long n = 0;
    for (int c : count) n += c;
    return n;
  }
  int MaxCount() const { return *std::max_element(count.begin(), count.end()); }
};

// Stands in for a real widget: instead of drawing it writes its tag into the shared canvas, which
// the canvas_ pointer does not own. The tag is what links a pixel back to its widget.
class Painter : public CWidget {
 public:
  Painter(Canvas* canvas, int tag, CWidget* parent, int x, int y, int w, int h)
      : CWidget(parent, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                static_cast<int16_t>(h)),
        canvas_(canvas),
        tag_(tag) {}
  // The edges are inclusive, so l = 20 and r = 39 are 20 columns. A failed ASSERT returns from
  // this call before the arrays are indexed out of range, and the test itself goes on.
  void Draw(int16_t l, int16_t t, int16_t r, int16_t b) override {
    canvas_->draws.push_back(CScreenRect{l, t, r, b});
    for (int y = t; y <= b; ++y) {
      for (int x = l; x <= r; ++x) {
        ASSERT_TRUE(x >= 0 && x < W && y >= 0 && y < H) << "drawn outside the LCD";
        ASSERT_TRUE(GetRect().Contains(x, y)) << "drawn outside the widget";
        canvas_->owner[y * W + x] = tag_;
        ++canvas_->count[y * W + x];
      }
    }
  }
  int Tag() const { return tag_; }

 private:
  Canvas* canvas_;
  int tag_;
};

// Painter's algorithm over the tree: what a full repaint would show.
void Reference(const CWidget* w, const CScreenRect& clip, std::vector<int>& out) {
  // A hidden widget hides its whole subtree, so the children are not visited either.
  if (!w->IsVisible()) return;
  // The clip narrows at each level: a child gets the part of its parent that is itself inside all
  // ancestors.
  CScreenRect r = w->GetRect().Intersect(clip);
  if (r.IsEmpty()) return;
  // The cast is unchecked, so each widget in a tree given to this function must be a Painter or
  // derive from it.
  int tag = static_cast<const Painter*>(w)->Tag();
  for (int y = std::max<int>(r.top, 0); y <= std::min<int>(r.bottom, H - 1); ++y)
    for (int x = std::max<int>(r.left, 0); x <= std::min<int>(r.right, W - 1); ++x) out[y * W + x] = tag;
  // Children run from the bottom-most to the top-most and come after their parent, so a later
  // write wins just as the upper widget does on the LCD.
  for (const CWidget* c = w->GetFirstChild(); c; c = c->GetNextSibling()) Reference(c, r, out);
}

class FirmwareWidgets : public ::testing::Test {
 protected:
  // The root is the first widget without a parent and so becomes the one GetRoot returns. Showing
  // it gives the whole LCD tag 1, and the Reset then clears the counts, so a test starts from a
  // painted screen with nothing counted.
  void SetUp() override {
    root_ = std::make_unique<Painter>(&canvas_, 1, nullptr, 0, 0, W, H);
    ASSERT_EQ(CWidget::GetRoot(), root_.get());
    root_->Show(true);
    canvas_.Reset();
  }
  // Frees the widgets still in the tree along with the root, while the canvas and the host exist.
  void TearDown() override { root_.reset(); }

  // The new widget is hidden and belongs to its parent, so a test need not delete it. Tags count
  // up from 2 and are not reused, which keeps each pixel's painter unambiguous.
  Painter* Make(CWidget* parent, int x, int y, int w, int h) {
    return new Painter(&canvas_, nextTag_++, parent, x, y, w, h);
  }
  // The screen equals a full repaint and no pixel was painted twice since the last Reset.
  void ExpectConsistent(const std::string& what) {
    std::vector<int> ref(W * H, 0);
    Reference(root_.get(), root_->GetRect(), ref);
    // Holds only for what was painted since the last Reset, so a test must reset before an
    // operation that may repaint the same pixels.
    EXPECT_LE(canvas_.MaxCount(), 1) << what << ": a pixel was painted twice";
    long wrong = 0;
    for (int i = 0; i < W * H; ++i) wrong += canvas_.owner[i] != ref[i];
    EXPECT_EQ(wrong, 0) << what << ": pixels differ from a full repaint";
  }
  // Pixels painted since the last Reset, as a set of (x, y) within the rectangle.
  long PaintedIn(const CScreenRect& r) const {
    // The rectangle must lie within the LCD, as the index is not checked.
    long n = 0;
    for (int y = r.top; y <= r.bottom; ++y)
      for (int x = r.left; x <= r.right; ++x) n += canvas_.count[y * W + x];
    return n;
  }

  TestHost host_;
  Canvas canvas_;
  std::unique_ptr<Painter> root_;
  int nextTag_ = 2;
};

TEST_F(FirmwareWidgets, ConstructionPlacesWidgetsRelativeToTheParentAndHidden) {
  Painter* a = Make(root_.get(), 20, 30, 100, 50);
  Painter* b = Make(a, 5, 6, 10, 10);
  EXPECT_EQ(a->GetLeft(), 20);
  // Right and bottom are the last pixels inside: 20 + 100 - 1 = 119 and 30 + 50 - 1 = 79.
  EXPECT_EQ(a->GetRight(), 119);
  EXPECT_EQ(a->GetBottom(), 79);
  // GetLeft and GetTop are LCD coordinates, 20 + 5 and 30 + 6, while GetX and GetY stay relative
  // to the parent.
  EXPECT_EQ(b->GetLeft(), 25);
  EXPECT_EQ(b->GetTop(), 36);
  EXPECT_EQ(b->GetX(), 5);
  EXPECT_EQ(b->GetY(), 6);
  EXPECT_FALSE(a->IsShown());
  EXPECT_FALSE(a->IsEnabled());
  EXPECT_EQ(a->GetId(), 0u);
  EXPECT_EQ(canvas_.Painted(), 0);
  // Children form a ring from the bottom-most to the top-most.
  Painter* c = Make(root_.get(), 0, 0, 5, 5);
  EXPECT_EQ(root_->GetFirstChild(), a);
  EXPECT_EQ(a->GetNextSibling(), c);
  EXPECT_EQ(c->GetNextSibling(), nullptr);
}

TEST_F(FirmwareWidgets, ChildrenAreClippedToTheirAncestors) {
  Painter* parent = Make(root_.get(), 20, 20, 100, 100);
  // The parent spans x 20 to 119. This child spans 10 to 39 and loses its first ten columns; the
  // next one starts at 170 and has nothing left.
  Painter* partly = Make(parent, -10, 10, 30, 10);
  Painter* outside = Make(parent, 150, 10, 30, 10);
  partly->Show(true);
  outside->Show(true);
  EXPECT_EQ(canvas_.Painted(), 0) << "the parent is hidden";
  parent->Show(true);
  ExpectConsistent("show");
  for (const CScreenRect& d : canvas_.draws) {
    EXPECT_GE(d.left, 20) << "nothing left of the parent";
  }
  canvas_.Reset();
  outside->Invalidate();
  EXPECT_TRUE(canvas_.draws.empty()) << "a child entirely outside its parent never draws";
  partly->Invalidate();
  ASSERT_EQ(canvas_.draws.size(), 1u);
  EXPECT_EQ(canvas_.draws[0], (CScreenRect{20, 30, 39, 39}));
}

TEST_F(FirmwareWidgets, HidingPaintsExactlyWhatBecomesUncovered) {
  Painter* lower = Make(root_.get(), 10, 10, 100, 100);
  Painter* upper = Make(root_.get(), 60, 60, 100, 100);
  lower->Show(true);
  upper->Show(true);
  canvas_.Reset();
  upper->Show(false);
  ExpectConsistent("hide the upper");
  // Each uncovered pixel is painted once: the 50 by 50 overlap by the lower widget, the rest by
  // the root.
  EXPECT_EQ(canvas_.Painted(), 100 * 100) << "the upper's whole rectangle, by the lower and the root";
  upper->Show(true);
  canvas_.Reset();
  lower->Show(false);
  ExpectConsistent("hide the lower");
  // The lower spans 10 to 109 and the upper 60 to 159 both ways, so 60 to 109, 50 by 50 pixels,
  // stays covered and is not painted.
  EXPECT_EQ(canvas_.Painted(), 100 * 100 - 50 * 50) << "only what the upper does not cover";
}

TEST_F(FirmwareWidgets, ShowingAndHidingTwiceDoesNothingTheSecondTime) {
  Painter* a = Make(root_.get(), 10, 10, 50, 50);
  a->Show(true);
  EXPECT_EQ(canvas_.Painted(), 2500);
  canvas_.Reset();
  a->Show(true);
  EXPECT_EQ(canvas_.Painted(), 0);
  a->Show(false);
  canvas_.Reset();
  a->Show(false);
  EXPECT_EQ(canvas_.Painted(), 0);
}

TEST_F(FirmwareWidgets, AShownChildOfAHiddenParentIsNotVisibleUntilTheParentIs) {
  Painter* parent = Make(root_.get(), 10, 10, 100, 100);
  Painter* child = Make(parent, 10, 10, 20, 20);
  child->Show(true);
  EXPECT_TRUE(child->IsShown());
  EXPECT_FALSE(child->IsVisible());
  // Both calls on a shown child must stay silent, because visibility needs each ancestor shown as
  // well.
  child->Invalidate();
  child->InvalidateArea(0, 0, 5, 5);
  EXPECT_EQ(canvas_.Painted(), 0);
  parent->Show(true);
  EXPECT_TRUE(child->IsVisible());
  ExpectConsistent("parent shown");
  parent->Show(false);
  EXPECT_FALSE(child->IsVisible());
  EXPECT_TRUE(child->IsShown());
}

TEST_F(FirmwareWidgets, MovingOnePixelPaintsTheStripAndTheNewRectangleOnly) {
  Painter* a = Make(root_.get(), 10, 10, 50, 40);
  a->Show(true);
  canvas_.Reset();
  // Columns 10 to 59 become 11 to 60. Column 10 goes back to the root, and the widget is painted
  // whole at its new place although 49 columns overlap.
  a->MoveTo(11, 10);
  ExpectConsistent("move");
  EXPECT_EQ(PaintedIn(CScreenRect{10, 10, 10, 49}), 40) << "the strip left behind";
  EXPECT_EQ(PaintedIn(CScreenRect{11, 10, 60, 49}), 50 * 40) << "the new rectangle";
  EXPECT_EQ(canvas_.Painted(), 40 + 50 * 40);
  EXPECT_EQ(a->GetX(), 11);
}

TEST_F(FirmwareWidgets, MovingAParentMovesItsChildren) {
  Painter* parent = Make(root_.get(), 10, 10, 100, 100);
  Painter* child = Make(parent, 5, 5, 10, 10);
  parent->MoveTo(50, 60);
  EXPECT_EQ(child->GetLeft(), 55);
  EXPECT_EQ(child->GetTop(), 65);
  EXPECT_EQ(child->GetX(), 5);
  EXPECT_EQ(canvas_.Painted(), 0) << "a hidden widget moves without painting";
  // MoveTo takes coordinates relative to a parent, and the root has none.
  root_->MoveTo(5, 5);
  EXPECT_EQ(root_->GetLeft(), 0) << "a widget without a parent does not move";
}

TEST_F(FirmwareWidgets, BringToFrontPaintsWhatTheLaterSiblingsCovered) {
  Painter* a = Make(root_.get(), 10, 10, 100, 100);
  Painter* b = Make(root_.get(), 60, 60, 100, 100);
  Painter* c = Make(root_.get(), 200, 200, 20, 20);
  a->Show(true);
  b->Show(true);
  c->Show(true);
  canvas_.Reset();
  a->BringToFront();
  ExpectConsistent("bring to front");
  // Only the part b covered, x and y from 60 to 109, changes its painter; c does not overlap a and
  // costs nothing.
  EXPECT_EQ(canvas_.Painted(), 50 * 50);
  EXPECT_EQ(c->GetNextSibling(), a);
  canvas_.Reset();
  a->BringToFront();
  EXPECT_EQ(canvas_.Painted(), 0) << "the top-most child stays and paints nothing";
}

TEST_F(FirmwareWidgets, HitTestFindsTheTopMostDeepestVisibleWidget) {
  Painter* a = Make(root_.get(), 10, 10, 100, 100);
  Painter* b = Make(root_.get(), 60, 60, 100, 100);
  Painter* inB = Make(b, 10, 10, 20, 20);
  Painter* hidden = Make(b, 40, 40, 20, 20);
  a->Show(true);
  b->Show(true);
  inB->Show(true);
  // The point lies in a, b and inB. b is above a, and inB, spanning 70 to 89, is the deepest
  // there.
  EXPECT_EQ(CWidget::HitTest(80, 80), inB);
  EXPECT_EQ(CWidget::HitTest(65, 65), b);
  // The hidden child spans 100 to 119 and would contain this point if it counted.
  EXPECT_EQ(CWidget::HitTest(105, 105), b) << "hidden children do not count";
  EXPECT_EQ(CWidget::HitTest(20, 20), a);
  EXPECT_EQ(CWidget::HitTest(200, 20), root_.get());
  EXPECT_EQ(CWidget::HitTest(-1, 5), nullptr);
  // The last column is 239, so 240 is just outside and no widget is found.
  EXPECT_EQ(CWidget::HitTest(240, 5), nullptr);
  (void)hidden;
}

TEST_F(FirmwareWidgets, SetParentLeavesTheWidgetHiddenAtTheSameRelativePlace) {
  Painter* p1 = Make(root_.get(), 10, 10, 100, 100);
  Painter* p2 = Make(root_.get(), 120, 150, 100, 100);
  Painter* w = Make(p1, 7, 8, 20, 20);
  Painter* grandchild = Make(w, 1, 1, 5, 5);
  p1->Show(true);
  p2->Show(true);
  w->Show(true);
  grandchild->Show(true);
  canvas_.Reset();
  w->SetParent(p2, false);
  ExpectConsistent("reparent");
  EXPECT_FALSE(w->IsShown());
  EXPECT_FALSE(w->IsVisible());
  EXPECT_EQ(w->GetX(), 7);
  EXPECT_EQ(w->GetY(), 8);
  // The relative place 7 is kept under the new parent at 120; the grandchild follows at 127 + 1.
  EXPECT_EQ(w->GetLeft(), 127);
  EXPECT_EQ(grandchild->GetLeft(), 128);
  EXPECT_EQ(p2->GetFirstChild(), w) << "bottom-most with onTop false";
  // No Reset is needed since the reparenting: that repainted x 17 to 36 and this paints 127 to
  // 146, so no pixel counts twice.
  w->Show(true);
  ExpectConsistent("shown again");
  // Out of the tree and back.
  w->SetParent(nullptr, true);
  EXPECT_EQ(w->GetLeft(), 7) << "relative coordinates while free-standing";
  w->Show(true);
  EXPECT_FALSE(w->IsVisible()) << "a free-standing widget cannot become visible";
  w->SetParent(p1, true);
  w->Show(true);
  EXPECT_TRUE(w->IsVisible());
  EXPECT_EQ(w->GetLeft(), 17);
  // A widget cannot become its own descendant's child.
  w->SetParent(grandchild, true);
  EXPECT_EQ(w->GetParent(), p1);
}

TEST_F(FirmwareWidgets, DeletingAWidgetRepaintsWhatItCoveredAndFreesItsSubtree) {
  Painter* a = Make(root_.get(), 10, 10, 100, 100);
  Painter* child = Make(a, 10, 10, 30, 30);
  Make(child, 1, 1, 5, 5)->Show(true);
  Make(a, 50, 50, 30, 30)->Show(true);
  child->Show(true);
  a->Show(true);
  canvas_.Reset();
  delete a;
  ExpectConsistent("delete");
  // The descendants lie inside a, so their going uncovers nothing beyond a's own rectangle, which
  // the root paints once.
  EXPECT_EQ(canvas_.Painted(), 100 * 100);
  EXPECT_EQ(root_->GetFirstChild(), nullptr);
}

TEST_F(FirmwareWidgets, InvalidateAreaPaintsTheCommonPartOnly) {
  Painter* a = Make(root_.get(), 10, 10, 100, 100);
  Painter* cover = Make(root_.get(), 10, 10, 20, 20);
  a->Show(true);
  cover->Show(true);
  canvas_.Reset();
  // Coordinates are relative to the widget: 90 to 139 is cut at its last column and row, 99,
  // leaving 10 by 10.
  a->InvalidateArea(90, 90, 50, 50);  // reaches past the widget
  EXPECT_EQ(canvas_.Painted(), 10 * 10);
  canvas_.Reset();
  a->InvalidateArea(0, 0, 30, 30);  // partly under the cover
  // The cover takes the first 20 by 20 pixels of this area, so 900 - 400 = 500 remain to be
  // painted.
  EXPECT_EQ(canvas_.Painted(), 30 * 30 - 20 * 20);
  canvas_.Reset();
  a->InvalidateArea(200, 200, 5, 5);
  EXPECT_EQ(canvas_.Painted(), 0);
  ExpectConsistent("invalidate");
}

// Random sequences of tree operations: after each one the screen equals a full repaint and no
// pixel was painted twice; an Invalidate paints every pixel its subtree shows.
TEST_F(FirmwareWidgets, RandomSequencesAlwaysRepaintEachDirtyPixelOnceByTheTopMostWidget) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The seed repeats a sequence only with the same toolchain: the standard library decides how
    // the distribution maps numbers, and the compiler the order of the rnd calls within one
    // argument list.
    std::mt19937 rng(seed);
    auto rnd = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<Painter*> widgets;
    for (int i = 0; i < 10; ++i) {
      // The empty test comes first so that rnd is not asked for a range ending at -1. After that
      // one widget in three goes under the root and the others under a random earlier one, which
      // gives nested trees.
      CWidget* parent = widgets.empty() || rnd(0, 2) == 0 ? root_.get() : widgets[rnd(0, static_cast<int>(widgets.size()) - 1)];
      // Places may be negative or beyond the parent, so clipping is exercised, but each side is at
      // least 1 pixel.
      widgets.push_back(Make(parent, rnd(-30, 200), rnd(-30, 280), rnd(1, 120), rnd(1, 120)));
      canvas_.Reset();
      // Three in four widgets are shown; the others leave hidden branches in the tree.
      if (rnd(0, 3)) widgets.back()->Show(true);
      ExpectConsistent("built");
    }
    // Stops at the first failure, since a wrong screen would make the following steps fail too.
    for (int step = 0; step < 120 && !HasFailure(); ++step) {
      canvas_.Reset();
      Painter* w = widgets[rnd(0, static_cast<int>(widgets.size()) - 1)];
      std::string op;
      switch (rnd(0, 6)) {
        case 0: op = "show"; w->Show(true); break;
        case 1: op = "hide"; w->Show(false); break;
        case 2: op = "move"; w->MoveTo(static_cast<int16_t>(rnd(-40, 220)), static_cast<int16_t>(rnd(-40, 300))); break;
        case 3: op = "front"; w->BringToFront(); break;
        case 4: {
          op = "invalidate";
          w->Invalidate();
          // Every pixel the widget's subtree shows was painted.
          std::vector<int> ref(W * H, 0);
          // Invalidate does not change the tree, so the reference taken afterwards also describes
          // the screen it had to paint.
          Reference(root_.get(), root_->GetRect(), ref);
          std::vector<int> subtree;
          std::function<void(const CWidget*)> collect = [&](const CWidget* x) {
            subtree.push_back(static_cast<const Painter*>(x)->Tag());
            for (const CWidget* c = x->GetFirstChild(); c; c = c->GetNextSibling()) collect(c);
          };
          collect(w);
          long missing = 0;
          // Children are clipped to w, so its own rectangle, cut to the LCD, holds each pixel the
          // subtree can show.
          for (int y = std::max<int>(w->GetTop(), 0); y <= std::min<int>(w->GetBottom(), H - 1); ++y)
            for (int x = std::max<int>(w->GetLeft(), 0); x <= std::min<int>(w->GetRight(), W - 1); ++x) {
              // A pixel counts as shown only if its top-most painter is in the subtree. A hidden
              // or covered w therefore has nothing to miss.
              bool shown = std::find(subtree.begin(), subtree.end(), ref[y * W + x]) != subtree.end();
              if (shown && canvas_.count[y * W + x] == 0) ++missing;
            }
          EXPECT_EQ(missing, 0) << "invalidate left pixels unpainted";
          break;
        }
        case 5: op = "area"; w->InvalidateArea(static_cast<int16_t>(rnd(-10, 60)), static_cast<int16_t>(rnd(-10, 60)), static_cast<int16_t>(rnd(1, 80)), static_cast<int16_t>(rnd(1, 80))); break;
        case 6: {
          op = "reparent";
          // The choice may fall on a descendant of w. SetParent refuses that, and w is then shown
          // where it was.
          Painter* p = widgets[rnd(0, static_cast<int>(widgets.size()) - 1)];
          CWidget* target = rnd(0, 2) == 0 ? static_cast<CWidget*>(root_.get()) : p;
          w->SetParent(target, rnd(0, 1) == 1);
          w->Show(true);
          break;
        }
      }
      ExpectConsistent(op + " at step " + std::to_string(step));
    }
    canvas_.Reset();
    // Delete the root's children one by one.
    while (CWidget* c = root_->GetFirstChild()) {
      canvas_.Reset();
      delete c;
      ExpectConsistent("delete");
    }
  }
}

// Pen routing through the hardware layer.
class FirmwarePen : public FirmwareWidgets {};

// A Painter that also keeps a record of each event it is given, so a test can tell which widget a
// touch reached and with what values.
class PenTarget : public Painter {
 public:
  using Painter::Painter;
  bool HandleEvent(CFirmwareEvent* e) override {
    pens.push_back(test::Describe(e));
    return true;
  }
  std::vector<test::RecordedEvent> pens;
};

TEST_F(FirmwarePen, APressGoesToTheWidgetUnderThePenAndTheReleaseToTheSameWidget) {
  test::TestSystem system;
  // With the LCD dark, touches do not reach the widgets.
  Display(true);
  auto* a = new PenTarget(&canvas_, 50, root_.get(), 10, 10, 50, 50);
  auto* b = new PenTarget(&canvas_, 51, root_.get(), 100, 100, 50, 50);
  a->Show(true);
  b->Show(true);
  host_.Touch(20, 20, true);
  host_.Touch(120, 120, true);  // a move: reaches nobody
  // The pen is over b by now, but the release belongs to the widget that took the press.
  host_.Touch(120, 120, false);
  ASSERT_EQ(a->pens.size(), 2u);
  EXPECT_EQ(a->pens[0].x, 20);
  EXPECT_EQ(a->pens[0].state, 1);
  EXPECT_EQ(a->pens[1].x, 0) << "the release carries 0, 0";
  EXPECT_EQ(a->pens[1].state, 0);
  EXPECT_TRUE(b->pens.empty());
  // The System saw the press and the release, not the move.
  ASSERT_EQ(system.events.size(), 2u);
  EXPECT_EQ(system.events[0].kind, BuildTraits::kKindPen);
  // The System gets the real position of the release, whereas the pressed widget gets 0, 0.
  EXPECT_EQ(system.events[1].x, 120);
  delete a;
  delete b;
}

TEST_F(FirmwarePen, DeletingThePressedWidgetSendsTheReleaseNowhere) {
  test::TestSystem system;
  Display(true);
  auto* a = new PenTarget(&canvas_, 50, root_.get(), 10, 10, 50, 50);
  a->Show(true);
  host_.Touch(20, 20, true);
  EXPECT_EQ(GetPenTarget(), a);
  delete a;
  // Deleting the widget clears the pen target, so the coming release has no stale pointer to
  // follow; the System still gets it.
  EXPECT_EQ(GetPenTarget(), nullptr);
  host_.Touch(20, 20, false);  // must not reach the deleted widget (ASan would tell)
  EXPECT_EQ(system.events.size(), 2u);
}

TEST_F(FirmwarePen, ADarkLcdOrCalibrationKeepsTouchesFromWidgets) {
  test::TestSystem system;
  auto* a = new PenTarget(&canvas_, 50, root_.get(), 10, 10, 50, 50);
  a->Show(true);
  host_.Tap(20, 20);  // the LCD is off
  Display(true);
  SetCalibrationMode(true);
  host_.Tap(20, 20);
  EXPECT_TRUE(a->pens.empty());
  // Two taps so far, each a press and a release, one with the LCD dark and one during calibration.
  EXPECT_EQ(system.events.size(), 4u) << "the System sees each press and release";
  // A successful call also ends calibration mode, so the next tap reaches the widget.
  EXPECT_TRUE(ApplyCalibration(0, 0, 239, 319));
  EXPECT_FALSE(IsCalibrationMode());
  host_.Tap(20, 20);
  EXPECT_EQ(a->pens.size(), 2u);
  delete a;
}

TEST_F(FirmwarePen, APenCaptureTakesEveryReportIncludingMoves) {
  test::TestSystem system;
  Display(true);
  test::RecordingHandler capture;
  auto* a = new PenTarget(&canvas_, 50, root_.get(), 10, 10, 50, 50);
  a->Show(true);
  SetPenCapture(&capture);
  host_.Touch(20, 20, true);
  host_.Touch(21, 22, true);
  host_.Touch(21, 22, false);
  // Press, move and release all go to the capture, which also keeps them from both the widget and
  // the System.
  EXPECT_EQ(capture.events.size(), 3u);
  EXPECT_EQ(capture.events[1].y, 22);
  EXPECT_TRUE(a->pens.empty());
  EXPECT_TRUE(system.events.empty());
  // The capture handler is a local of this test, so it must be taken out before it is destroyed.
  SetPenCapture(nullptr);
  delete a;
}

}  // namespace
}  // namespace kestro::firmware
