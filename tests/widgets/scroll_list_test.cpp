// The scrolling list with a model that counts what it hands out and takes back.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "firmware/support/png_writer.h"
#include "kestro/firmware/palette.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/scroll_list.h"
#include "kestro/firmware/widgets/state_button.h"
#include "widgets/widget_fixture.h"

namespace kestro::firmware::wtest {
namespace {

class CountingModel;

// An item widget that tells its model when it is deleted.
class Item : public CFrameWidget {
 public:
  Item(CountingModel* model, uint32_t index, int16_t w, int16_t h)
      : CFrameWidget(nullptr, 0, 0, w, h), model_(model), index_(index) {}
  ~Item() override;
  uint32_t Index() const { return index_; }

 private:
  CountingModel* model_;
  uint32_t index_;
};

// Makes an Item per request and checks that every one comes back at most once, and only while the
// list still held it; released items are deleted.
class CountingModel : public CListModel {
 public:
  CWidget* CreateItemWidget(int16_t width, int16_t height, uint32_t index) override {
    ++created;
    lastWidth = width;
    lastHeight = height;
    Item* item = new Item(this, index, width, height);
    live.insert(item);
    return item;
  }
  void ReleaseItemWidget(CWidget* widget) override {
    auto* item = static_cast<Item*>(widget);
    EXPECT_TRUE(live.count(item)) << "released an item that is not live";
    EXPECT_EQ(item->GetParent(), nullptr) << "released items are out of the list";
    ++released;
    releasing = true;
    delete item;
    releasing = false;
  }
  void Deleted(Item* item) {
    EXPECT_TRUE(live.count(item)) << "deleted twice";
    live.erase(item);
    if (!releasing) ++deletedWithList;
  }

  int created = 0;
  int released = 0;
  int deletedWithList = 0;
  bool releasing = false;
  int16_t lastWidth = 0, lastHeight = 0;
  std::set<Item*> live;
};

Item::~Item() { model_->Deleted(this); }

class WidgetScrollList : public WidgetTest {
 protected:
  CScrollList* Make(uint32_t items, uint32_t rows = 4, int16_t height = 98, int16_t width = 232) {
    list_ = std::make_unique<CScrollList>(Root(), &model_, 4, 100, width, height, rows, items);
    list_->SetHandlers(&press_, &release_);
    list_->Show(true);
    return list_.get();
  }
  // The item index each shown row holds; -1 for a shown row without an item.
  std::vector<int> Shown() const {
    std::vector<int> out;
    for (uint32_t r = 0; r < list_->GetShownRows(); ++r) {
      CWidget* w = list_->GetItemWidget(r);
      out.push_back(w ? static_cast<int>(static_cast<Item*>(w)->Index()) : -1);
    }
    return out;
  }
  // A row without an item: hidden in the colour build, without a frame in the grey one.
  bool RowIsEmpty(uint32_t row) const {
    CFrameWidget* frame = list_->GetRowFrame(row);
    return BuildTraits::kGrey ? frame == nullptr : frame && !frame->IsShown();
  }
  void TearDown() override {
    const int shown = static_cast<int>(model_.live.size());
    const int before = model_.deletedWithList;
    list_.reset();
    EXPECT_TRUE(model_.live.empty()) << "every item is released or deleted with the list";
    EXPECT_EQ(model_.deletedWithList - before, shown);
    EXPECT_EQ(model_.created, model_.released + model_.deletedWithList);
  }

  CountingModel model_;
  test::RecordingHandler press_, release_;
  std::unique_ptr<CScrollList> list_;
};

TEST_F(WidgetScrollList, RowsAreCentredAndShareTheirBorders) {
  Make(10, 4, 98);
  ASSERT_EQ(list_->GetRowCount(), 4u);
  for (uint32_t r = 0; r < 4; ++r) {
    CFrameWidget* row = list_->GetRowFrame(r);
    EXPECT_EQ(row->GetY(), 2 + 23 * static_cast<int>(r));
    EXPECT_EQ(row->GetHeight(), 24);
    EXPECT_EQ(row->GetX(), 2);
    EXPECT_EQ(row->GetWidth(), 228);
  }
  EXPECT_EQ(model_.lastWidth, 226);
  EXPECT_EQ(model_.lastHeight, 22);
  EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 3}));
  CWidget* item = list_->GetItemWidget(0);
  EXPECT_EQ(item->GetX(), 1);
  EXPECT_EQ(item->GetY(), 1);
  EXPECT_EQ(item->GetOwner(), list_.get());
  EXPECT_TRUE(item->IsEnabled());
  // A border line shared by rows 0 and 1 at y = 100 + 2 + 23.
  EXPECT_TRUE(PixelIs(50, 125, kBlack));
}

