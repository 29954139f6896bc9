#pragma once
// Which pages each property sheet shows for the current model, in sheet order, with their titles.

#include <string>
#include <vector>

#include "kestro/model/device_model_table.h"

namespace kestro::panel {

enum class PageKind {
  Configuration,  // CSysProp
  HomeIcon,       // CIconsProp mode 1
  ScrollArrows,   // CIconsProp mode 2
  RF,             // CRFProp
  HardKeys,       // CHardkeysProp
  Action,         // CActionProp
  Properties,     // CGeneralProp
  Icons,          // CIconsProp mode 0 (frames) or 3 (buttons, devices)
  Colors,         // CColorProp
};

struct PageEntry {
  PageKind kind;
  std::string title;
  bool operator==(const PageEntry& o) const { return kind == o.kind && title == o.title; }
};

// Frame or panel sheet: "Properties", "Icons", "Colors".
std::vector<PageEntry> PanelSheetPages();
// System sheet: the configuration page titled `caption`; "Home Icon" and "Scroll arrows icon" when
// the model row has them; "RF" for models with RF settings; "Hard Keys" always.
std::vector<PageEntry> SystemSheetPages(const DeviceModelInfo& model, const std::string& caption);
// Button sheet: "Action", "Properties", "Icons", "Colors".
std::vector<PageEntry> ButtonSheetPages();
// Device and macro group sheet: "Action"; "RF" for models with RF settings; "Icons" in developer
// mode on models with scroll arrows; "Hard Keys".
std::vector<PageEntry> DeviceSheetPages(const DeviceModelInfo& model, bool developer);

// The hard-keys page's context fields as the system sheet sets them.
constexpr int kSystemHardKeysSourceKind = 5;
constexpr int kSystemHardKeysContext = 0;
// The action and hard-keys pages' source kinds of the button and device sheets.
constexpr int kButtonActionSourceKind = 2;
constexpr int kDeviceActionSourceKind = 6;
constexpr int kDeviceHardKeysSourceKind = 5;

}  // namespace kestro::panel
