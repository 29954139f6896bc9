// The bitmap pool and the picker's replacements over a real configuration and tree, the preview
// arithmetic, the gallery's file reading, pick rule and keys, and the drag record's rules.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editordoc/doc_fixture.h"
#include "editordoc/tree_fixture.h"
#include "kestro/app/bitmap_pool.h"
#include "kestro/app/drag_state.h"
#include "kestro/app/gallery.h"
#include "kestro/model/dov_bitmap.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/kvf_data.h"
#include "model/model_test_util.h"
#include "support/test_support.h"

namespace kestro::test {
namespace {

using app::BitmapPicker;
using app::CBitmapPool;
using app::DrawBox;

// ---- Pool ----

TEST(BitmapPool, EqualBitmapsShareAnEntryAndNestedFramesCountEverything) {
  TreeWorld w;
  // Two separate objects built from the same arguments. They must end up in one pool entry, so the
  // pool has to compare pictures and not pointers.
  RefPtr<CDovBitmap> a = MakeBitmap(30, 20, 1), aCopy = MakeBitmap(30, 20, 1);
  RefPtr<CDovBitmap> back = MakeBitmap(60, 60, 2), innerBack = MakeBitmap(40, 40, 3);
  RefPtr<CDovBitmap> panelBack = MakeBitmap(240, 219, 0);
  w.h1->SetBackground(panelBack.get());  // never counted
  auto* b1 = new CDovButton(30, 20);
  b1->SetBitmap(false, false, a.get());
  auto* b2 = new CDovButton(30, 20);
  b2->SetBitmap(true, true, aCopy.get());
  w.h1->AddChild(b1, 0, 0);
  w.t1->AddChild(b2, 0, 0);
  // Frame in a frame: both backgrounds and the button inside.
  auto* outer = new CDovFrame(60, 60);
  outer->SetBackground(back.get());
  auto* inner = new CDovFrame(40, 40);
  inner->SetBackground(innerBack.get());
  auto* deep = new CDovButton(30, 20);
  // One button may use the same picture in several of its slots, and each slot counts as a use of
  // its own.
  deep->SetBitmap(false, true, a.get());
  deep->SetBitmap(true, false, a.get());
  inner->AddChild(deep, 0, 0);
  outer->AddChild(inner, 0, 0);
  w.m1->AddChild(outer, 0, 0);

  CBitmapPool pool;
  app::RebuildBitmapPool(pool, w.doc);
  ASSERT_EQ(pool.GetCount(), 3);
  EXPECT_EQ(pool.GetBitmap(0), a.get());  // home first, then devices, then macro groups
  // One slot of b1, one of b2 through aCopy and two of deep: 1 + 1 + 2 = 4.
  EXPECT_EQ(pool.GetUseCount(0), 4);
  // A frame's own background is listed before what the frame contains, so back comes ahead of
  // innerBack.
  EXPECT_EQ(pool.GetBitmap(1), back.get());
  EXPECT_EQ(pool.GetUseCount(1), 1);
  EXPECT_EQ(pool.GetBitmap(2), innerBack.get());
  EXPECT_EQ(pool.Find(panelBack.get()), -1);
  EXPECT_EQ(pool.Find(nullptr), -1);

  // Rebuilding starts again; no configuration leaves it empty.
  app::RebuildBitmapPool(pool, w.doc);
  EXPECT_EQ(pool.GetCount(), 3);
  app::RebuildBitmapPool(pool, nullptr);
  EXPECT_TRUE(pool.IsEmpty());
}

// A tree world with one button showing one picture, and a picker already opened on it. Pool entry
// 0 is therefore `old` with a single use, which the tests below rely on.
struct PickerWorld : TreeWorld {
  PickerWorld() {
    old = MakeBitmap(30, 20, 1);
    button = new CDovButton(30, 20);
    button->SetBitmap(false, false, old.get());
    h1->AddChild(button, 0, 0);
    picker.Open(doc);
  }
  CBitmapPool pool;
  // Works on the pool above. Members are destroyed in reverse order, so the pool declared before
  // it outlives the picker.
  BitmapPicker picker{pool};
  RefPtr<CDovBitmap> old;
  CDovButton* button;
};

TEST(BitmapPicker, OneEntryReplacedTwiceAppliesBothInOrderOnOk) {
  PickerWorld w;
  RefPtr<CDovBitmap> first = MakeBitmap(12, 8, 2), second = MakeBitmap(10, 6, 3);
  // Kept for comparing addresses only, because the reference in `first` is given up before OK
  // runs.
  CDovBitmap* firstRaw = first.get();
  ASSERT_TRUE(w.picker.Replace(0, first.get()));
  first.Reset();  // the picker holds it now
  ASSERT_TRUE(w.picker.Replace(0, second.get()));
  EXPECT_EQ(w.pool.GetBitmap(0), second.get());
  // The entry keeps its use count when its picture is exchanged.
  EXPECT_EQ(w.pool.GetUseCount(0), 1);
  EXPECT_EQ(w.button->GetBitmap(false, false), w.old.get()) << "nothing changes before OK";
  // The pool has one entry, so index 1 is out of range. A null picture is refused as well, and
  // neither call may add a replacement to the two made above.
  EXPECT_FALSE(w.picker.Replace(1, second.get()));
  EXPECT_FALSE(w.picker.Replace(0, nullptr));

  std::vector<std::pair<const CDovBitmap*, CDovBitmap*>> calls;
  // Cleared after the set-up so that the check further down proves that OK itself marks the
  // document.
  w.doc->modified = false;
  // The picker only reports pairs, and the callback makes the change. The order matters: the first
  // pair turns old into first, the second turns first into second. Run the other way round, the
  // second pair would find no button showing first, and the button would end up with the wrong
  // picture.
  w.picker.Ok([&](const CDovBitmap* from, CDovBitmap* to) {
    calls.emplace_back(from, to);
    w.controller.ReplaceBitmap(from, to);
  });
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].first, w.old.get());
  EXPECT_EQ(calls[0].second, firstRaw);
  EXPECT_EQ(calls[1].first, firstRaw);
  EXPECT_EQ(calls[1].second, second.get());
  EXPECT_EQ(w.button->GetBitmap(false, false), second.get());
  // The button takes the size of its new picture: it was 30 wide, and the second picture is 10.
  EXPECT_EQ(w.button->GetWidth(), 10);
  EXPECT_EQ(second->GetRefCount(), 2);  // this test and the button
  EXPECT_TRUE(w.doc->modified);
  EXPECT_TRUE(w.pool.IsEmpty());
  EXPECT_EQ(w.picker.ReplacementCount(), 0);
}

