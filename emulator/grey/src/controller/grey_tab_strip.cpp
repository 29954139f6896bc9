/*
 * Draws the three section tabs and the centre icon straight onto the LCD and animates the change
 * from one section to another. Draw is the gate for tab drawing: it compares the wanted state with
 * m_states, records it and goes on to DrawOpen for the current section's tab or DrawClosed for the
 * others. ChangeSection greys the tabs, folds the old one into the centre, unfolds the new one and
 * then draws the tabs back in their remembered states. The animation reads the screen and uses
 * m_strip as an off-screen buffer, so the greyed tabs must be drawn before it starts.
 */
#include "kestro/emugrey/grey_tab_strip.h"

#include <string>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/hardware.h"

namespace kestro::firmware {
namespace {

// The order must match the Image enumerators, because m_images is filled by position here and read
// by enumerator elsewhere.
constexpr const char* kImageNames[] = {
    "DovIcon0",  "DovIconFlat",  "HomeButton", "HomeGrey",    "HomeBlack",   "MacroButton", "MacroGrey",
    "MacroBlack", "DeviceButton", "DeviceGrey", "DeviceBlack", "LozengeLeft", "LozengeRight",
};

// Columns left..right of the image, all its rows, at (x, y).
void BlitColumns(int16_t x, int16_t y, const CBitmap* image, int16_t left, int16_t right) {
  LcdBlit(x, y, image, left, 0, right, static_cast<int16_t>(image->GetHeight() - 1));
}

void BlitWhole(int16_t x, int16_t y, const CBitmap* image) {
  BlitColumns(x, y, image, 0, static_cast<int16_t>(image->GetWidth() - 1));
}

// The inclusive part (left, top)-(right, bottom) of the image at (x, y), clipped to the image: what
// lies outside it is not drawn.
void Piece(int x, int y, const CBitmap* image, int left, int top, int right, int bottom) {
  // When the left or top is cut, the target moves by the same amount. Piece(137, 37, image, -2,
  // ...) draws from image column 0 at x 139, so a moving piece keeps its place even when its range
  // starts outside the image.
  const int l = left < 0 ? 0 : left;
  const int t = top < 0 ? 0 : top;
  const int r = right < image->GetWidth() ? right : image->GetWidth() - 1;
  const int b = bottom < image->GetHeight() ? bottom : image->GetHeight() - 1;
  if (l > r || t > b) return;
  LcdBlit(static_cast<int16_t>(x + l - left), static_cast<int16_t>(y + t - top), image, static_cast<int16_t>(l),
          static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b));
}

void Fill(int l, int t, int r, int b, uint8_t value) {
  LcdFillRect(static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b),
              value);
}

// The white edges beside the centre icon while a tab folds or unfolds; high ones reach y 32.
void LeftEdges(int top = 37) {
  // The edge is stepped: column 101 is white down to row 56 and column 102 down to row 61.
  // DrawOpen draws the grey counterpart from rows 57 and 62.
  Fill(101, top, 102, 56, 3);
  Fill(102, top, 102, 61, 3);
}
void RightEdges(int top = 37) {
  Fill(137, top, 138, 56, 3);
  Fill(137, top, 137, 61, 3);
}
void HighEdges() {
  LeftEdges(32);
  RightEdges(32);
}

}  // namespace

// The strip takes over the home icon and deletes it; with null it loads its own.
CGreyTabStrip::CGreyTabStrip(CBitmap* homeIcon) : m_homeIcon(homeIcon ? homeIcon : new CBitmap("HomeIcon")) {
  for (int i = 0; i < kImageCount; ++i) m_images[i] = new CBitmap(kImageNames[i]);
  m_strip = new CBitmap(43, 28, nullptr);
}

CGreyTabStrip::~CGreyTabStrip() {
  for (CBitmap* image : m_images) delete image;
  delete m_homeIcon;
  delete m_strip;
}

