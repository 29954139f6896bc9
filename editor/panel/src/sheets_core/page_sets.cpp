/*
 * Lists the pages of each property sheet, with titles, in the order they are to appear. The system
 * and device sheets depend on what the model has, so a page should be found by its kind, not by a
 * fixed position.
 */
#include "kestro/panel/sheets/page_sets.h"

#include "kestro/resources/string_table.h"

namespace kestro::panel {
namespace {

constexpr const char* kHardKeysTitle = "Hard Keys";  // a fixed text, not from the string table

}  // namespace

std::vector<PageEntry> PanelSheetPages() {
  return {{PageKind::Properties, StringText(57607)},
          {PageKind::Icons, StringText(57351)},
          {PageKind::Colors, StringText(57348)}};
}

// HardKeys is at index 1 for a model with none of the three features and at 4 for one with all of
// them.
std::vector<PageEntry> SystemSheetPages(const DeviceModelInfo& model, const std::string& caption) {
  std::vector<PageEntry> pages{{PageKind::Configuration, caption}};
  if (model.hasHomeIcon) pages.push_back({PageKind::HomeIcon, StringText(32789)});
  if (model.hasScrollArrows) pages.push_back({PageKind::ScrollArrows, StringText(32889)});
  if (model.hasRF) pages.push_back({PageKind::RF, StringText(213)});
  pages.push_back({PageKind::HardKeys, kHardKeysTitle});
  return pages;
}

std::vector<PageEntry> ButtonSheetPages() {
  return {{PageKind::Action, StringText(57360)},
          {PageKind::Properties, StringText(57607)},
          {PageKind::Icons, StringText(57351)},
          {PageKind::Colors, StringText(57348)}};
}

std::vector<PageEntry> DeviceSheetPages(const DeviceModelInfo& model, bool developer) {
  std::vector<PageEntry> pages{{PageKind::Action, StringText(57360)}};
  if (model.hasRF) pages.push_back({PageKind::RF, StringText(213)});
  // Scroll arrows alone are not enough here: this page also needs the developer flag, unlike the
  // arrows page of the system sheet.
  if (developer && model.hasScrollArrows) pages.push_back({PageKind::Icons, StringText(57351)});
  pages.push_back({PageKind::HardKeys, kHardKeysTitle});
  return pages;
}

}  // namespace kestro::panel
