/*
 * A list box that draws its own rows, each with an optional image and a text. texts_, data_ and
 * imageNumbers_ are indexed by row; InsertItem adds to all three and then tells wxVListBox the new
 * row count. SetItemCount differs from the base method of that name: it resets only the image
 * numbers and adds no rows. OnDrawItem reads these arrays together with the copied image list.
 */
#include "kestro/panel/sheets/image_list_box.h"

#include <wx/dc.h>
#include <wx/settings.h>

#include <algorithm>

#include "kestro/gui/control_keys.h"

namespace kestro::panel {

namespace {
constexpr int kRowHeight = 20;
}

CImageListBox::CImageListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxVListBox(parent, id, pos, size, style) {
  gui::TakeNoMoveKeysWhileEmpty(*this);
}

CImageListBox::~CImageListBox() = default;

bool CImageListBox::SetImageList(const wxImageList* source) {
  if (!source || source->GetImageCount() == 0) return false;
  int w = 0, h = 0;
  source->GetSize(0, w, h);
  // The images are copied at the size of the source's first one, so the source list is not needed
  // afterwards.
  images_.Create(w, h, true, source->GetImageCount());
  for (int i = 0; i < source->GetImageCount(); ++i) images_.Add(source->GetBitmap(i));
  hasImages_ = true;
  RefreshAll();
  return true;
}

int CImageListBox::InsertItem(int index, const wxString& text, int image) {
  const int count = GetCount();
  // An index outside the list, such as -1, appends the row.
  const int row = index < 0 || index > count ? count : index;
  texts_.insert(texts_.begin() + row, text);
  data_.insert(data_.begin() + row, 0);
  // SetItemCount can leave imageNumbers_ longer or shorter than texts_, so the insert position is
  // limited to its own length.
  imageNumbers_.insert(imageNumbers_.begin() + std::min<size_t>(static_cast<size_t>(row), imageNumbers_.size()),
                       image);
  wxVListBox::SetItemCount(texts_.size());
  RefreshAll();
  return row;
}

void CImageListBox::ResetContent() {
  texts_.clear();
  data_.clear();
  imageNumbers_.clear();
  wxVListBox::SetItemCount(0);
  RefreshAll();
}

int CImageListBox::SetItemCount(int count) {
  // Keeps at least one entry, even for a count of zero or less; -1 stands for no image.
  imageNumbers_.assign(static_cast<size_t>(std::max(count, 1)), -1);
  return static_cast<int>(imageNumbers_.size());
}

int CImageListBox::GetImage(int row) const {
  return row >= 0 && static_cast<size_t>(row) < imageNumbers_.size() ? imageNumbers_[static_cast<size_t>(row)] : -1;
}

wxCoord CImageListBox::OnMeasureItem(size_t) const { return kRowHeight; }

void CImageListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
  if (n >= texts_.size()) return;
  // The rectangle is shrunk by 2 on each side, which leaves a gap between the highlights of
  // neighbouring rows.
  const wxRect r = wxRect(rect).Deflate(2);
  const bool selected = IsSelected(n);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(wxSystemSettings::GetColour(selected ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_WINDOW)));
  dc.DrawRectangle(r);
  const int image = GetImage(static_cast<int>(n));
  // An image number outside the list draws nothing, and the text keeps its place 20 pixels in.
  if (hasImages_ && image >= 0 && image < images_.GetImageCount())
    const_cast<wxImageList&>(images_).Draw(image, dc, r.x, r.y, wxIMAGELIST_DRAW_NORMAL, true);
  dc.SetTextForeground(wxSystemSettings::GetColour(selected ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_WINDOWTEXT));
  dc.DrawLabel(texts_[n], wxRect(r.x + 20, r.y, std::max(0, r.width - 20), r.height),
               wxALIGN_LEFT | wxALIGN_CENTRE_VERTICAL);
}

}  // namespace kestro::panel
