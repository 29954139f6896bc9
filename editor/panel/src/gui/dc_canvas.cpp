#include "kestro/panel/gui/dc_canvas.h"

#include <wx/app.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/thread.h>

#include <cairo.h>

#include <atomic>
#include <cmath>

#include "kestro/app/gui/editor_app.h"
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

namespace {

cairo_t* CairoOf(wxDC& dc) {
  wxGraphicsContext* gc = dc.GetGraphicsContext();
  return gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
}

// Labels are drawn as the remote renders them: the font file that the font's family and style
// name, at its character (em) height in whole pixels, hinted for one-bit output and drawn in one
// colour without anti-aliasing, each glyph at the sum of the hinted, whole-pixel advances before
// it and the top of the text one rounded ascent above the baseline. Selects that font into `cr`.
void SelectRemoteFont(cairo_t* cr, const wxFont& font) {
  cairo_select_font_face(cr, font.GetFaceName().utf8_str(),
                         font.GetStyle() == wxFONTSTYLE_NORMAL ? CAIRO_FONT_SLANT_NORMAL : CAIRO_FONT_SLANT_ITALIC,
                         font.GetWeight() >= wxFONTWEIGHT_BOLD ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  // The definition's font was made for this resolution (CreateDefinitionFont).
  cairo_set_font_size(cr, static_cast<double>(std::lround(font.GetFractionalPointSize() * app::DrawingPpi() / 72.0)));
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

// Width (the advances) and height (rounded ascent plus descent) of the text in the font.
void MeasureRemoteText(cairo_t* cr, const char* utf8, int* width, int* height) {
  cairo_text_extents_t text;
  cairo_text_extents(cr, utf8, &text);
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  *width = static_cast<int>(std::lround(text.x_advance));
  *height = static_cast<int>(std::lround(font.ascent) + std::lround(font.descent));
}

}  // namespace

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

const wxFont* WxDCCanvas::SelectFont(int font) {
  const wxFont* f = font_ ? font_(font) : nullptr;
  if (!f || !f->IsOk()) return nullptr;
  dc_.SetFont(*f);
  return f;
}

void WxDCCanvas::MeasureText(int font, const std::string& text, int* width, int* height) {
  const wxFont* f = SelectFont(font);
  const wxString shown = FromCp1252(text);
  if (cairo_t* cr = f ? CairoOf(dc_) : nullptr) {
    cairo_save(cr);
    SelectRemoteFont(cr, *f);
    MeasureRemoteText(cr, shown.utf8_str(), width, height);
    cairo_restore(cr);
    return;
  }
  wxCoord w = 0, h = 0;
  dc_.GetTextExtent(shown, &w, &h);
  *width = w;
  *height = h;
}

void WxDCCanvas::DrawText(int font, int x, int y, const std::string& text, uint32_t paletteEntry) {
  const wxFont* f = SelectFont(font);
  const wxColour colour = app::ToWx(colour_(paletteEntry));
  const wxString shown = FromCp1252(text);
  if (cairo_t* cr = f ? CairoOf(dc_) : nullptr) {
    cairo_save(cr);
    SelectRemoteFont(cr, *f);
    cairo_font_extents_t extents;
    cairo_font_extents(cr, &extents);
    cairo_set_source_rgb(cr, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0);
    cairo_move_to(cr, x, y + static_cast<double>(std::lround(extents.ascent)));
    cairo_show_text(cr, shown.utf8_str());
    cairo_restore(cr);
    return;
  }
  dc_.SetTextForeground(colour);
  dc_.DrawText(shown, x, y);
}

}  // namespace kestro::panel
