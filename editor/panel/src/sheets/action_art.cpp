#include "kestro/panel/sheets/action_art.h"

#include <wx/dcmemory.h>
#include <wx/image.h>

#include <functional>

namespace kestro::panel {
namespace {

// Draws on white; what stays white is transparent.
wxBitmap Canvas(const std::function<void(wxDC&)>& draw) {
  wxBitmap bitmap(16, 16, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    draw(dc);
  }
  wxImage image = bitmap.ConvertToImage();
  image.InitAlpha();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool white = image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 255 && image.GetBlue(x, y) == 255;
      image.SetAlpha(x, y, white ? 0 : 255);
    }
  return wxBitmap(image);
}

}  // namespace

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
