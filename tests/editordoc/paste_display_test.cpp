// Elements copied in a configuration of one kind of display (grey or colour) and pasted into one of
// the other kind after Open with Replace changed the model: the saved file holds them in its own
// kind's form, bitmaps and colour entries converted as the reader converts a file of the other kind.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "editordoc/doc_fixture.h"
#include "kestro/app/clipboard.h"
#include "kestro/common/device_image.h"
#include "kestro/model/dov_bitmap.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"

namespace kestro::test {
namespace {

using Answer = IDocumentHost::MergeAnswer;

// The five colours of the test pictures, and what each becomes (worked out by hand):
//   colour model: the cube entry (index r + 6 g + 36 b over 0, 51, ..., 255);
//   grey model: the grey level of L = 0.2125 R + 0.7154 G + 0.0721 B (limits 1/4, 1/2, 3/4);
//   a grey picture pasted into a colour model: the cube grey of that level (0, 86, 172, 215).
struct Swatch {
  uint8_t r, g, b;
  uint8_t cube;       // in a colour model
  uint8_t level;      // in a grey model, and a colour picture converted to grey
  uint8_t fromGrey;   // a grey picture converted to colour
};
constexpr Swatch kSwatches[] = {
    {0, 0, 0, 0, 0, 0},              // black
    {0x66, 0x66, 0x66, 86, 1, 86},   // L 0.4
    {0x99, 0x99, 0x99, 129, 2, 172}, // L 0.6
    {0xFF, 0xFF, 0xFF, 215, 3, 215}, // white
    {0xFF, 0, 0, 5, 0, 0},           // red, L 0.2125
};
constexpr int kWidth = 4, kHeight = 2;

// The swatch shown at pixel i (row by row) of the picture of state `state`: every state its own
// arrangement.
int SwatchAt(int state, int i) { return (i * (state + 1) + state) % 5; }

// An 8-bit .bmp of the picture of a state: a 40-byte information header, the five swatches as its
// colour table, rows bottom-up (4 bytes each, no fill).
std::vector<uint8_t> PictureBmp(int state) {
  const uint32_t offset = 14 + 40 + 4 * 5;
  const uint32_t size = offset + kWidth * kHeight;
  std::vector<uint8_t> out = {'B', 'M'};
  auto le = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  le(size, 4);
  le(0, 4);
  le(offset, 4);
  le(40, 4);
  le(kWidth, 4);
  le(kHeight, 4);
  le(1, 2);
  le(8, 2);
  le(0, 4);
  le(kWidth * kHeight, 4);
  le(2835, 4);
  le(2835, 4);
  le(5, 4);
  le(0, 4);
  for (const Swatch& s : kSwatches) out.insert(out.end(), {s.b, s.g, s.r, 0});
  for (int y = kHeight - 1; y >= 0; --y)
    for (int x = 0; x < kWidth; ++x) out.push_back(static_cast<uint8_t>(SwatchAt(state, y * kWidth + x)));
  return out;
}

// Colour entries as the user picked them in the source model, and what they must be in the other:
// palette index to the level of its luminance (limits 1/6, 1/2, 5/6), level to the cube grey.
struct Entry {
  uint32_t source, converted;
};
constexpr Entry kColourToGrey[] = {{0, 0}, {86, 1}, {129, 2}, {215, 3}, {5, 1}};
constexpr Entry kGreyToColour[] = {{0, 0}, {1, 86}, {2, 172}, {3, 215}};

struct Direction {
  const char* what;
  int sourceRow;
  const char* sourceFile;
  int targetRow;
  const char* targetFile;
  bool toColour;
};
const Direction kDirections[] = {
    {"colour to grey", kRowZandor, "rich_60301.kvf", kRowVelmar, "rich_60001.kvf", false},
    {"grey to colour", kRowVelmar, "rich_60001.kvf", kRowZandor, "rich_60301.kvf", true},
};

enum class Shape { Button, FrameWithBackground, FrameHoldingButton };

struct PasteWorld {
  explicit PasteWorld(const Direction& d) : direction(d), world(d.sourceRow) {}