void CGreyTabStrip::SetHomeIcon(CBitmap* homeIcon) {
  // Passing the icon already held must do nothing, or it would be deleted and then kept.
  if (!homeIcon || homeIcon == m_homeIcon) return;
  delete m_homeIcon;
  m_homeIcon = homeIcon;
}

// The states are copied first because the greying calls overwrite them. Sections are 0 to 2 and
// sum to 3, so 3 - section - to is the remaining tab: from 0 to 2 it is 1. The final calls use the
// new section, so the target tab is drawn open; a tab that was greyed before is skipped by Draw
// and stays as the animation left it.
void CGreyTabStrip::ChangeSection(const View& view, int to) {
  if (to == view.section || to < 0 || to > 2) return;
  uint8_t remembered[3];
  for (int tab = 0; tab < 3; ++tab) remembered[tab] = m_states[tab];
  Draw(view, view.section, kGreyTabGreyed, false);
  Draw(view, 3 - view.section - to, kGreyTabGreyed, false);
  Draw(view, to, kGreyTabGreyed, true);
  AnimateChange(view.section, to);
  View after = view;
  after.section = to;
  const int order[3] = {kGreySectionMacro, kGreySectionDevice, kGreySectionHome};
  for (int tab : order) Draw(after, tab, remembered[tab], false);
}

void CGreyTabStrip::AnimateCentreIcon(bool opening) {
  for (int i = 1; i <= 4; ++i) {
    // Opening plays frames 1, 2, 3, 4; closing plays 5, 6, 7 and, through the modulo, 0. The call
    // blocks for at least four times 80 ms.
    const std::string name = "DovIcon" + std::to_string((opening ? i : i + 4) % 8);
    CBitmap frame(name.c_str());
    BlitWhole(100, 28, &frame);
    SleepMs(80);
  }
}

void CGreyTabStrip::AnimateChange(int from, int to) {
  if (from == to || from < 0 || from > 2 || to < 0 || to > 2) return;
  Fold(from, to);
  Unfold(to);
}

void CGreyTabStrip::Fold(int from, int to) {
  const CBitmap* macro = m_images[to == kGreySectionMacro ? kMacroBlack : kMacroGrey];
  const CBitmap* device = m_images[to == kGreySectionDevice ? kDeviceBlack : kDeviceGrey];
  const CBitmap* home = m_images[to == kGreySectionHome ? kHomeBlack : kHomeGrey];
  const CBitmap* homeGrey = m_images[kHomeGrey];
  // Rows 37 to 64 of the screen are copied into the strip by making it the drawing target. The
  // previous target must be put back, or the animation would draw into the strip.
  auto copyScreen = [this](int l, int r) {
    CBitmap* previous = LcdSetTarget(m_strip, 0, 0);
    LcdBlit(0, 0, GetScreenBitmap(), static_cast<int16_t>(l), 37, static_cast<int16_t>(r), 64);
    LcdSetTarget(previous, 0, 0);
  };
  switch (from) {
    case kGreySectionDevice:
      copyScreen(41, 83);
      for (int i = 0; i <= 58; i += 2) {
        // The right limit shrinks as x grows, so the piece ends at column 102 at the latest: 43 +
        // i + 59 - i = 102. The strip seems to slide in under the centre icon.
        Piece(43 + i, 37, m_strip, 0, 0, 59 - i < 51 ? 59 - i : 51, 27);
        LeftEdges();
        if (i < 58) Piece(30 + i, 0, home, 0, 0, 65, 27);
      }
      break;
    case kGreySectionMacro: {
      copyScreen(157, 198);
      int x = 157;
      int a = 0;
      for (int i = 0; i <= 58; i += 2) {
        // The strip first moves left from 157 to 137 in ten steps, then stays there and loses two
        // columns on its left per step, until at a = 40 only two columns are left.
        if (x > 137)
          x -= 2;
        else
          a += 2;
        Piece(x, 37, m_strip, a, 0, 41, 27);
        RightEdges();
        if (i < 58) Piece(142 - i, 0, home, 0, 0, 66, 27);
      }
      break;
    }
    default: {
      // The home tab has two sides, so it folds in three stages: its ends move inwards, its parts
      // rise to the top while the side tabs move in, and the side tabs then slide under the
      // centre.
      for (int i = 0; i <= 14; i += 2) {
        Piece(72 + i, 37, homeGrey, 0, 0, 12, 28);
        Piece(155 - i, 37, homeGrey, 55, 0, 66, 28);
      }
      for (int i = 0; i <= 36; i += 2) {
        Piece(41 + i, 37, macro, 41, 0, 52, 27);
        Piece(187 - i, 37, device, 3, 0, 14, 27);
        Piece(86, 36 - i, homeGrey, 0, 0, 16, 29);
        Piece(137, 36 - i, homeGrey, 51, 0, 64, 29);
        Fill(98, 64 - i, 102, 64 - i, 3);
        Fill(137, 64 - i, 140, 64 - i, 3);
        if (i > 8) Fill(103, 36 - i, 136, 37 - i, 1);
        HighEdges();
      }
      int f = 52;
      int g = 3;
      int h = 151;
      for (int i = 38; i <= 60; i += 2) {
        // Up to i = 50 both side pieces move; there the macro piece ends at 41 + 50 + 11 = 102 and
        // the device piece starts at 137. From 52 on they are trimmed instead, so neither runs
        // into the centre.
        if (i < 52) {
          h -= 2;
        } else {
          f -= 2;
          g += 2;
        }
        Piece(41 + i, 37, macro, 41, 0, f, 27);
        Piece(h, 37, device, g, 0, 14, 27);
        LeftEdges();
        RightEdges();
      }
      break;
    }
  }
}

