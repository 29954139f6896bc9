/*
 * Draws the program's icons, splash picture and mouse cursors in code instead of loading image
 * files. The icons go through Canvas, a transparent image with a graphics context on it, while the
 * splash is painted on an opaque bitmap; both share DrawRemote for the picture of the device. The
 * cursors are built by CursorFrom from 32 by 32 character grids. In each drawing path the graphics
 * context has to be released before the picture is used.
 */
#include "kestro/app/gui/art.h"

#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <memory>

namespace kestro::app {

namespace {

// A transparent canvas of the given size and a graphics context drawing on it.
struct Canvas {
  // InitAlpha makes a new image fully opaque, so the alpha bytes are cleared by hand before the
  // context is made from the image. Create can return null, which is why callers test gc before
  // they draw.
  explicit Canvas(int w, int h) : image(w, h) {
    image.InitAlpha();
    unsigned char* a = image.GetAlpha();
    for (int i = 0; i < w * h; ++i) a[i] = 0;
    gc.reset(wxGraphicsContext::Create(image));
    if (gc) gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
  }
  // Must be the last call on a canvas: afterwards gc is null and nothing more can be drawn.
  wxBitmap Finish() {
    gc.reset();  // flushes into the image
    return wxBitmap(image);
  }
  wxImage image;
  // Declared after image so that it is destroyed first; the context writes its pixels back into
  // the image when it goes, and the image must still exist then.
  std::unique_ptr<wxGraphicsContext> gc;
};

// A remote control seen from the front: body, screen, a few keys.
void DrawRemote(wxGraphicsContext& gc, double x, double y, double w, double h, const wxColour& body,
                const wxColour& screenTop, const wxColour& screenBottom, bool roundBottom) {
  // The outline grows with the body but never gets thinner than one unit: a width of 18 would give
  // 0.75 and is raised to 1, a width of 100 gives about 4.2. The context is left with a
  // transparent pen and a light brush, so a caller that draws more must set its own.
  gc.SetPen(wxPen(wxColour(20, 20, 28), std::max(1.0, w / 24)));
  gc.SetBrush(wxBrush(body));
  if (roundBottom) gc.DrawRoundedRectangle(x, y, w, h, w / 4);
  else gc.DrawRoundedRectangle(x, y, w, h, w / 8);
  // All parts are fractions of the body, so one routine serves every size. The screen leaves 14%
  // free on both sides and runs from 10% to 66% of the height, which keeps it clear of the keys
  // that start at 74%.
  const double sx = x + w * 0.14, sy = y + h * 0.10, sw = w * 0.72, sh = h * 0.56;
  gc.SetPen(*wxTRANSPARENT_PEN);
  // Both ends of the gradient have the same x, so the colour changes only from top to bottom.
  gc.SetBrush(gc.CreateLinearGradientBrush(sx, sy, sx, sy + sh, screenTop, screenBottom));
  gc.DrawRectangle(sx, sy, sw, sh);
  // Three touch buttons drawn on the screen.
  gc.SetBrush(wxBrush(wxColour(255, 255, 255, 140)));
  // The buttons start at 12%, 40% and 68% of the screen height and are 18% high, so the last ends
  // at 86% and a gap of 10% separates them.
  for (int i = 0; i < 3; ++i) gc.DrawRoundedRectangle(sx + sw * 0.12, sy + sh * (0.12 + 0.28 * i), sw * 0.76, sh * 0.18, 1.5);
  // Hard keys below the screen.
  gc.SetBrush(wxBrush(wxColour(230, 230, 235)));
  // ky is the top edge of the keys, not their centre, while kr is subtracted from x to centre each
  // key at 30% or 70% of the width.
  const double ky = y + h * 0.74, kr = w * 0.09;
  gc.DrawEllipse(x + w * 0.30 - kr, ky, 2 * kr, 2 * kr);
  gc.DrawEllipse(x + w * 0.70 - kr, ky, 2 * kr, 2 * kr);
}

}  // namespace

wxBitmap ProgramIconBitmap(int size) {
  Canvas c(size, size);
  // Without a graphics context the caller still gets a bitmap of the requested size, only with
  // nothing drawn on it.
  if (!c.gc) return wxBitmap(size, size);
  const double s = size;
  DrawRemote(*c.gc, s * 0.22, s * 0.04, s * 0.56, s * 0.92, wxColour(54, 58, 70), wxColour(250, 200, 60),
             wxColour(230, 110, 30), false);
  // A pen across the remote: the editor.
  c.gc->SetPen(wxPen(wxColour(20, 20, 28), std::max(1.0, s / 20)));
  c.gc->SetBrush(wxBrush(wxColour(60, 140, 230)));
  // The points run down one side of the pen to its tip at (0.42, 0.92), then back up the other
  // side; closing the path draws the blunt end. At size 32 the tip lies near (13.4, 29.4). The
  // path is drawn after the remote so that it lies on top.
  wxGraphicsPath pen = c.gc->CreatePath();
  pen.MoveToPoint(s * 0.95, s * 0.30);
  pen.AddLineToPoint(s * 0.50, s * 0.80);
  pen.AddLineToPoint(s * 0.42, s * 0.92);
  pen.AddLineToPoint(s * 0.56, s * 0.86);
  pen.AddLineToPoint(s * 1.00, s * 0.36);
  pen.CloseSubpath();
  c.gc->DrawPath(pen);
  return c.Finish();
}

wxIcon ProgramIcon(int size) {
  wxIcon icon;
  icon.CopyFromBitmap(ProgramIconBitmap(size));
  return icon;
}

// The picture is always 32 by 32, and the body of 18 by 30 at (7, 1) leaves equal margins on
// opposite sides. An unknown id gets the same picture as 520.
wxBitmap FamilyIconBitmap(int iconId) {
  Canvas c(32, 32);
  if (!c.gc) return wxBitmap(32, 32);
  switch (iconId) {
    case 519:  // colour screen
      DrawRemote(*c.gc, 7, 1, 18, 30, wxColour(40, 44, 56), wxColour(80, 170, 255), wxColour(200, 60, 160), false);
      break;
    case 521:  // grey screen, the model without a code database
      DrawRemote(*c.gc, 7, 1, 18, 30, wxColour(150, 150, 160), wxColour(200, 205, 190), wxColour(120, 125, 115), true);
      break;
    default:  // 520: grey screen
      DrawRemote(*c.gc, 7, 1, 18, 30, wxColour(70, 72, 80), wxColour(200, 205, 190), wxColour(120, 125, 115), false);
      break;
  }
  return c.Finish();
}

wxBitmap SplashBitmap(const std::string& version) {
  const int w = 480, h = 300;
  wxBitmap bmp(w, h, 24);
  wxMemoryDC dc(bmp);
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
  if (!gc) return bmp;
  gc->SetPen(*wxTRANSPARENT_PEN);
  gc->SetBrush(gc->CreateLinearGradientBrush(0, 0, w, h, wxColour(16, 32, 84), wxColour(40, 110, 190)));
  gc->DrawRectangle(0, 0, w, h);
  // A few soft rings behind the remote.
  for (int i = 0; i < 4; ++i) {
    // Each ring is fainter and wider than the one before: alpha 30, 24, 18, 12 and radius 70, 96,
    // 122, 148. A fifth ring would have alpha 6, a seventh would go below zero. The centre (370,
    // 150) is also the centre of the remote drawn next, whose box is 100 by 220 at (320, 40).
    gc->SetPen(wxPen(wxColour(255, 255, 255, 30 - 6 * i), 2));
    gc->SetBrush(*wxTRANSPARENT_BRUSH);
    const double r = 70 + 26 * i;
    gc->DrawEllipse(370 - r, 150 - r, 2 * r, 2 * r);
  }
  DrawRemote(*gc, 320, 40, 100, 220, wxColour(40, 42, 52), wxColour(250, 200, 60), wxColour(230, 110, 30), false);
  gc->SetFont(wxFontInfo(34).Family(wxFONTFAMILY_SWISS).Bold(), *wxWHITE);
  gc->DrawText("KestroEdit", 28, 90);
  gc->SetFont(wxFontInfo(12).Family(wxFONTFAMILY_SWISS), wxColour(210, 225, 255));
  gc->DrawText("Configuration editor for", 30, 150);
  gc->DrawText("Kestro touch-screen remote controls", 30, 170);
  gc->SetFont(wxFontInfo(10).Family(wxFONTFAMILY_SWISS), wxColour(255, 230, 60));
  gc->DrawText("version " + wxString::FromUTF8(version.c_str()), 30, h - 34);
  // The order matters: the context is released first so that its drawing reaches the DC, then the
  // bitmap is taken out of the DC before it is handed to the caller.
  gc.reset();
  dc.SelectObject(wxNullBitmap);
  return bmp;
}

namespace {

// `rows` must hold 32 strings of at least 32 characters, since nothing here checks their length.
// The hot spot is counted from the top left pixel, starting at 0.
wxCursor CursorFrom(const char* const* rows, int hotX, int hotY) {
  // Rows of 32 characters: '#' black, '.' white, anything else transparent.
  wxImage img(32, 32);
  // Magenta marks the transparent pixels, so it cannot be used as a visible colour in a cursor.
  img.SetMaskColour(255, 0, 255);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const char ch = rows[y][x];
      if (ch == '#') img.SetRGB(x, y, 0, 0, 0);
      else if (ch == '.') img.SetRGB(x, y, 255, 255, 255);
      else img.SetRGB(x, y, 255, 0, 255);
    }
  }
  // The hot spot travels as image options, which wxCursor reads while it is being constructed; set
  // later they would have no effect.
  img.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, hotX);
  img.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, hotY);
  return wxCursor(img);
}

