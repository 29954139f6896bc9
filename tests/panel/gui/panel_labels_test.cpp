// The panel view draws a panel as the remote draws it, labels included. Panel "home" of
// rich_60301.kvf is drawn twice: by the editor's canvas at zoom 1 (grid hidden, nothing selected)
// with the fonts the install step gives the editor, and by the remote's firmware, run headless on
// its test host, with the fonts the install step gives the emulator. The label font bytes of the
// button "Power" and the frame "Grp" are set to each font number in turn, and to 0 (no label) for
// the background. Each label's inked box (where the labelled picture differs from the unlabelled
// one) must be the same in both, and so must every pixel, the labels' glyphs included.

#include "support/wx_test_environment.h"

#include <wx/app.h>
#include <wx/image.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kestro/app/editor_core.h"
#include "kestro/app/gui/editor_app.h"
#include "kestro/app/kvf_document.h"
#include "kestro/app/palette.h"
#include "kestro/app/settings.h"
#include "kestro/model/dov_device.h"
#include "kestro/panel/gui/panel_doc.h"
#include "kestro/platform/settings_store.h"
#include "panel/gui/firmware_panel.h"
#include "panel/gui/shipped_fonts.h"
#include "support/test_support.h"

wxIMPLEMENT_APP_NO_MAIN(kestro::app::CEditorApp);

namespace kestro::test {
namespace {

// rich_60301.kvf (tests/fixtures/kvf/rich_60301.kvfasm): the button "Power" (40 x 20 at 10, 20 of
// panel "home") has its record at 495 and its label font byte at 511; the frame "Grp" (100 x 50 at
// 0, 100, the button "Vol+" without a label inside) has its record at 745 and its font byte at 761.
constexpr size_t kPowerRecord = 495, kPowerFont = 511;
constexpr size_t kGrpRecord = 745, kGrpFont = 761;
constexpr uint32_t kHomePanelRecord = 777;

struct Box {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; empty when right < left
  bool operator==(const Box& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
  if (b.right < b.left) return out << "(no ink)";
  return out << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")";
}

// A panel picture as 0xRRGGBB values, row by row.
struct Picture {
  std::vector<uint32_t> pixels = std::vector<uint32_t>(kPanelWidth * kPanelHeight, 0);
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * kPanelWidth + x]; }
};

// The fixture with the two label fonts changed, its home panels not write-protected, and the
// checksum made again.
std::vector<uint8_t> WithLabelFonts(uint8_t powerFont, uint8_t grpFont) {
  std::vector<uint8_t> bytes = ReadFileBytes(Fixture("kvf/rich_60301.kvf"));
  EXPECT_EQ(ReadBE32(&bytes[kSystemFlags]), 6u);
  WriteBE32(&bytes[kSystemFlags], 2);
  EXPECT_EQ(ReadBE16(&bytes[kPowerRecord]), 40);
  EXPECT_EQ(ReadBE16(&bytes[kPowerRecord + 2]), 20);
  EXPECT_EQ(bytes[kPowerFont], 1);
  EXPECT_EQ(ReadBE16(&bytes[kGrpRecord]), 100);
  EXPECT_EQ(ReadBE16(&bytes[kGrpRecord + 2]), 50);
  EXPECT_EQ(bytes[kGrpFont], 2);
  bytes[kPowerFont] = powerFont;
  bytes[kGrpFont] = grpFont;
  ResealConfiguration(&bytes);
  return bytes;
}

// ---- The editor ----

class RichCore : public app::EditorCore {
 public:
  using EditorCore::EditorCore;
  bool MatchModelToFile(uint32_t) override { return model().SetLoadModel(loadModelId); }
  int32_t loadModelId = 0;
};

class Document : public app::KVFDocument {
 public:
  bool IsModifiedFlag() const override { return false; }
  void SetModifiedFlag(bool) override {}
  std::string GetTitleText() const override { return ""; }
  void SetTitleText(const std::string&) override {}
  void UpdateViews(int, void*) override {}
};

class Notifier : public IModelNotifier {
 public:
  void ShowMessage(unsigned, const std::string& text, Icon) override { messages.push_back(text); }
  std::vector<std::string> messages;
};

// The editor as installed: its settings key from the defaults file, the font definitions read by
// its reader, the device fonts made as the program makes them, the colour model "Zandor" current.
class Editor {
 public:
  Editor() {
    std::string key;
    platform::SettingValues values;
    EXPECT_FALSE(ShippedFonts("editor.defaults", "KestroEdit", &key, &values).empty());
    store_.Install(key, values);
    core_ = std::make_unique<RichCore>(app::CurrentModel::Services{&store_, key, nullptr, nullptr, nullptr, ""});
    EXPECT_TRUE(core_->settings().ReadFonts(store_, key));
    for (const app::FontEntry& f : core_->settings().fonts)
      fonts_.push_back(app::CreateDefinitionFont(f.faceName, app::FontPixelHeight(f.points, kDpi), app::DrawingPpi()));
    const int32_t zandor = core_->model().table().GetModels()[3].modelId;
    core_->model().SelectModel(zandor);
    core_->loadModelId = zandor;
    SetModelHost(core_.get(), &notifier_);
  }
  ~Editor() { SetModelHost(nullptr, nullptr); }
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  size_t FontCount() const { return fonts_.size(); }