void CGreyTabStrip::Unfold(int to) {
  const CBitmap* homeGrey = m_images[kHomeGrey];
  const CBitmap* homeBlack = m_images[kHomeBlack];
  const CBitmap* macroGrey = m_images[kMacroGrey];
  const CBitmap* deviceGrey = m_images[kDeviceGrey];
  // The strip in white with two pieces drawn into it.
  auto prepareStrip = [this](const CBitmap* first, int fx, int fl, int fr, const CBitmap* second, int sx, int sl,
                             int sr) {
    CBitmap* previous = LcdSetTarget(m_strip, 0, 0);
    Fill(0, 0, 41, 27, 3);
    Piece(fx, 0, first, fl, 0, fr, 27);
    Piece(sx, 0, second, sl, 0, sr, 27);
    LcdSetTarget(previous, 0, 0);
  };
  switch (to) {
    case kGreySectionDevice: {
      // The strip comes to rest at x 42, where its pieces meet the final drawing: macro column 42
      // lies at 42 as in the closed tab, and device column 3 at 42 + 31 = 73 as in the open tab
      // drawn from 70.
      prepareStrip(macroGrey, 0, 42, 52, m_images[kDeviceBlack], 31, 3, 17);
      int x = 102;
      int a = 0;
      for (int i = 0; i <= 58; i += 2) {
        x -= 2;
        // While a grows, x + a stays 102 and the strip emerges from behind the centre; after that
        // it only slides left. The home tab ends at 87 - 58 = 29, its closed place in the device
        // section.
        if (i <= 42) a += 2;
        Piece(x, 37, m_strip, 0, 0, a, 27);
        LeftEdges();
        if (i > 0) Piece(87 - i, 0, homeGrey, 0, 0, 66, 27);
      }
      break;
    }
    case kGreySectionMacro: {
      prepareStrip(deviceGrey, 32, 3, 14, m_images[kMacroBlack], 0, 41, 52);
      int a = 40;
      int x = 137;
      for (int i = 0; i <= 56; i += 2) {
        // The strip is uncovered at 137 first and moves right afterwards, ending at 155. The home
        // tab ends at 87 + 56 = 143, its closed place beside an open macro tab.
        if (i < 40)
          a -= 2;
        else
          x += 2;
        Piece(x, 37, m_strip, a, 0, 42, 27);
        RightEdges();
        Piece(87 + i, 0, homeGrey, 0, 0, 65, 27);
      }
      break;
    }
    default: {
      int f = 12;
      int g = 43;
      for (int i = 0; i <= 20; i += 2) {
        // Until i = 12 the macro piece ends at 102 and the device piece starts from 137, each
        // growing outwards. At i = 12, f is -2, and the clipping in Piece turns this into movement
        // to 139.
        if (i <= 12) {
          f -= 2;
          g += 2;
        }
        Piece(100 - i, 37, macroGrey, 43, 0, g, 27);
        Piece(127 + i + f, 37, deviceGrey, f, 0, 12, 27);
        LeftEdges();
        RightEdges();
      }
      for (int i = 0; i <= 36; i += 2) {
        Piece(79 - i, 37, macroGrey, 43, 0, 54, 27);
        Piece(149 + i, 37, deviceGrey, 1, 0, 12, 27);
        Piece(86, i + 1, homeBlack, 0, 0, 16, 28);
        Piece(137, i + 1, homeBlack, 51, 0, 64, 28);
        Fill(97, i, 102, i + 1, 3);
        Fill(137, i, 142, i + 1, 3);
        if (i < 28) Fill(103, i, 136, i + 1, 3);
        HighEdges();
      }
      for (int i = 0; i <= 16; i += 2) {
        Piece(86 - i, 37, homeBlack, 0, 0, 14, 28);
        Piece(139 + i, 37, homeBlack, 53, 0, 64, 28);
      }
      break;
    }
  }
}