// Two upright bars with an arrow to either side. Row 15 is the long horizontal stroke and column
// 16 lies in the gap between the bars, which is where the hot spot is put.
const char* const kColumnSplit[32] = {
    "                                ", "                                ", "                                ",
    "                                ", "                                ", "                                ",
    "              .. ..             ", "             .#..#.             ", "             .#..#.             ",
    "             .#..#.             ", "             .#..#.             ", "        ..   .#..#.   ..        ",
    "       .#.   .#..#.   .#.       ", "      .##.....#..#.....##.      ", "     .###############.####.     ",
    "    .#######################.   ", "     .###############.####.     ", "      .##.....#..#.....##.      ",
    "       .#.   .#..#.   .#.       ", "        ..   .#..#.   ..        ", "             .#..#.             ",
    "             .#..#.             ", "             .#..#.             ", "             .#..#.             ",
    "              .. ..             ", "                                ", "                                ",
    "                                ", "                                ", "                                ",
    "                                ", "                                "};

// An arrow with a small badge at the lower right.
const char* const kDragLooks[32] = {
    "#                               ", "##                              ", "#.#                             ",
    "#..#                            ", "#...#                           ", "#....#                          ",
    "#.....#                         ", "#......#                        ", "#.......#                       ",
    "#........#                      ", "#.........#                     ", "#......#####                    ",
    "#...#..#                        ", "#..##..#                        ", "#.#  #..#                       ",
    "##   #..#                       ", "#     #..#  ##########          ", "      #..#  #........#          ",
    "       ##   #.######.#          ", "            #.#....#.#          ", "            #.#....#.#          ",
    "            #.######.#          ", "            #........#          ", "            ##########          ",
    "                                ", "                                ", "                                ",
    "                                ", "                                ", "                                ",
    "                                ", "                                "};