TEST_F(WidgetScrollList, RowCountIsLimitedByTheHeight) {
  Make(10, 12, 98);
  EXPECT_EQ(list_->GetRowCount(), 9u);
  list_.reset();
  Make(10, 6, 98);
  EXPECT_EQ(list_->GetRowCount(), 6u);
  EXPECT_EQ(list_->GetRowFrame(0)->GetY(), 3);  // (98 - 16 - 5 x 15) / 2
  EXPECT_EQ(list_->GetRowFrame(0)->GetHeight(), 16);
}

TEST_F(WidgetScrollList, ArrowsOnTheRightOfTheWizardList) {
  Make(10, 4, 98);
  list_->Rebuild(CScrollList::kArrowsRight);
  ASSERT_NE(list_->GetUpArrow(), nullptr);
  EXPECT_EQ(list_->GetUpArrow()->GetX(), 194);
  EXPECT_EQ(list_->GetUpArrow()->GetY(), 11);
  EXPECT_EQ(list_->GetDownArrow()->GetX(), 194);
  EXPECT_EQ(list_->GetDownArrow()->GetY(), 49);
  EXPECT_EQ(list_->GetUpArrow()->GetTag(), 1u);
  EXPECT_EQ(list_->GetDownArrow()->GetTag(), 2u);
  EXPECT_EQ(list_->GetRowFrame(0)->GetX(), 0);
  EXPECT_EQ(list_->GetRowFrame(0)->GetWidth(), 190);
  EXPECT_EQ(list_->GetRowFrame(3)->GetY(), 71);
  EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 3}));
  // At the top the up arrow shows "Up00" (colour 12) and is disabled; the down arrow "Down02".
  EXPECT_FALSE(list_->GetUpArrow()->IsEnabled());
  EXPECT_TRUE(PixelIs(4 + 194 + 5, 100 + 11 + 5, 12));
  EXPECT_TRUE(list_->GetDownArrow()->IsEnabled());
  EXPECT_TRUE(PixelIs(4 + 194 + 5, 100 + 49 + 5, 20));
}

TEST_F(WidgetScrollList, FewerItemsThanRowsShowNoArrowsWhateverThePlacement) {
  Make(3, 4);
  for (int32_t placement : {0, 1, 2, 3, 4}) {
    list_->Rebuild(placement);
    EXPECT_EQ(list_->GetPlacement(), 0);
    EXPECT_EQ(list_->GetUpArrow(), nullptr);
    EXPECT_EQ(list_->GetShownRows(), 3u);
    EXPECT_TRUE(RowIsEmpty(3));
    EXPECT_EQ(list_->GetItemWidget(3), nullptr);
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2}));
  }
}

TEST_F(WidgetScrollList, TenItemsInFourRowsScrollAndWrap) {
  Make(10, 4);
  list_->Rebuild(CScrollList::kArrowsRight);
  list_->ScrollTo(6);
  EXPECT_EQ(Shown(), (std::vector<int>{6, 7, 8, 9}));
  list_->Scroll(CScrollList::kDown, 1);
  EXPECT_EQ(Shown(), (std::vector<int>{7, 8, 9}));
  EXPECT_TRUE(RowIsEmpty(3));
  list_->Scroll(CScrollList::kDown, 1);
  list_->Scroll(CScrollList::kDown, 1);
  EXPECT_EQ(list_->GetFirstIndex(), 9u);
  EXPECT_EQ(Shown(), (std::vector<int>{9}));
  EXPECT_FALSE(list_->GetDownArrow()->IsEnabled());
  EXPECT_EQ(list_->GetDownArrow()->GetImage(0), list_->GetDownArrow()->GetImage(1));
  list_->Scroll(CScrollList::kDown, 1);
  EXPECT_EQ(list_->GetFirstIndex(), 9u) << "without wrap the end stays";

  // Going up past the first item stays at the top without wrap.
  list_->ScrollTo(1);
  list_->Scroll(CScrollList::kUp, 3);
  EXPECT_EQ(list_->GetFirstIndex(), 0u);
  list_->Scroll(CScrollList::kUp, 1);
  EXPECT_EQ(list_->GetFirstIndex(), 0u);

  list_->SetWrap(true);
  list_->Scroll(CScrollList::kUp, 1);
  EXPECT_EQ(list_->GetFirstIndex(), 9u);
  EXPECT_EQ(Shown(), (std::vector<int>{9, 0, 1, 2}));
  EXPECT_TRUE(list_->GetUpArrow()->IsEnabled());
  EXPECT_TRUE(list_->GetDownArrow()->IsEnabled());
  list_->Scroll(CScrollList::kDown, 2);
  EXPECT_EQ(list_->GetFirstIndex(), 1u);
  list_->Scroll(CScrollList::kUp, 23);
  EXPECT_EQ(list_->GetFirstIndex(), 8u) << "a step longer than the list wraps as often as it needs";
}