void CGreyTabStrip::MarkAllGreyed() {
  // Nothing is drawn here; only the recorded states change, so a later Draw with the normal state
  // is not skipped.
  for (uint8_t& state : m_states) state = kGreyTabGreyed;
}

void CGreyTabStrip::RedrawAll(const View& view) {
  for (int tab = 0; tab < 3; ++tab) {
    const uint8_t state = m_states[tab];
    // Flipping the stored state makes it differ from the wanted one, which gets the call past
    // Draw's early return; Draw then stores the right value again.
    m_states[tab] = state ^ 1;
    Draw(view, tab, state, false);
  }
}

void CGreyTabStrip::Draw(const View& view, int tab, uint8_t greyed, bool highlighted) {
  if (tab < 0 || tab > 2 || m_states[tab] == greyed) return;
  m_states[tab] = greyed;
  // The state is recorded even during calibration, when nothing is drawn. A later Draw with the
  // same state is skipped, so showing it takes RedrawAll.
  if (view.calibrating) return;
  const bool normal = greyed == kGreyTabNormal;
  if (tab == view.section)
    DrawOpen(view, tab, normal, highlighted);
  else
    DrawClosed(view, tab, normal, highlighted);
}

const CBitmap* CGreyTabStrip::Pick(bool normal, bool highlighted, Image normalImage, Image black,
                                   Image grey) const {
  return m_images[normal ? normalImage : highlighted ? black : grey];
}

void CGreyTabStrip::DrawCentre(const CBitmap* image, bool icon) {
  if (icon) {
    BlitWhole(100, 28, image);
    return;
  }
  // Without the icon only image rows 0 to 10 and 35 to 48 are drawn, at screen rows 28 to 38 and
  // 63 to 76. Rows 39 to 62 keep what already stands there.
  const int16_t right = static_cast<int16_t>(image->GetWidth() - 1);
  LcdBlit(100, 28, image, 0, 0, right, 10);
  LcdBlit(100, 63, image, 0, 35, right, 48);
}

void CGreyTabStrip::DrawClosed(const View& view, int tab, bool normal, bool highlighted) {
  switch (tab) {
    case kGreySectionDevice:
      BlitWhole(184, 37, Pick(normal, highlighted, kDeviceButton, kDeviceBlack, kDeviceGrey));
      break;
    case kGreySectionMacro:
      BlitWhole(0, 37, Pick(normal, highlighted, kMacroButton, kMacroBlack, kMacroGrey));
      break;
    default: {
      const int16_t x = view.section == kGreySectionDevice ? 29 : 143;
      BlitWhole(x, 0, Pick(normal, highlighted, kHomeButton, kHomeBlack, kHomeGrey));
      if (normal) BlitWhole(static_cast<int16_t>(x + 14), 2, m_homeIcon);
      break;
    }
  }
}

