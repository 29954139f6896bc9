/*
 * Paints the icons and hard key pictures of the sheets at run time. An action kind is first mapped
 * to an icon number, and that number picks a small drawing function. These drawings and the select
 * marks share one helper, which supplies a white 16 by 16 surface and turns untouched white into
 * transparency. The hard key functions size their own opaque bitmaps from a layout's key
 * rectangles, and a name that fits no key gives an invalid bitmap, which callers must test for.
 */
#include "kestro/panel/sheets/action_art.h"

#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <cctype>
#include <functional>

namespace kestro::panel {
namespace {

// Draws on white; what stays white is transparent.
wxBitmap Canvas(const std::function<void(wxDC&)>& draw) {
  wxBitmap bitmap(16, 16, 24);
  {
    // The inner scope destroys the DC before the conversion below, because a bitmap must not be
    // read while it is still selected into a DC.
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    draw(dc);
  }
  wxImage image = bitmap.ConvertToImage();
  image.InitAlpha();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Only exact 255, 255, 255 counts as background, so a drawing that uses pure white gets
      // holes there. Alpha is all or nothing, with no soft edges.
      const bool white = image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 255 && image.GetBlue(x, y) == 255;
      image.SetAlpha(x, y, white ? 0 : 255);
    }
  return wxBitmap(image);
}

}  // namespace

// An unknown number falls to the dotted frame, so the result is a 16 by 16 bitmap for any input.
wxBitmap ActionIconBitmap(int iconId) {
  const wxColour ink(0x20, 0x20, 0x20);
  switch (iconId) {
    case 511:  // delete: a red cross
      return Canvas([](wxDC& dc) {
        dc.SetPen(wxPen(wxColour(0xC0, 0x10, 0x10), 3));
        dc.DrawLine(3, 3, 13, 13);
        dc.DrawLine(13, 3, 3, 13);
      });
    case 512:  // IR code: a red emitter with its rays
      return Canvas([](wxDC& dc) {
        dc.SetPen(wxPen(wxColour(0x80, 0, 0)));
        dc.SetBrush(wxBrush(wxColour(0xE0, 0x20, 0x20)));
        dc.DrawCircle(4, 8, 3);
        dc.SetPen(wxPen(wxColour(0xE0, 0x20, 0x20), 1));
        dc.DrawArc(9, 4, 9, 12, 8, 8);
        dc.DrawArc(12, 2, 12, 14, 9, 8);
      });
    case 513:  // delay: a clock face
      return Canvas([ink](wxDC& dc) {
        dc.SetPen(wxPen(ink));
        dc.SetBrush(wxBrush(wxColour(0xF0, 0xE0, 0x80)));
        dc.DrawCircle(8, 8, 6);
        dc.DrawLine(8, 8, 8, 4);
        dc.DrawLine(8, 8, 11, 9);
      });
    case 514:  // alias: two linked rings
      return Canvas([](wxDC& dc) {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(wxColour(0x10, 0x50, 0xC0), 2));
        dc.DrawEllipse(1, 5, 8, 6);
        dc.DrawEllipse(7, 5, 8, 6);
      });
    case 515:  // beep: a loudspeaker
      return Canvas([ink](wxDC& dc) {
        dc.SetPen(wxPen(ink));
        dc.SetBrush(wxBrush(wxColour(0x60, 0x60, 0x60)));
        const wxPoint cone[] = {{2, 6}, {5, 6}, {9, 2}, {9, 14}, {5, 10}, {2, 10}};
        dc.DrawPolygon(6, cone);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawArc(11, 5, 11, 11, 10, 8);
        dc.DrawArc(13, 3, 13, 13, 10, 8);
      });
    case 516:  // jump: a green arrow to the right
      return Canvas([](wxDC& dc) {
        dc.SetPen(wxPen(wxColour(0x10, 0x80, 0x20)));
        dc.SetBrush(wxBrush(wxColour(0x20, 0xB0, 0x30)));
        const wxPoint arrow[] = {{2, 6}, {8, 6}, {8, 2}, {14, 8}, {8, 14}, {8, 10}, {2, 10}};
        dc.DrawPolygon(7, arrow);
      });
    case 517:  // timer: an hourglass
      return Canvas([ink](wxDC& dc) {
        dc.SetPen(wxPen(ink));
        dc.SetBrush(wxBrush(wxColour(0xD0, 0xA0, 0x40)));
        // The outline passes through 8, 8 twice, which pinches the polygon into two triangles that
        // meet at the waist.
        const wxPoint glass[] = {{3, 2}, {13, 2}, {8, 8}, {13, 14}, {3, 14}, {8, 8}};
        dc.DrawPolygon(6, glass);
      });
    default:  // 509, no action: a dotted frame
      return Canvas([](wxDC& dc) {
        dc.SetPen(wxPen(wxColour(0x80, 0x80, 0x80), 1, wxPENSTYLE_DOT));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(3, 3, 10, 10);
      });
  }
}