TEST_F(WidgetScrollList, WithoutFreeScrollingTheLastItemStopsInTheLastRow) {
  Make(10, 4);
  list_->SetFreeScrolling(false);
  list_->Rebuild(CScrollList::kArrowsBottom);
  list_->ScrollTo(5);
  list_->Scroll(CScrollList::kDown, 1);
  EXPECT_EQ(Shown(), (std::vector<int>{6, 7, 8, 9}));
  EXPECT_FALSE(list_->GetDownArrow()->IsEnabled());
  list_->Scroll(CScrollList::kDown, 1);
  EXPECT_EQ(list_->GetFirstIndex(), 6u);
  list_->Scroll(CScrollList::kUp, 1);
  EXPECT_TRUE(list_->GetDownArrow()->IsEnabled());
}

TEST_F(WidgetScrollList, ItemsThatStayInViewAreMovedNotMadeAgain) {
  Make(20, 4);
  list_->ScrollTo(5);
  CWidget* seven = list_->GetItemWidget(2);
  CWidget* eight = list_->GetItemWidget(3);
  const int created = model_.created;
  list_->ScrollTo(7);
  EXPECT_EQ(Shown(), (std::vector<int>{7, 8, 9, 10}));
  EXPECT_EQ(list_->GetItemWidget(0), seven);
  EXPECT_EQ(list_->GetItemWidget(1), eight);
  EXPECT_EQ(model_.created, created + 2);
  list_->ScrollTo(4);
  EXPECT_EQ(Shown(), (std::vector<int>{4, 5, 6, 7}));
  EXPECT_EQ(list_->GetItemWidget(3), seven);
  EXPECT_EQ(list_->GetItemWidget(3)->GetParent(), list_->GetRowFrame(3));
}

TEST_F(WidgetScrollList, ScrollToPastTheEndOrAnEmptyListChangesNothing) {
  Make(10, 4);
  list_->ScrollTo(3);
  const int created = model_.created;
  list_->ScrollTo(10);
  list_->ScrollTo(0xFFFFFFFFu);
  EXPECT_EQ(list_->GetFirstIndex(), 3u);
  EXPECT_EQ(model_.created, created);

  list_->SetItemCount(0);
  list_->Scroll(CScrollList::kUp, 1);
  list_->Scroll(CScrollList::kDown, 1);
  list_->ScrollToEnd();
  EXPECT_EQ(list_->GetFirstIndex(), 3u);
}

TEST_F(WidgetScrollList, RebuildGivesEveryShownItemBack) {
  Make(10, 4);
  list_->ScrollTo(2);
  const int released = model_.released;
  list_->Rebuild(CScrollList::kArrowsTop);
  EXPECT_GE(model_.released, released + 4);
  EXPECT_EQ(Shown(), (std::vector<int>{2, 3, 4, 5}));
  // Arrows on top: the rows start below the 38-pixel arrow image, (98 - 38) / 4 high.
  EXPECT_EQ(list_->GetRowFrame(0)->GetY(), 38);
  EXPECT_EQ(list_->GetRowFrame(0)->GetHeight(), 15);
  EXPECT_EQ(list_->GetUpArrow()->GetX(), 232 / 2 - 38);
  EXPECT_EQ(list_->GetDownArrow()->GetX(), 232 / 2);
  list_->Rebuild(CScrollList::kNoArrows);
  EXPECT_EQ(list_->GetUpArrow(), nullptr);
  EXPECT_EQ(Shown(), (std::vector<int>{2, 3, 4, 5}));
}