TEST(BitmapPicker, CancelLeavesTheConfigurationAndFreesThePictures) {
  PickerWorld w;
  RefPtr<CDovBitmap> picture = MakeBitmap(12, 8, 2);
  ASSERT_TRUE(w.picker.Replace(0, picture.get()));
  // One reference besides the test's own, although the picture is now both the pool's entry and a
  // recorded replacement.
  EXPECT_EQ(picture->GetRefCount(), 2);
  w.doc->modified = false;
  w.picker.Cancel();
  EXPECT_EQ(picture->GetRefCount(), 1) << "only the test holds it";
  EXPECT_EQ(w.button->GetBitmap(false, false), w.old.get());
  EXPECT_FALSE(w.doc->modified);
  EXPECT_TRUE(w.pool.IsEmpty());

  // OK without replacements changes nothing and keeps the list.
  w.picker.Open(w.doc);
  int calls = 0;
  w.picker.Ok([&](const CDovBitmap*, CDovBitmap*) { ++calls; });
  EXPECT_EQ(calls, 0);
  // With nothing to replace the list stays filled, whereas an OK that applied replacements empties
  // the pool.
  EXPECT_EQ(w.pool.GetCount(), 1);
}

// Picture files picked or previewed are outside input: a damaged one is refused with its load error
// and the entry stays as it was.
TEST(BitmapPicker, PickedFilesLoadOrLeaveTheEntry) {
  PickerWorld w;
  TempDir dir;
  const std::vector<uint8_t> good = ReadFileBytes(Fixture("images/bw10x2.bmp"));
  ASSERT_FALSE(good.empty());
  // A bitmap file starts with a 14-byte file header and an info header of at least 40 bytes in
  // this format, so 40 bytes in total stop inside the second one.
  std::vector<uint8_t> truncated(good.begin(), good.begin() + 40);
  std::vector<uint8_t> huge = good;  // a header claiming 60000 x 60000 pixels
  // Width is stored at offset 18 and height at 22, each as four bytes with the lowest first: 60 EA
  // 00 00 reads as 0xEA60, which is 60000.
  huge[18] = 0x60; huge[19] = 0xEA; huge[20] = 0; huge[21] = 0;
  huge[22] = 0x60; huge[23] = 0xEA; huge[24] = 0; huge[25] = 0;
  WriteFileBytes(dir.File("good.bmp"), good);
  WriteFileBytes(dir.File("cut.bmp"), truncated);
  WriteFileBytes(dir.File("huge.bmp"), huge);
  WriteFileBytes(dir.File("empty.bmp"), {});

  // Each with what the user is told under "Cannot load bitmap".
  const std::pair<const char*, std::string> refused[] = {
      {"cut.bmp", "the file ends inside its header"},
      // 1 bit, 60000 pixels: rows of 7500 bytes.
      {"huge.bmp", "60000 x 60000 pixels need 450000000 bytes of pixel data; the file holds 8"},
      {"empty.bmp", "not a Windows bitmap file"},
      {"missing.bmp", "cannot open " + dir.File("missing.bmp") + ": No such file or directory"},
  };
  for (const auto& [bad, why] : refused) {
    std::string reason;
    // LoadReplacement returns 0 for success, the reverse of Replace, which returns true.
    EXPECT_NE(w.picker.LoadReplacement(0, dir.File(bad), &reason), 0) << bad;
    // The reason goes on a line of its own below the caption. For the huge file it is worked out
    // from the header: 7500 bytes a row times 60000 rows is 450000000, set against the two padded
    // rows of 4 bytes that are present.
    EXPECT_EQ(app::WithLoadReason("Cannot load bitmap", reason), "Cannot load bitmap\n" + why) << bad;
    EXPECT_EQ(w.pool.GetBitmap(0), w.old.get()) << bad;
    EXPECT_EQ(w.picker.ReplacementCount(), 0) << bad;
  }
  EXPECT_EQ(w.picker.LoadReplacement(0, dir.File("good.bmp")), 0);
  EXPECT_EQ(w.pool.GetBitmap(0)->GetWidth(), 10);
  EXPECT_EQ(w.picker.ReplacementCount(), 1);
  // The file is good but there is no entry 3, so the call still fails.
  EXPECT_EQ(w.picker.LoadReplacement(3, dir.File("good.bmp")), 1);
}

