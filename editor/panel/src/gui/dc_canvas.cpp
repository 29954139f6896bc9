#include "kestro/panel/gui/dc_canvas.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/thread.h>

#include <atomic>

#include "kestro/app/gui/wx_util.h"
#include "kestro/common/cp1252.h"
#include "kestro/common/image.h"

namespace kestro::panel {
namespace {

std::atomic<int> g_liveBitmaps{0};

wxString FromCp1252(const std::string& text) {
  wxString out;
  for (char c : text) out += wxUniChar(static_cast<wxUint32>(Cp1252ToUnicode(static_cast<uint8_t>(c))));
  return out;
}

}  // namespace

WxBitmapCache::WxBitmapCache(wxBitmap* bitmap) : bitmap_(bitmap) { ++g_liveBitmaps; }

WxBitmapCache::~WxBitmapCache() {
  wxBitmap* bitmap = bitmap_;
  auto drop = [bitmap] {
    delete bitmap;
    --g_liveBitmaps;
  };
  // Toolkit objects are the GUI thread's: from elsewhere the deletion is posted to it. Without an
  // application the toolkit has shut down (a bitmap released while static objects are destroyed at
  // exit): its bitmap is left alone rather than freed into a toolkit that is gone.
  if (!wxTheApp) {
    --g_liveBitmaps;
    return;
  }
  if (wxThread::IsMain()) drop();
  else wxTheApp->CallAfter(drop);
}

int WxBitmapCache::LiveBitmaps() { return g_liveBitmaps.load(); }

const wxBitmap* GetDrawBitmap(CDovBitmap& bitmap) {
  if (auto* cache = dynamic_cast<WxBitmapCache*>(bitmap.GetDrawCache())) return &cache->Bitmap();
  const Image* picture = bitmap.GetImage();
  if (!picture || picture->empty()) return nullptr;
  wxImage image(picture->width, picture->height, false);
  if (!image.IsOk()) return nullptr;
  unsigned char* out = image.GetData();
  for (int y = 0; y < picture->height; ++y)
    for (int x = 0; x < picture->width; ++x) {
      const Rgb c = picture->GetPixel(x, y);
      *out++ = static_cast<unsigned char>(RgbRed(c));
      *out++ = static_cast<unsigned char>(RgbGreen(c));
      *out++ = static_cast<unsigned char>(RgbBlue(c));
    }
  auto cache = std::make_unique<WxBitmapCache>(new wxBitmap(image));
  const wxBitmap* result = &cache->Bitmap();
  bitmap.SetDrawCache(std::move(cache));
  return result;
}

WxDCCanvas::WxDCCanvas(wxDC& dc, std::function<uint32_t(uint32_t)> colour, std::function<const wxFont*(int)> font)
    : dc_(dc), colour_(std::move(colour)), font_(std::move(font)) {
  dc_.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
}

WxDCCanvas::~WxDCCanvas() { dc_.DestroyClippingRegion(); }

void WxDCCanvas::SaveState() { saved_.push_back(clip_); }

void WxDCCanvas::RestoreState() {
  if (saved_.empty()) return;
  clip_ = saved_.back();
  saved_.pop_back();
  ApplyClip();
}

void WxDCCanvas::IntersectClip(int left, int top, int right, int bottom) {
  wxRect r(left, top, std::max(0, right - left), std::max(0, bottom - top));
  clip_.rect = clip_.set ? clip_.rect.Intersect(r) : r;
  clip_.set = true;
  ApplyClip();
}

void WxDCCanvas::ApplyClip() {
  dc_.DestroyClippingRegion();
  if (!clip_.set) return;
  // An empty region would mean "no clipping" to some toolkits: clip to one pixel outside instead.
  if (clip_.rect.IsEmpty()) dc_.SetClippingRegion(-2, -2, 1, 1);
  else dc_.SetClippingRegion(clip_.rect);
}

void WxDCCanvas::FillRect(int left, int top, int right, int bottom, uint32_t paletteEntry) {
  if (right <= left || bottom <= top) return;
  const wxColour c = app::ToWx(colour_(paletteEntry));
  dc_.SetPen(*wxTRANSPARENT_PEN);
  dc_.SetBrush(wxBrush(c));
  dc_.DrawRectangle(left, top, right - left, bottom - top);
}

void WxDCCanvas::DrawBitmap(CDovBitmap& bitmap, int x, int y) {
  if (const wxBitmap* b = GetDrawBitmap(bitmap)) dc_.DrawBitmap(*b, x, y, false);
}

void WxDCCanvas::SelectFont(int font) {
  if (const wxFont* f = font_ ? font_(font) : nullptr; f && f->IsOk()) dc_.SetFont(*f);
}

void WxDCCanvas::MeasureText(int font, const std::string& text, int* width, int* height) {
  SelectFont(font);
  wxCoord w = 0, h = 0;
  dc_.GetTextExtent(FromCp1252(text), &w, &h);
  *width = w;
  *height = h;
}

void WxDCCanvas::DrawText(int font, int x, int y, const std::string& text, uint32_t paletteEntry) {
  SelectFont(font);
  dc_.SetTextForeground(app::ToWx(colour_(paletteEntry)));
  dc_.DrawText(FromCp1252(text), x, y);
}

}  // namespace kestro::panel
