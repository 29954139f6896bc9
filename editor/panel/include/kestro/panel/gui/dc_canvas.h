#pragma once
// The configuration elements' canvas over a wxDC: palette entries become colours, font numbers the
// editor's fonts, and a configuration bitmap is drawn from a toolkit bitmap kept in its draw cache.
// Texts are measured and drawn as the remote renders them: one colour, hinted for one-bit output,
// on whole-pixel advances (through the DC's cairo context; the toolkit's text drawing otherwise).
// The cache is made and read on the GUI thread only; a cache dropped on another thread (a bitmap
// freed by a document worker) hands its toolkit bitmap to the GUI thread to be deleted there.

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/font.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "kestro/model/canvas.h"
#include "kestro/model/dov_bitmap.h"

namespace kestro::panel {

// The draw cache of a configuration bitmap: its toolkit bitmap.
class WxBitmapCache : public CDovBitmap::DrawCache {
 public:
  explicit WxBitmapCache(wxBitmap* bitmap);
  ~WxBitmapCache() override;
  const wxBitmap& Bitmap() const { return *bitmap_; }
  // Caches alive, and toolkit bitmaps not yet deleted (tests).
  static int LiveBitmaps();

 private:
  wxBitmap* bitmap_;
};

// The toolkit bitmap of a configuration bitmap, made from its picture on first use and kept in its
// draw cache; nullptr when the bitmap has no usable picture.
const wxBitmap* GetDrawBitmap(CDovBitmap& bitmap);

class WxDCCanvas : public ICanvas {
 public:
  // `colour` gives the 0x00BBGGRR colour of a palette entry, `font` font number n (nullptr: the DC's).
  WxDCCanvas(wxDC& dc, std::function<uint32_t(uint32_t)> colour, std::function<const wxFont*(int)> font);
  ~WxDCCanvas() override;

  void SaveState() override;
  void RestoreState() override;
  void IntersectClip(int left, int top, int right, int bottom) override;
  void FillRect(int left, int top, int right, int bottom, uint32_t paletteEntry) override;
  void DrawBitmap(CDovBitmap& bitmap, int x, int y) override;
  void MeasureText(int font, const std::string& text, int* width, int* height) override;
  void DrawText(int font, int x, int y, const std::string& text, uint32_t paletteEntry) override;

 private:
  struct Clip {
    bool set;
    wxRect rect;
  };
  void ApplyClip();
  // The font of the number selected into the DC, or nullptr (the DC keeps its font).
  const wxFont* SelectFont(int font);

  wxDC& dc_;
  std::function<uint32_t(uint32_t)> colour_;
  std::function<const wxFont*(int)> font_;
  Clip clip_{false, {}};
  std::vector<Clip> saved_;
};

}  // namespace kestro::panel