TEST(BitmapPreview, FitAndListArithmetic) {
  // The area is given by its edges (left, top, right, bottom), while the wanted box is left, top,
  // width, height.
  struct Fit {
    int w, h, left, top, right, bottom;
    DrawBox want;
  } fits[] = {
      {480, 100, 0, 0, 120, 60, {0, 18, 120, 25}},   // wider: full width, centred
      {100, 480, 0, 0, 120, 60, {54, 0, 12, 60}},    // taller: full height
      {50, 20, 10, 10, 130, 70, {45, 30, 50, 20}},   // fits: own size, centred
      {240, 120, 0, 0, 120, 60, {0, 0, 120, 60}},    // same proportions
  };
  // For 480 x 100 in 120 x 60 the height becomes 100 * 120 / 480 = 25. That leaves 35 rows, 18
  // above and 17 below. For 100 x 480 the width is 12.5 cut to 12, placed at (120 - 12) / 2 = 54.
  // A picture that fits is never enlarged.
  for (const Fit& f : fits)
    EXPECT_EQ(app::FitPreview(f.w, f.h, f.left, f.top, f.right, f.bottom), f.want) << f.w << "x" << f.h;
  // The height is divided by the whole-number ratio of the widths, so a picture less than twice
  // too wide keeps its height and is only narrowed. At 450 the ratio is 2 and 90 becomes 45.
  EXPECT_EQ(app::ListEntrySize(300, 50, 200), (DrawBox{0, 0, 200, 50}));  // 300 / 200 = 1
  EXPECT_EQ(app::ListEntrySize(450, 90, 200), (DrawBox{0, 0, 200, 45}));
  EXPECT_EQ(app::ListEntrySize(120, 40, 200), (DrawBox{0, 0, 120, 40}));

  // Only the ending of the path counts, in either case; a folder called a.bmp does not make its
  // contents bitmaps.
  EXPECT_TRUE(app::IsBitmapPath("/a/x.BmP"));
  EXPECT_TRUE(app::IsBitmapPath("x.bmp"));
  EXPECT_FALSE(app::IsBitmapPath("x.png"));
  EXPECT_FALSE(app::IsBitmapPath("/a.bmp/x"));
  EXPECT_FALSE(app::IsBitmapPath("x.bmpx"));

  EXPECT_EQ(app::PreviewMessage(nullptr), 112u);
  RefPtr<CDovBitmap> ok = MakeBitmap(5, 5);
  EXPECT_EQ(app::PreviewMessage(ok.get()), 0u);
  // The object exists but its file does not, which gives another number than having no bitmap at
  // all.
  RefPtr<CDovBitmap> missing(new CDovBitmap(std::string("/nonexistent/x.bmp")));
  EXPECT_EQ(app::PreviewMessage(missing.get()), 57382u);
}