  // Entry k of the element's colours in the source model (as the source model stores it) and
  // converted.
  Entry ColourEntry(int k) const {
    if (direction.toColour) return kGreyToColour[k % 4];
    return kColourToGrey[k % 5];
  }

  CDovBitmap* Picture(int state) {
    const std::string path = world.dir.File("state" + std::to_string(state) + ".bmp");
    WriteFileBytes(path, PictureBmp(state));
    auto* bitmap = new CDovBitmap(path);
    EXPECT_EQ(bitmap->GetLoadError(), 0);
    return bitmap;
  }

  CDovButton* NewButton() {
    auto* button = new CDovButton(kWidth, kHeight);
    button->SetLabel("pasted");
    for (int state = 0; state < 4; ++state) {
      const bool active = state & 2, selected = state & 1;
      button->SetBitmap(active, selected, Picture(state));
      for (int k = 0; k < 4; ++k) button->SetColour(active, selected, k, ColourEntry(state + k).source);
    }
    return button;
  }

  CDovItem* NewElement(Shape shape) {
    if (shape == Shape::Button) return NewButton();
    auto* frame = new CDovFrame(60, 40);
    for (int i = 0; i < 4; ++i) frame->SetColour(i, ColourEntry(i + 1).source);
    if (shape == Shape::FrameWithBackground) frame->SetBackground(Picture(2));
    else frame->AddChild(NewButton(), 3, 4);
    return frame;
  }