  // Panel "home" of the file drawn by the panel view's picture at zoom 1.
  Picture Draw(const std::vector<uint8_t>& bytes) {
    TempDir dir;
    const std::string path = dir.File("panel.kvf");
    WriteFileBytes(path, bytes);
    Document doc;
    EXPECT_EQ(doc.ReadConfiguration(path, nullptr), 0);
    EXPECT_TRUE(notifier_.messages.empty()) << notifier_.messages.front();
    Picture out;
    CDovDevice* home = doc.FirstHomeGroup();
    if (!home || home->Panels().empty()) {
      ADD_FAILURE() << "no home panel";
      return out;
    }
    CDovPanel* panel = home->Panels().front();
    EXPECT_EQ(panel->GetName(), "home");
    panel::PanelPicture picture;
    picture.Build(
        panel, kPanelHeight, 1, {}, [this](uint32_t entry) { return core_->GetPaletteColor(static_cast<int>(entry)); },
        [this](int n) -> const wxFont* {
          return n >= 1 && n <= static_cast<int>(fonts_.size()) ? &fonts_[static_cast<size_t>(n - 1)] : nullptr;
        });
    const wxImage image = picture.Zoomed().ConvertToImage();
    EXPECT_EQ(image.GetWidth(), kPanelWidth);
    EXPECT_EQ(image.GetHeight(), kPanelHeight);
    for (int y = 0; y < kPanelHeight && y < image.GetHeight(); ++y)
      for (int x = 0; x < kPanelWidth && x < image.GetWidth(); ++x)
        out.pixels[static_cast<size_t>(y) * kPanelWidth + x] =
            (static_cast<uint32_t>(image.GetRed(x, y)) << 16) | (static_cast<uint32_t>(image.GetGreen(x, y)) << 8) |
            image.GetBlue(x, y);
    return out;
  }

 private:
  platform::MemorySettingsStore store_;
  std::unique_ptr<RichCore> core_;
  Notifier notifier_;
  std::vector<wxFont> fonts_;
};

// ---- The remote ----

Picture FirmwareDraws(const std::vector<uint8_t>& bytes) {
  std::string why;
  uint32_t shown = 0;
  Picture out;
  std::vector<uint32_t> pixels = FirmwareHomePanel(bytes, &why, &shown);
  EXPECT_EQ(shown, kHomePanelRecord);
  if (pixels.empty()) {
    ADD_FAILURE() << why;
    return out;
  }
  out.pixels = std::move(pixels);
  return out;
}

// ---- Comparing ----

// The box of the pixels inside `area` (inclusive) where the labelled picture differs from the
// unlabelled one.
Box InkedBox(const Picture& labelled, const Picture& bare, const Box& area) {
  Box b{kPanelWidth, kPanelHeight, -1, -1};
  for (int y = area.top; y <= area.bottom; ++y)
    for (int x = area.left; x <= area.right; ++x)
      if (labelled.At(x, y) != bare.At(x, y)) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x);
        b.bottom = std::max(b.bottom, y);
      }
  if (b.right < 0) return Box{};
  return b;
}