// ---- Gallery ----

TEST(Gallery, ListsPanelsSortedAndLetsGoOfTheRest) {
  DocWorld world(kRowZandor);
  TestDocument* doc = world.New();
  CDovDevice* home = doc->FirstHomeGroup();
  for (const char* name : {"Zeta", "Alpha", "beta"}) {
    auto* p = new CDovPanel(240, 219);
    p->SetName(name);
    home->AddPanel(p, nullptr, false);
  }
  auto* pad = new CDovFrame(100, 60);
  auto* key = new CDovButton(40, 20);
  pad->AddChild(key, 10, 10);
  // Index 1 is Alpha in the order of adding; after the gallery has sorted its panels it is entry
  // 0.
  home->Panels()[1]->AddChild(pad, 20, 30);
  const std::string path = world.dir.File("gallery.kvf");
  {
    CKVFData data;
    data.AddGroup(0, home);
    ASSERT_EQ(data.WriteFile(path), kKVFOk);
    data.Clear();
  }
  app::GalleryPanels gallery;
  ASSERT_TRUE(gallery.Load(path));
  ASSERT_EQ(gallery.Count(), 3);
  EXPECT_EQ(gallery.At(0)->GetName(), "Alpha");
  // Sorting ignores case: compared byte by byte, "Zeta" would come before "beta".
  EXPECT_EQ(gallery.At(1)->GetName(), "beta");
  EXPECT_EQ(gallery.At(2)->GetName(), "Zeta");
  EXPECT_EQ(gallery.At(0)->GetRefCount(), 1) << "only the gallery holds its panels";
  EXPECT_EQ(gallery.At(3), nullptr);

  // Pick rule: a plain press on the key drags the pad, Shift the key, Alt the key in mode 1,
  // Alt on the pad's own area the pad (which then cannot start a mode-1 drag).
  CDovPanel* alpha = gallery.At(0);
  struct Case {
    int x, y;
    bool shift, alt;
    int kind, ox, oy, mode;
  } cases[] = {
      {35, 45, false, false, kItemFrame, 20, 30, 0},
      {35, 45, true, false, kItemButton, 30, 40, 0},
      {35, 45, false, true, kItemButton, 30, 40, 1},
      {100, 80, false, true, kItemFrame, 20, 30, 1},
  };
  // The pad covers 20,30 to 120,90 on the panel, and the key inside it 30,40 to 70,60. So 35,45
  // hits both and 100,80 the pad alone. The expected ox, oy are the picked element's corner in
  // panel coordinates, which for the key is 20 + 10 and 30 + 10.
  for (const Case& c : cases) {
    auto pick = app::PickGalleryElement(alpha, c.x, c.y, c.shift, c.alt);
    ASSERT_TRUE(pick) << c.x << "," << c.y;
    EXPECT_EQ(pick->element->GetKind(), c.kind);
    EXPECT_EQ(pick->x, c.ox);
    EXPECT_EQ(pick->y, c.oy);
    EXPECT_EQ(pick->mode, c.mode);
    EXPECT_EQ(app::CanStartDrag(pick->element, pick->mode), !(c.kind == kItemFrame && c.mode == 1));
  }
  // 200,200 lies on the bare panel beyond the pad, where there is nothing to pick.
  EXPECT_FALSE(app::PickGalleryElement(alpha, 200, 200, false, false));
  EXPECT_FALSE(app::PickGalleryElement(nullptr, 0, 0, false, false));

  // A file that cannot be read leaves the gallery empty.
  WriteFileBytes(world.dir.File("bad.kvf"), {'K', 'V', 'F', 0, 1, 2});
  EXPECT_FALSE(gallery.Load(world.dir.File("bad.kvf")));
  // The three panels of the earlier load must be gone too, since a failed load does not fall back
  // to them.
  EXPECT_EQ(gallery.Count(), 0);
  EXPECT_FALSE(gallery.Load(world.dir.File("missing.kvf")));
}

