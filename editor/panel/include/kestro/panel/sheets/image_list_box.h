#pragma once
// A list box with an image in front of each row (rows 20 pixels high), for the IR-code entry.

#include <wx/imaglist.h>
#include <wx/vlbox.h>

#include <cstdint>
#include <vector>

namespace kestro::panel {

class CImageListBox : public wxVListBox {
 public:
  CImageListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);
  ~CImageListBox() override;

  // The box's images become a copy of `source`; false when it has none.
  bool SetImageList(const wxImageList* source);
  // Inserts `text` at `index` (-1 or beyond the end: appends) with image number `image`; the row.
  virtual int InsertItem(int index, const wxString& text, int image);
  // Empties the rows and the image numbers.
  virtual void ResetContent();
  // Empties the image numbers and reserves max(count, 1) of them (-1); the number reserved. The
  // rows' texts are left alone.
  virtual int SetItemCount(int count);

  int GetCount() const { return static_cast<int>(texts_.size()); }
  wxString GetString(int row) const { return texts_[static_cast<size_t>(row)]; }
  int GetImage(int row) const;
  void SetItemData(int row, intptr_t data) { data_[static_cast<size_t>(row)] = data; }
  intptr_t GetItemData(int row) const { return data_[static_cast<size_t>(row)]; }

 protected:
  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
  wxCoord OnMeasureItem(size_t n) const override;

 private:
  wxImageList images_;
  bool hasImages_ = false;
  std::vector<wxString> texts_;
  std::vector<int> imageNumbers_;
  std::vector<intptr_t> data_;
};

}  // namespace kestro::panel