TEST_F(WidgetScrollList, HoldingAnArrowRepeatsFasterAndFaster) {
  Make(100, 4);
  list_->Rebuild(CScrollList::kArrowsRight);
  // The down arrow's middle on the LCD.
  const int x = 4 + 194 + 19, y = 100 + 49 + 19;
  host.Touch(static_cast<int16_t>(x), static_cast<int16_t>(y), true);
  EXPECT_EQ(list_->GetFirstIndex(), 1u) << "one step at the press";
  // The grey arrows are silent.
  EXPECT_EQ(widgetSystem->sounds, BuildTraits::kGrey ? std::vector<std::string>{} : std::vector<std::string>{"touch"});
  ASSERT_NE(list_->GetRepeatTimer(), nullptr);
  EXPECT_EQ(list_->GetRepeatTimer()->GetId(), 100u);

  // Step times: every 300 ms, then halved after the 6th, 12th, 18th and 24th repetition.
  std::vector<uint64_t> want;
  uint64_t t = 0, period = 300;
  for (int tick = 1; tick <= 30; ++tick) {
    t += period;
    want.push_back(t);
    if (tick % 6 == 0 && tick <= 24) period /= 2;
  }
  EXPECT_EQ(want[6], 1800u + 150u);
  std::vector<uint64_t> steps;
  uint32_t first = list_->GetFirstIndex();
  while (steps.size() < want.size() && host.FireNextTimer()) {
    if (list_->GetFirstIndex() != first) {
      first = list_->GetFirstIndex();
      steps.push_back(host.Now());
    }
  }
  EXPECT_EQ(steps, want);
  EXPECT_EQ(list_->GetRepeatTimer()->GetPeriod(), 18u);

  host.Touch(static_cast<int16_t>(x), static_cast<int16_t>(y), false);
  EXPECT_EQ(list_->GetRepeatTimer(), nullptr);
  host.Advance(1000);
  EXPECT_EQ(list_->GetFirstIndex(), first);
}

TEST_F(WidgetScrollList, TheRepetitionStopsWhenTheArrowIsDisabledAtTheEnd) {
  Make(8, 4);
  list_->Rebuild(CScrollList::kArrowsRight);
  host.Touch(4 + 194 + 19, 100 + 49 + 19, true);
  host.Advance(5000);
  EXPECT_EQ(list_->GetFirstIndex(), 7u);
  EXPECT_FALSE(list_->GetDownArrow()->IsEnabled());
  EXPECT_EQ(list_->GetRepeatTimer(), nullptr);
  host.Touch(4 + 194 + 19, 100 + 49 + 19, false);
}

TEST_F(WidgetScrollList, TouchesOnItemsBecomeListEvents) {
  Make(10, 4);
  list_->ScrollTo(3);
  // The third row: y = 100 + 2 + 2 x 23 .. + 23.
  host.Touch(50, 100 + 2 + 46 + 10, true);
  host.Touch(50, 100 + 2 + 46 + 10, false);
  ASSERT_EQ(press_.events.size(), 1u);
  ASSERT_EQ(release_.events.size(), 1u);
  EXPECT_EQ(press_.events[0].kind, 50);
  EXPECT_EQ(release_.events[0].kind, 51);
  // The recording handler keeps kinds; look at the payload through a hook.
  CListEvent* seen = nullptr;
  int32_t index = -1;
  CWidget* item = nullptr;
  press_.hook = [&](CFirmwareEvent* e) {
    seen = static_cast<CListEvent*>(e);
    index = seen->GetIndex();
    item = seen->GetItem();
    EXPECT_EQ(seen->GetList(), list_.get());
  };
  host.Touch(50, 100 + 2 + 46 + 10, true);
  host.Touch(50, 100 + 2 + 46 + 10, false);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(item, list_->GetItemWidget(2));
  EXPECT_EQ(static_cast<Item*>(item)->Index(), 5u);
}

