#include "kestro/emugrey/grey_tab_strip.h"

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/hardware.h"

namespace kestro::firmware {
namespace {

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

}  // namespace

CGreyTabStrip::CGreyTabStrip(CBitmap* homeIcon) : m_homeIcon(homeIcon ? homeIcon : new CBitmap("HomeIcon")) {
  for (int i = 0; i < kImageCount; ++i) m_images[i] = new CBitmap(kImageNames[i]);
}

CGreyTabStrip::~CGreyTabStrip() {
  for (CBitmap* image : m_images) delete image;
  delete m_homeIcon;
}

void CGreyTabStrip::MarkAllGreyed() {
  for (uint8_t& state : m_states) state = kGreyTabGreyed;
}

void CGreyTabStrip::RedrawAll(const View& view) {
  for (int tab = 0; tab < 3; ++tab) {
    const uint8_t state = m_states[tab];
    m_states[tab] = state ^ 1;
    Draw(view, tab, state, false);
  }
}

void CGreyTabStrip::Draw(const View& view, int tab, uint8_t greyed, bool highlighted) {
  if (tab < 0 || tab > 2 || m_states[tab] == greyed) return;
  m_states[tab] = greyed;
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

void CGreyTabStrip::DrawOpen(const View& view, int tab, bool normal, bool highlighted) {
  const bool icon = view.icon;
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

  if (normal) DrawCentre(m_images[kDovIcon0], icon);
}

}  // namespace kestro::firmware
