#include "kestro/codedb/brand_list_rows.h"

#include <string>

#include "kestro/firmware/widgets/frame_widget.h"

namespace kestro::codedb {
namespace {

using firmware::CFrameWidget;
using firmware::CTextString;
using firmware::CWidget;

// A row owns the characters its text view shows, so the row stays valid whatever happens to the
// list's entries while it is on screen.
class BrandRow : public CFrameWidget {
 public:
  BrandRow(int16_t width, int16_t height, std::string name)
      : CFrameWidget(nullptr, 0, 0, width, height), name_(std::move(name)), view_(name_.c_str()) {}
  // Nothing of the row paints once its text is gone.
  ~BrandRow() override { Show(false); }
  CTextString* View() { return &view_; }

 private:
  std::string name_;
  CTextString view_;
};

}  // namespace

CBrandListRows::CBrandListRows(const CBrandList& list, uint8_t white)
    : list_(list), white_(white), font_(std::make_unique<firmware::CDeviceFont>(1)) {}

CBrandListRows::~CBrandListRows() = default;

CWidget* CBrandListRows::CreateItemWidget(int16_t width, int16_t height, uint32_t index) {
  const std::string* name = index <= 0x7FFFFFFF ? list_.GetEntry(static_cast<int>(index)) : nullptr;
  if (!name) return nullptr;
  auto* row = new BrandRow(width, height, *name);
  row->SetColors(white_, white_, white_, 0);
  row->SetFont(font_.get());
  row->SetText(row->View(), firmware::kAlignCentre, 0);
  return row;
}

void CBrandListRows::ReleaseItemWidget(CWidget* widget) {
  if (widget && widget == selected_) {
    selected_ = nullptr;
    if (onSelectionReleased_) onSelectionReleased_();
  }
  delete widget;
}

void CBrandListRows::InvertColors(CWidget* row) const {
  auto* frame = dynamic_cast<CFrameWidget*>(row);
  if (!frame) return;
  if (frame->GetColor(0) != 0)
    frame->SetColors(0, frame->GetColor(1), frame->GetColor(2), white_);
  else
    frame->SetColors(white_, frame->GetColor(1), frame->GetColor(2), 0);
}

const CTextString* CBrandListRows::GetRowText(CWidget* row) const {
  auto* frame = dynamic_cast<CFrameWidget*>(row);
  return frame ? frame->GetText() : nullptr;
}

}  // namespace kestro::codedb