// Reading clears the mark, so each centre drawing is reported once, to the first caller.
bool CGreyTabStrip::TakeCentreDrawn() {
  const bool drawn = m_centreDrawn;
  m_centreDrawn = false;
  return drawn;
}

void CGreyTabStrip::DrawOpen(const View& view, int tab, bool normal, bool highlighted) {
  const bool icon = view.icon;
  if (icon) m_centreDrawn = true;
  // The side parts must meet the centre: with the icon the left one ends at 70 + 29 = 99 and the
  // right one starts at 139; without it they stop at 89 and start at 150, leaving columns 90 to
  // 149 open.
  const int16_t m = icon ? 139 : 150;
  const uint8_t e = normal ? 1 : 3;
  const uint8_t v = normal && !highlighted ? 1 : 0;
  const int16_t w = icon ? 29 : 19;

  if (!normal) {
    DrawCentre(m_images[kDovIconFlat], icon);
    if (icon) {
      const uint8_t line = highlighted ? 0 : 1;
      LcdFillRect(100, 37, 100, 64, line);
      LcdFillRect(101, 57, 101, 64, line);
      LcdFillRect(102, 62, 102, 64, line);
      LcdFillRect(137, 62, 137, 64, line);
      LcdFillRect(138, 57, 138, 64, line);
    }
  }

  switch (tab) {
    case kGreySectionDevice:
      BlitColumns(70, 37, Pick(normal, highlighted, kLozengeLeft, kDeviceBlack, kDeviceGrey), 0, w);
      if (!icon) LcdFillRect(90, 65, 99, 67, e);
      LcdFillRect(m, 37, 239, 64, v);
      LcdFillRect(139, 65, 239, 67, e);
      break;
    case kGreySectionMacro:
      if (normal)
        BlitColumns(m, 37, m_images[kLozengeRight], icon ? 0 : 11, 27);
      else
        BlitColumns(m, 37, Pick(false, highlighted, kMacroButton, kMacroBlack, kMacroGrey), icon ? 25 : 36, 52);
      if (!icon) LcdFillRect(139, 65, 149, 67, e);
      LcdFillRect(0, 37, icon ? 99 : 89, 64, v);
      LcdFillRect(0, 65, 99, 67, e);
      break;
    default: {
      const CBitmap* home = Pick(false, highlighted, kHomeButton, kHomeBlack, kHomeGrey);
      BlitColumns(70, 37, normal ? m_images[kLozengeLeft] : home, 0, w);
      if (normal)
        BlitColumns(m, 37, m_images[kLozengeRight], icon ? 0 : 11, 27);
      else
        BlitColumns(m, 37, home, icon ? 37 : 48, 64);
      if (!icon) {
        LcdFillRect(90, 65, 99, 67, e);
        LcdFillRect(139, 65, 149, 67, e);
      }
      break;
    }
  }

  if (!icon) {
    // These bars close the gap between the side parts above and below the open middle; the single
    // pixels that follow round its four corners.
    LcdFillRect(90, 37, 100, 38, v);
    LcdFillRect(90, 63, 102, 64, v);
    LcdFillRect(139, 37, 149, 38, v);
    LcdFillRect(137, 63, 149, 64, v);
    if (normal && !highlighted) {
      static constexpr int16_t kCorners[][2] = {{90, 39},  {91, 39},  {90, 40},  {90, 61},  {90, 62},  {91, 62},
                                                {148, 62}, {149, 62}, {149, 61}, {148, 39}, {149, 39}, {149, 40}};
      for (const auto& p : kCorners) LcdFillRect(p[0], p[1], p[0], p[1], 1);
    }
  }

  // The normal centre comes last so that it lies over the bars and fills drawn above.
  if (normal) DrawCentre(m_images[kDovIcon0], icon);
}

}  // namespace kestro::firmware
