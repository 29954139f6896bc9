// Renders a screen of the emulated LCD headless and writes it as a PNG for a person to look at:
// built-in images placed as the navigation screen shows them, widgets with images and text in the
// six default fonts, lines and fills.
//
//   kestro-fw-render-demo <output.png> [scale]

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "firmware/support/png_writer.h"
#include "firmware/support/test_host.h"
#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/device_font.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/system_base.h"
#include "kestro/firmware/text_format.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widget.h"

using namespace kestro::firmware;

namespace {

class DemoSystem : public CSystemBase {
 public:
  bool HandleEvent(CFirmwareEvent*) override { return false; }
};

// A widget that fills itself, shows an image at its top-left corner and a text.
class Tile : public CWidget {
 public:
  Tile(CWidget* parent, int x, int y, int w, int h, uint8_t fill, const char* image = nullptr,
       const char* text = nullptr, int font = 1, uint8_t textColour = 0)
      : CWidget(parent, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                static_cast<int16_t>(h)),
        fill_(fill),
        image_(image ? std::make_unique<CBitmap>(image) : nullptr),
        text_(text ? text : ""),
        font_(font),
        textColour_(textColour) {}

  void Draw(int16_t l, int16_t t, int16_t r, int16_t b) override {
    LcdFillRect(l, t, r, b, fill_);
    if (image_ && image_->GetHandle()) {
      // The part of the image inside the repaint rectangle.
      int il = std::max<int>(l, GetLeft()), it = std::max<int>(t, GetTop());
      int ir = std::min<int>(r, GetLeft() + image_->GetWidth() - 1);
      int ib = std::min<int>(b, GetTop() + image_->GetHeight() - 1);
      if (il <= ir && it <= ib) {
        LcdBlit(static_cast<int16_t>(il), static_cast<int16_t>(it), image_.get(), static_cast<int16_t>(il - GetLeft()),
                static_cast<int16_t>(it - GetTop()), static_cast<int16_t>(ir - GetLeft()),
                static_cast<int16_t>(ib - GetTop()));
      }
    }
    if (!text_.empty()) {
      CDeviceFont font(font_);
      CTextString text(text_.c_str());
      int16_t w = 0, h = 0;
      LcdTextExtent(font.GetHandle(), text, &w, &h);
      LcdDrawText(static_cast<int16_t>(GetLeft() + (GetWidth() - w) / 2),
                  static_cast<int16_t>(GetTop() + (GetHeight() - h) / 2), font.GetHandle(), textColour_, text, l, t,
                  r, b);
    }
  }

 private:
  uint8_t fill_;
  std::unique_ptr<CBitmap> image_;
  std::string text_;
  int font_;
  uint8_t textColour_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kestro-fw-render-demo <output.png> [scale]\n");
    return 2;
  }
  const int scale = argc > 2 ? std::atoi(argv[2]) : 2;
  kestro::test::TestHost host;
  auto system = std::make_unique<DemoSystem>();
  Display(true);

  auto root = std::make_unique<Tile>(nullptr, 0, 0, 240, 320, 215);
  root->Show(true);
  // Top bar of the home section with its tabs and the mode indicator.
  (new Tile(root.get(), 0, 0, 240, 77, 215, "TH"))->Show(true);
  (new Tile(root.get(), 0, 15, 83, 27, 215, "MInH"))->Show(true);
  (new Tile(root.get(), 157, 15, 83, 27, 215, "DInH"))->Show(true);
  (new Tile(root.get(), 83, 8, 74, 57, 215, "CInH"))->Show(true);
  (new Tile(root.get(), 89, 28, 60, 25, 215, "ModeActive", "USE", 2, 215))->Show(true);
  char clock[kFormatBufferSize];
  FormatClock(clock, 9 * 60 + 41, 0);
  (new Tile(root.get(), 180, 0, 60, 14, 215, nullptr, clock, 0, 0))->Show(true);
  // Panel area: buttons and text in every font.
  (new Tile(root.get(), 6, 84, 228, 38, 215, "Button52", "Watch TV", 3, 0))->Show(true);
  (new Tile(root.get(), 6, 126, 105, 38, 215, "Button32", "Cancel", 3, 0))->Show(true);
  (new Tile(root.get(), 129, 126, 105, 38, 215, "Button33", "Enter", 3, 215))->Show(true);
  (new Tile(root.get(), 6, 168, 38, 38, 215, "Up02"))->Show(true);
  (new Tile(root.get(), 48, 168, 38, 38, 215, "Down03"))->Show(true);
  (new Tile(root.get(), 92, 168, 73, 18, 215, "BarBack"))->Show(true);
  (new Tile(root.get(), 92, 188, 73, 18, 215, "Bar"))->Show(true);
  (new Tile(root.get(), 170, 168, 24, 24, 215, "Alarm"))->Show(true);
  (new Tile(root.get(), 200, 168, 40, 24, 215, "HomeIcon"))->Show(true);
  // Text in each of the six default fonts, in rows as high as the font needs.
  const char* samples[] = {"Font 0: Hello 123", "Font 1: Hello 123", "Font 2: Hello 123",
                           "Font 3: Hello", "4: Caf\xE9", "5: \x80"};
  const int rowHeights[] = {12, 13, 15, 17, 0, 0};
  int y = 208;
  for (int i = 0; i < 4; ++i) {
    (new Tile(root.get(), 0, y, 240, rowHeights[i], i % 2 ? 215 : 129, nullptr, samples[i], i, 0))->Show(true);
    y += rowHeights[i];
  }
  (new Tile(root.get(), 0, y, 110, 296 - y, 215, nullptr, samples[4], 4, 40))->Show(true);
  (new Tile(root.get(), 110, y, 130, 296 - y, 129, nullptr, samples[5], 5, 0))->Show(true);
  // Bottom bar with the four soft keys.
  (new Tile(root.get(), 0, 296, 240, 24, 215, "BH"))->Show(true);
  (new Tile(root.get(), 0, 296, 60, 24, 215, "LMInH"))->Show(true);
  (new Tile(root.get(), 60, 296, 60, 24, 215, "RMInH"))->Show(true);
  (new Tile(root.get(), 120, 296, 60, 24, 215, "PUInH"))->Show(true);
  (new Tile(root.get(), 180, 296, 60, 24, 215, "PDInH"))->Show(true);
  // A frame of lines straight on the LCD.
  LcdDrawLine(0, 293, 239, 293, 40);
  LcdDrawLine(239, 77, 239, 293, 40);

  if (!kestro::test::WritePng(host.ShownLcd(), argv[1], scale)) {
    std::fprintf(stderr, "%s: cannot write\n", argv[1]);
    return 1;
  }
  root.reset();
  system.reset();
  return 0;
}