// The same arrow as kDragLooks, but the badge holds three stripes instead of a frame and is one
// row taller. A change to the arrow has to be made in both grids.
const char* const kDragActions[32] = {
    "#                               ", "##                              ", "#.#                             ",
    "#..#                            ", "#...#                           ", "#....#                          ",
    "#.....#                         ", "#......#                        ", "#.......#                       ",
    "#........#                      ", "#.........#                     ", "#......#####                    ",
    "#...#..#                        ", "#..##..#                        ", "#.#  #..#                       ",
    "##   #..#                       ", "#     #..#  ##########          ", "      #..#  #........#          ",
    "       ##   #.######.#          ", "            #........#          ", "            #.######.#          ",
    "            #........#          ", "            #.######.#          ", "            #........#          ",
    "            ##########          ", "                                ", "                                ",
    "                                ", "                                ", "                                ",
    "                                ", "                                "};

}  // namespace

wxCursor ColumnSplitCursor() { return CursorFrom(kColumnSplit, 16, 15); }
// The arrow's tip is the first character of the first row, hence the hot spot at (0, 0) here and
// in the next cursor.
wxCursor DragLooksCursor() { return CursorFrom(kDragLooks, 0, 0); }
wxCursor DragActionsCursor() { return CursorFrom(kDragActions, 0, 0); }

}  // namespace kestro::app