TEST(Gallery, ListKeys) {
  using app::GalleryKey;
  using K = app::GalleryKeyAction;
  struct Case {
    GalleryKey key;
    bool ctrl, shift;
    int current;
    K::Kind kind;
    int index;
  } cases[] = {
      {GalleryKey::Up, false, false, 0, K::Nothing, -1},    // first entry
      {GalleryKey::Up, false, false, 2, K::Select, 1},
      {GalleryKey::Down, false, false, 2, K::Nothing, -1},  // last of three
      {GalleryKey::Down, false, false, 0, K::Select, 1},
      {GalleryKey::Left, false, false, 1, K::Nothing, -1},
      {GalleryKey::Right, false, false, 1, K::Nothing, -1},
      {GalleryKey::Other, false, false, 1, K::Default, -1},
      {GalleryKey::G, true, false, 1, K::Hide, -1},
      {GalleryKey::Down, true, false, 0, K::Nothing, -1},
      {GalleryKey::Down, false, true, 0, K::Nothing, -1},
  };
  for (const Case& c : cases) {
    // The last argument is the number of entries, so index 2 is the end of the list. Only Select
    // carries an index; the other kinds give -1.
    const K a = app::GalleryListKey(c.key, c.ctrl, c.shift, c.current, 3);
    EXPECT_EQ(a.kind, c.kind) << static_cast<int>(c.key) << c.ctrl << c.shift << c.current;
    EXPECT_EQ(a.index, c.index);
  }
}

// ---- Drag record ----

TEST(DragState, WindowPlaceFrameColoursAndLifetime) {
  CDovButton button(40, 20);
  CDovFrame frame(40, 20);
  EXPECT_FALSE(app::CanStartDrag(nullptr, 0));
  EXPECT_TRUE(app::CanStartDrag(&frame, 0));
  // A frame can be dragged in mode 0 only, a button in modes 0 to 2.
  EXPECT_FALSE(app::CanStartDrag(&frame, 2));
  EXPECT_TRUE(app::CanStartDrag(&button, 2));
  EXPECT_FALSE(app::CanStartDrag(&button, 3));

  // The element's corner is at 100,50 and the pointer at 110,58, so the grip is 10,8 inside the
  // element. That distance is kept for the whole drag.
  app::BeginDragState(&button, 100, 50, 110, 58, 1);
  EXPECT_TRUE(app::IsDragRunning());
  EXPECT_EQ(app::GetDragItem(), &button);
  EXPECT_EQ(app::GetDragMode(), 1);
  int left = 0, top = 0;
  app::DragWindowPosition(110, 58, &left, &top);
  EXPECT_EQ(left, 99);  // one pixel of frame around the element
  EXPECT_EQ(top, 49);
  // 130 - 10 - 1 = 119 and 70 - 8 - 1 = 61: pointer less grip less frame.
  app::DragWindowPosition(130, 70, &left, &top);
  EXPECT_EQ(left, 119);
  EXPECT_EQ(top, 61);
  // The record is shared by the whole program, so a test that began a drag has to end it before
  // the next one runs.
  app::EndDragState();
  EXPECT_FALSE(app::IsDragRunning());
  EXPECT_EQ(app::GetDragItem(), nullptr);
  EXPECT_EQ(app::GetDragMode(), 0);

  // With the flag set the mode makes no difference. Without it, mode 0 has a colour of its own and
  // modes 1 and 2 share one.
  EXPECT_EQ(app::DragFrameColour(0, true), 0x0000FFu);
  EXPECT_EQ(app::DragFrameColour(1, true), 0x0000FFu);
  EXPECT_EQ(app::DragFrameColour(0, false), 0x000000u);
  EXPECT_EQ(app::DragFrameColour(1, false), 0xFF0000u);
  EXPECT_EQ(app::DragFrameColour(2, false), 0xFF0000u);
}

}  // namespace
}  // namespace kestro::test
