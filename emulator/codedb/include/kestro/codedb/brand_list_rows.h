#pragma once
// The brand list as the scrolling list's item source: each visible row becomes a frame widget at
// (0, 0) of the row's size, white with black text in font 1 and the entry's name centred; the
// selection mark inverts a row's colours.

#include <cstdint>
#include <functional>
#include <memory>

#include "kestro/codedb/brand_list.h"
#include "kestro/firmware/device_font.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widgets/scroll_list.h"

namespace kestro::codedb {

class CBrandListRows : public firmware::CListModel {
 public:
  // Rows of `list`, which must outlive this source; `white` is the palette index of white (215 in
  // the colour build, 3 in the grey build).
  explicit CBrandListRows(const CBrandList& list, uint8_t white = CBrandList::kColourWhite);
  ~CBrandListRows() override;

  // A new row widget for the entry, or none beyond the end.
  firmware::CWidget* CreateItemWidget(int16_t width, int16_t height, uint32_t index) override;
  // Releasing the selected row forgets the selection and calls the selection-released handler
  // (the wizard turns its third button back into "Search"); the widget is deleted.
  void ReleaseItemWidget(firmware::CWidget* widget) override;

  // The selection mark: a row whose fill is not black becomes black with white text, any other
  // row white with black text; the borders stay. A missing row is ignored.
  void InvertColors(firmware::CWidget* row) const;
  // The row's text, or none for a missing row.
  const firmware::CTextString* GetRowText(firmware::CWidget* row) const;

  firmware::CWidget* GetSelectedRow() const { return selected_; }
  void SetSelectedRow(firmware::CWidget* row) { selected_ = row; }
  void SetSelectionReleasedHandler(std::function<void()> handler) { onSelectionReleased_ = std::move(handler); }

 private:
  const CBrandList& list_;
  uint8_t white_;
  std::unique_ptr<firmware::CDeviceFont> font_;
  firmware::CWidget* selected_ = nullptr;
  std::function<void()> onSelectionReleased_;
};

}  // namespace kestro::codedb