// The grey list: row frames come and go with their items, each scroll fills every row afresh, and a
// rebuild repeats the first items below the last one.
TEST_F(WidgetScrollList, GreyRowFramesComeAndGoWithTheirItems) {
  if (!BuildTraits::kGrey) GTEST_SKIP() << "the colour list keeps its row frames";
  auto grey = [](int v) { return kGreyLevelColours[static_cast<size_t>(v)]; };
  // Grey arrows: active light grey, pressed black, inactive dark grey.
  UseImages({{"Up00.cib", GreyLevelImage(38, 38, 1)}, {"Up02.cib", GreyLevelImage(38, 38, 2)},
             {"Up03.cib", GreyLevelImage(38, 38, 0)}, {"Down00.cib", GreyLevelImage(38, 38, 1)},
             {"Down02.cib", GreyLevelImage(38, 38, 2)}, {"Down03.cib", GreyLevelImage(38, 38, 0)}});
  Make(10, 4);
  list_->Rebuild(CScrollList::kArrowsRight);
  // The wizard's list: rows at y 2, 25, 48, 71, x 0, 190 wide; arrows at (194, 11) and (194, 49).
  for (uint32_t r = 0; r < 4; ++r) {
    ASSERT_NE(list_->GetRowFrame(r), nullptr);
    EXPECT_EQ(list_->GetRowFrame(r)->GetY(), static_cast<int16_t>(2 + 23 * r));
    EXPECT_EQ(list_->GetRowFrame(r)->GetX(), 0);
    EXPECT_EQ(list_->GetRowFrame(r)->GetWidth(), 190);
  }
  EXPECT_EQ(list_->GetUpArrow()->GetX(), 194);
  EXPECT_EQ(list_->GetUpArrow()->GetY(), 11);
  EXPECT_EQ(list_->GetDownArrow()->GetY(), 49);
  // Row frames with black borders; "Up00" on the inactive up arrow, "Down02" on the down arrow.
  EXPECT_EQ(Pixel(4 + 100, 100 + 2), grey(0));
  EXPECT_EQ(Pixel(4, 100 + 12), grey(0));
  EXPECT_EQ(Pixel(4 + 194 + 5, 100 + 11 + 5), grey(1));
  EXPECT_EQ(Pixel(4 + 194 + 5, 100 + 49 + 5), grey(2));
  EXPECT_FALSE(list_->GetUpArrow()->IsEnabled());
  EXPECT_TRUE(test::WritePng(*host.FrameBuffer(), std::string(KESTRO_BINARY_DIR) + "/tests/widgets/grey_list.png", 2));

  // Every scroll makes every row's item again.
  list_->ScrollTo(5);
  CWidget* six = list_->GetItemWidget(1);
  const int created = model_.created, released = model_.released;
  list_->ScrollTo(6);
  EXPECT_EQ(Shown(), (std::vector<int>{6, 7, 8, 9}));
  EXPECT_EQ(model_.created, created + 4);
  EXPECT_EQ(model_.released, released + 4);
  EXPECT_NE(list_->GetItemWidget(0), six);

  // Scrolling down ends with the last item on top; the rows below lose their frames.
  for (int i = 0; i < 5; ++i) list_->Scroll(CScrollList::kDown, 1);
  EXPECT_EQ(list_->GetFirstIndex(), 9u);
  EXPECT_EQ(Shown(), (std::vector<int>{9}));
  for (uint32_t r = 1; r < 4; ++r) EXPECT_EQ(list_->GetRowFrame(r), nullptr) << r;
  EXPECT_FALSE(list_->GetDownArrow()->IsEnabled());
  EXPECT_EQ(Pixel(4 + 194 + 5, 100 + 49 + 5), grey(1)) << "Down00";

  // A rebuild fills without the limit: the first items follow the last one.
  list_->ScrollTo(8);
  EXPECT_EQ(Shown(), (std::vector<int>{8, 9}));
  list_->Rebuild(CScrollList::kArrowsRight);
  EXPECT_EQ(Shown(), (std::vector<int>{8, 9, 0, 1}));
  EXPECT_EQ(list_->GetRowFrame(3)->GetY(), 71);
}

TEST_F(WidgetScrollList, GreyFewItemsMakeOnlyTheirRows) {
  if (!BuildTraits::kGrey) GTEST_SKIP() << "the colour list keeps its row frames";
  Make(4, 6);
  list_->Rebuild(CScrollList::kArrowsRight);
  EXPECT_EQ(list_->GetUpArrow(), nullptr);
  EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(list_->GetRowFrame(4), nullptr);
  EXPECT_EQ(list_->GetRowFrame(5), nullptr);
  // Mode 0 with six rows: 16 high, the first at y 3.
  EXPECT_EQ(list_->GetRowFrame(0)->GetY(), 3);
  EXPECT_EQ(list_->GetRowFrame(0)->GetHeight(), 16);
}

}  // namespace
}  // namespace kestro::firmware::wtest
