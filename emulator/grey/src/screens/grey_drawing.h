#pragma once
// What the grey screens' sources share for drawing: the four grey levels, the 16-bit narrowing of
// coordinates and the System's two work bitmaps of the menus.

#include <cstdint>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/widgets/widget_colours.h"
#include "kestro/firmware/widgets/widget_services.h"
#include "kestro/runtime/system.h"

namespace kestro::firmware::grey_drawing {

constexpr uint8_t kBlack = GreyWidgetColours::kBlack;
constexpr uint8_t kDark = GreyWidgetColours::kDarkGrey;
constexpr uint8_t kLight = GreyWidgetColours::kLightGrey;
constexpr uint8_t kWhite = GreyWidgetColours::kWhite;

inline int16_t S(int v) { return static_cast<int16_t>(v); }

// The menu background (the screen under a menu; 96 x 300) and the scratch bitmap (88 x 448).
inline CBitmap* MenuBackground() { return WidgetSystem().GetMenuBackground(); }
inline CBitmap* MenuScratch() {
  CSystem* system = CSystem::Get();
  return system ? system->GetMenuScratch() : nullptr;
}

}  // namespace kestro::firmware::grey_drawing