// Where the pictures differ, as "x,y editor/remote" for the first few; their number in *count.
std::string Differences(const Picture& editor, const Picture& remote, int* count) {
  std::ostringstream out;
  *count = 0;
  for (int y = 0; y < kPanelHeight; ++y)
    for (int x = 0; x < kPanelWidth; ++x) {
      if (editor.At(x, y) == remote.At(x, y)) continue;
      if (++*count <= 8) out << " " << std::dec << x << "," << y << " " << std::hex << editor.At(x, y) << "/" << remote.At(x, y);
    }
  return out.str();
}

const Box kPowerArea{10, 20, 49, 39};
const Box kGrpArea{0, 100, 99, 149};

// Without labels the two pictures are the same, pixel for pixel.
TEST(PanelLabels, WithoutLabelsTheEditorDrawsTheRemotesPixels) {
  NEED_DISPLAY();
  Editor editor;
  const std::vector<uint8_t> bare = WithLabelFonts(0, 0);
  int count = 0;
  const std::string where = Differences(editor.Draw(bare), FirmwareDraws(bare), &count);
  EXPECT_EQ(count, 0) << where;
}

// Each label font the remote has: the labels' inked boxes are the remote's, and so is every pixel.
TEST(PanelLabels, EachFontInksTheRemotesBox) {
  NEED_DISPLAY();
  Editor editor;
  const std::vector<std::string> remoteFonts = ShippedFonts("emulator.defaults", "ZandorEmulator");
  ASSERT_FALSE(remoteFonts.empty());
  // The editor has a font for every font of the remote and no other: a label font the remote does
  // not have would be drawn in a font the remote never shows.
  EXPECT_EQ(editor.FontCount(), remoteFonts.size());
  const std::vector<uint8_t> bareBytes = WithLabelFonts(0, 0);
  const Picture editorBare = editor.Draw(bareBytes);
  const Picture remoteBare = FirmwareDraws(bareBytes);
  for (int font = 1; font <= static_cast<int>(remoteFonts.size()); ++font) {
    SCOPED_TRACE("font " + std::to_string(font) + " (" + remoteFonts[static_cast<size_t>(font - 1)] + ")");
    const std::vector<uint8_t> bytes = WithLabelFonts(static_cast<uint8_t>(font), static_cast<uint8_t>(font));
    const Picture inEditor = editor.Draw(bytes);
    const Picture onRemote = FirmwareDraws(bytes);
    const Box remotePower = InkedBox(onRemote, remoteBare, kPowerArea);
    const Box remoteGrp = InkedBox(onRemote, remoteBare, kGrpArea);
    ASSERT_GE(remotePower.right, remotePower.left) << "the remote draws the label \"Power\"";
    ASSERT_GE(remoteGrp.right, remoteGrp.left) << "the remote draws the label \"Grp\"";
    EXPECT_EQ(InkedBox(inEditor, editorBare, kPowerArea), remotePower) << "\"Power\"";
    EXPECT_EQ(InkedBox(inEditor, editorBare, kGrpArea), remoteGrp) << "\"Grp\"";
    // The labels' glyphs too: both render the same font file at the same size, hinted for one-bit
    // output, on whole-pixel advances.
    int count = 0;
    const std::string where = Differences(inEditor, onRemote, &count);
    EXPECT_EQ(count, 0) << "pixels that differ:" << where;
  }
}

}  // namespace
}  // namespace kestro::test
