// The wizard's brand list as the item source of a scrolling list: rows, selection mark, release.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kestro/codedb/brand_list_rows.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "widget_fixture.h"

namespace kestro::firmware::wtest {
namespace {

using codedb::CBrandList;
using codedb::CBrandListRows;

// A null string and a string without narrow text both read as "", so a missing text fails a
// comparison and does not crash. The length comes from the string object, not from a search for a
// terminator.
std::string Text(const CTextString* t) {
  if (!t || !t->GetNarrowText()) return "";
  return std::string(t->GetNarrowText(), static_cast<size_t>(t->GetLength()));
}

class BrandRows : public WidgetTest {
 protected:
  // The entries go in out of order on purpose: the tests expect row 0 to be Arvona and row 1 to be
  // Brisk, which is not the order of the calls.
  BrandRows() {
    list.AddEntry("Cormay", 3);
    list.AddEntry("Arvona", 1);
    list.AddEntry("Brisk", 2);
  }
  CBrandList list;
};

TEST_F(BrandRows, RowsAreWhiteFramesWithTheNameCentred) {
  CBrandListRows rows(list);
  std::unique_ptr<CWidget> row(rows.CreateItemWidget(100, 24, 1));
  auto* frame = dynamic_cast<CFrameWidget*>(row.get());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetParent(), nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(frame->GetColor(i), 215) << i;
  EXPECT_EQ(frame->GetColor(3), 0);
  EXPECT_EQ(Text(rows.GetRowText(frame)), "Brisk");
  EXPECT_NE(frame->GetFont(), nullptr);
  // Three entries make 2 the last valid index, so 3 must give null.
  EXPECT_EQ(rows.CreateItemWidget(100, 24, 3), nullptr);
  EXPECT_EQ(rows.GetRowText(nullptr), nullptr);
  // The grey build's white.
  CBrandListRows grey(list, CBrandList::kGreyWhite);
  std::unique_ptr<CWidget> greyRow(grey.CreateItemWidget(100, 24, 0));
  EXPECT_EQ(dynamic_cast<CFrameWidget*>(greyRow.get())->GetColor(0), 3);
}

TEST_F(BrandRows, InvertingTwiceGivesTheFirstColoursBack) {
  CBrandListRows rows(list);
  std::unique_ptr<CWidget> row(rows.CreateItemWidget(100, 24, 0));
  auto* frame = dynamic_cast<CFrameWidget*>(row.get());
  rows.InvertColors(frame);
  EXPECT_EQ(frame->GetColor(0), 0);
  EXPECT_EQ(frame->GetColor(3), 215);
  // Inverting exchanges colours 0 and 3 only; colour 1 stays white.
  EXPECT_EQ(frame->GetColor(1), 215);
  rows.InvertColors(frame);
  EXPECT_EQ(frame->GetColor(0), 215);
  EXPECT_EQ(frame->GetColor(3), 0);
  rows.InvertColors(nullptr);
}

TEST_F(BrandRows, ReleasingTheSelectedRowClearsTheSelection) {
  CBrandListRows rows(list);
  int released = 0;
  rows.SetSelectionReleasedHandler([&] { ++released; });
  // Raw pointers here, because these rows go back through ReleaseItemWidget and not through a
  // unique_ptr as in the other tests.
  CWidget* first = rows.CreateItemWidget(100, 24, 0);
  CWidget* second = rows.CreateItemWidget(100, 24, 1);
  rows.SetSelectedRow(second);
  rows.ReleaseItemWidget(first);
  EXPECT_EQ(released, 0);
  EXPECT_EQ(rows.GetSelectedRow(), second);
  rows.ReleaseItemWidget(second);
  EXPECT_EQ(released, 1);
  EXPECT_EQ(rows.GetSelectedRow(), nullptr);
}

TEST_F(BrandRows, ARowOutlivesChangesToTheList) {
  CBrandListRows rows(list);
  std::unique_ptr<CWidget> row(rows.CreateItemWidget(100, 24, 0));
  list.RemoveAll();
  // Fifty new entries after the clearing make the list reuse or replace its storage, so a row that
  // only pointed into the list would no longer read "Arvona".
  for (int i = 0; i < 50; ++i) list.AddEntry("Entry" + std::to_string(i), static_cast<uint32_t>(i));
  EXPECT_EQ(Text(rows.GetRowText(row.get())), "Arvona");
}

}  // namespace
}  // namespace kestro::firmware::wtest