wxIcon ActionIcon(int iconId) {
  wxIcon icon;
  icon.CopyFromBitmap(ActionIconBitmap(iconId));
  return icon;
}

// The kind is the index. Several kinds share a picture: 2, 5 and 6 all give 514, and 3 and 9 both
// give 516. A kind outside 0 to 9, such as -1 or 12, gives 509.
int ActionKindIconId(int kind) {
  static const int kIcons[10] = {509, 512, 514, 516, 513, 514, 514, 517, 515, 516};
  return kind >= 0 && kind < 10 ? kIcons[kind] : 509;
}

wxBitmap SelectMarkBitmap(bool selectable) {
  if (selectable)
    return Canvas([](wxDC& dc) {
      dc.SetPen(wxPen(wxColour(0x10, 0x80, 0x20), 3));
      dc.DrawLine(3, 8, 7, 12);
      dc.DrawLine(7, 12, 13, 3);
    });
  return Canvas([](wxDC& dc) {
    dc.SetPen(wxPen(wxColour(0xA0, 0xA0, 0xA0)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawCircle(8, 8, 4);
  });
}

}  // namespace kestro::panel

namespace kestro::panel {

wxBitmap HardKeyPicture(const HardKeyLayout& layout) {
  // This is the smallest size. A key reaching further grows the picture, so a right edge of 230
  // makes it 234 wide and a bottom edge of 310 makes it 330 high.
  int width = 208, height = 320;
  for (int k = 0; k < layout.keyCount; ++k) {
    width = std::max(width, layout.keys[static_cast<size_t>(k)].rect.right + 4);
    height = std::max(height, layout.keys[static_cast<size_t>(k)].rect.bottom + 20);
  }
  // Each picture in its own shade of the case.
  const wxColour body = layout.pictureId == 437 ? wxColour(0x48, 0x50, 0x60)
                        : layout.pictureId == 464 ? wxColour(0x50, 0x50, 0x50)
                                                  : wxColour(0x60, 0x58, 0x50);
  wxBitmap bitmap(width, height, 24);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetPen(wxPen(wxColour(0x20, 0x20, 0x20), 2));
  dc.SetBrush(wxBrush(body));
  dc.DrawRoundedRectangle(1, 1, width - 2, height - 2, 18);
  // The touch screen.
  dc.SetPen(wxPen(wxColour(0x10, 0x10, 0x10)));
  dc.SetBrush(wxBrush(wxColour(0x9C, 0xB4, 0x9C)));
  dc.DrawRectangle(20, 24, 150, 196);
  // The DC still exists when the return value is made, so the bitmap has to be released from it
  // first.
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

// A name is a prefix, two digits, an underscore and a state letter, read from the end. "AB07_D"
// gives prefix "AB", key 7 and state D. The minimum length of 5 keeps the digit positions inside
// the string.
wxBitmap HardKeyImage(const std::string& name) {
  if (name.size() < 5 || name[name.size() - 2] != '_') return wxBitmap();
  const char state = name.back();
  const std::string digits = name.substr(name.size() - 4, 2);
  // With two digits proven, std::stoi cannot throw. The casts matter because isdigit is undefined
  // for negative char values.
  if (!std::isdigit(static_cast<unsigned char>(digits[0])) || !std::isdigit(static_cast<unsigned char>(digits[1])))
    return wxBitmap();
  const int key = std::stoi(digits);
  const std::string prefix = name.substr(0, name.size() - 4);
  static const CDeviceModelTable table;
  const HardKeyLayout* layout = nullptr;
  for (int i = 0; i < table.GetHardKeyLayoutCount(); ++i) {
    const HardKeyLayout& l = table.GetHardKeyLayouts()[i];
    // The loop does not stop at a match, so the last layout with this prefix wins. Layouts without
    // a picture or a prefix are passed over.
    if (l.pictureId != 0 && l.bitmapPrefix && prefix == l.bitmapPrefix) layout = &l;
  }
  // Keys count from zero, so a key equal to keyCount is already out of range.
  if (!layout || key >= layout->keyCount || (state != 'U' && state != 'D' && state != 'F')) return wxBitmap();
  const HardKeyRect& r = layout->keys[static_cast<size_t>(key)].rect;
  // An empty or inverted rectangle still gives a bitmap of at least 4 by 4 pixels.
  const int w = std::max(4, r.right - r.left), h = std::max(4, r.bottom - r.top);
  wxBitmap bitmap(w, h, 24);
  wxMemoryDC dc(bitmap);
  const wxColour face = state == 'D' ? wxColour(0x30, 0x60, 0xC0) : wxColour(0xD8, 0xD8, 0xD8);
  dc.SetBackground(wxBrush(face));
  dc.Clear();
  dc.SetPen(wxPen(state == 'F' ? wxColour(0xFF, 0xC0, 0x00) : wxColour(0x30, 0x30, 0x30), state == 'F' ? 2 : 1));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(0, 0, w, h);
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

}  // namespace kestro::panel