  const Direction& direction;
  DocWorld world;
};

// The saved picture of state `state`: in the target's form, pixel for pixel the hand-worked values.
void ExpectPicture(const CDovBitmap* bitmap, int state, bool toColour) {
  ASSERT_NE(bitmap, nullptr);
  const std::vector<uint8_t>& record = bitmap->GetData();
  ASSERT_GE(record.size(), kDeviceImageHeaderSize);
  const bool eightBit = GetDeviceBitmapDepth(record.data()) == 8 && IsColourDeviceBitmap(record.data());
  EXPECT_EQ(eightBit, toColour) << "the record is in the target's form, flags " << int(record[6])
                                << " colour byte " << int(record[7]);
  DevicePixels pixels;
  ASSERT_EQ(DecodeDeviceBitmap(record.data(), record.size(), &pixels), kBitmapOk);
  ASSERT_EQ(pixels.width, kWidth);
  ASSERT_EQ(pixels.height, kHeight);
  for (int i = 0; i < kWidth * kHeight; ++i) {
    const Swatch& s = kSwatches[SwatchAt(state, i)];
    EXPECT_EQ(pixels.values[static_cast<size_t>(i)], toColour ? s.fromGrey : s.level)
        << "state " << state << " pixel " << i;
  }
}

void ExpectButton(const PasteWorld& w, const CDovButton* button) {
  ASSERT_NE(button, nullptr);
  ASSERT_EQ(button->GetKind(), kItemButton);
  for (int state = 0; state < 4; ++state) {
    SCOPED_TRACE("state " + std::to_string(state));
    const bool active = state & 2, selected = state & 1;
    ExpectPicture(button->GetBitmap(active, selected), state, w.direction.toColour);
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(button->GetColour(active, selected, k), w.ColourEntry(state + k).converted) << "entry " << k;
  }
}

CDovItem* TopChild(const CDovFrame* frame) {
  return frame->GetChild(frame->GetChildSlot(frame->GetChildCount() - 1));
}

TEST(PasteAcrossDisplays, ElementsTakeTheFormOfTheModelTheyArePastedInto) {
  const std::pair<Shape, const char*> shapes[] = {{Shape::Button, "button with four pictures"},
                                                  {Shape::FrameWithBackground, "frame with a background"},
                                                  {Shape::FrameHoldingButton, "frame holding a button"}};
  for (const Direction& d : kDirections) {
    for (const auto& [shape, name] : shapes) {
      SCOPED_TRACE(std::string(d.what) + ", " + name);
      PasteWorld w(d);
      ASSERT_NE(w.world.Open(CopyFixture(w.world, d.sourceFile)), nullptr);
      app::InternalClipboard clipboard;
      {
        RefPtr<CDovItem> element(w.NewElement(shape));
        ASSERT_TRUE(clipboard.SetClipboardItem(element.get()));
      }

      // Open with Replace, keeping the file's model (No to converting it).
      w.world.model.context.switchToFileModel = true;
      w.world.host.mergeAnswer = Answer::Replace;
      TestDocument* doc = w.world.Open(CopyFixture(w.world, d.targetFile));
      ASSERT_NE(doc, nullptr);
      ASSERT_EQ(w.world.model.context.CurrentModelRow(), d.targetRow);

      CDovPanel* home = doc->Section(0)[0]->Panels()[0];
      ASSERT_GE(home->AddChild(clipboard.CloneClipboardItem(), 100, 100), 0);
      const std::string saved = w.world.dir.File("saved.kvf");
      ASSERT_TRUE(doc->OnSaveDocument(saved));

      ReadResult read = ReadConfig(ReadFileBytes(saved));
      ASSERT_EQ(read.result, kKVFOk);
      const CDovItem* pasted = TopChild(read.groups.section[0][0]->Panels()[0]);
      ASSERT_NE(pasted, nullptr);
      if (shape == Shape::Button) {
        ExpectButton(w, static_cast<const CDovButton*>(pasted));
        continue;
      }
      ASSERT_EQ(pasted->GetKind(), kItemFrame);
      const auto* frame = static_cast<const CDovFrame*>(pasted);
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ(frame->GetColour(i), w.ColourEntry(i + 1).converted) << "frame entry " << i;
      if (shape == Shape::FrameWithBackground) {
        ExpectPicture(frame->GetBackground(), 2, d.toColour);
      } else {
        ASSERT_EQ(frame->GetChildCount(), 1);
        ExpectButton(w, static_cast<const CDovButton*>(TopChild(frame)));
      }
    }
  }
}

// The tree's copy of a whole group: its icons, its panels' colours and everything on them.
TEST(PasteAcrossDisplays, AGroupFromTheTreeTakesTheFormToo) {
  for (const Direction& d : kDirections) {
    SCOPED_TRACE(d.what);
    PasteWorld w(d);
    ASSERT_NE(w.world.Open(CopyFixture(w.world, d.sourceFile)), nullptr);
    app::InternalClipboard clipboard;
    {
      CDovDevice group(1);
      group.SetName("pasted");
      group.SetIcon(0, w.Picture(1));
      auto* panel = new CDovPanel(240, 100);
      for (int i = 0; i < 4; ++i) panel->SetColour(i, w.ColourEntry(i).source);
      panel->AddChild(w.NewButton(), 10, 10);
      group.AddPanel(panel, nullptr, false);
      clipboard.SetClipboardGroup(&group);
    }
    w.world.model.context.switchToFileModel = true;
    w.world.host.mergeAnswer = Answer::Replace;
    ASSERT_NE(w.world.Open(CopyFixture(w.world, d.targetFile)), nullptr);
    ASSERT_EQ(w.world.model.context.CurrentModelRow(), d.targetRow);

    std::unique_ptr<CDovDevice> pasted(clipboard.CloneClipboardGroup());
    ASSERT_NE(pasted, nullptr);
    ExpectPicture(pasted->GetIcon(0), 1, d.toColour);
    ASSERT_EQ(pasted->Panels().size(), 1u);
    const CDovPanel* panel = pasted->Panels()[0];
    for (int i = 0; i < 4; ++i) EXPECT_EQ(panel->GetColour(i), w.ColourEntry(i).converted) << "panel entry " << i;
    ExpectButton(w, static_cast<const CDovButton*>(TopChild(panel)));
  }
}

}  // namespace
}  // namespace kestro::test
