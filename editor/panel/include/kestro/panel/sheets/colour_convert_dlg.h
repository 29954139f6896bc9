#pragma once
// "Select color for bitmap": while a grey configuration is read into a colour model, the user
// chooses the palette colour each of the four grey levels becomes, with a preview of the sample
// picture in the chosen colours. Every choice takes effect at once in the editor's conversion
// colours, whichever button ends the dialog.

#include <wx/dc.h>
#include <wx/dialog.h>

#include <array>

namespace kestro::panel {

class CColorStatic;

class CColorConvertDlg : public wxDialog {
 public:
  explicit CColorConvertDlg(wxWindow* parent);
  ~CColorConvertDlg() override;

  // The palette index chosen for each grey level.
  std::array<int, 4> m_nIndex{};

  int DoModal() { return ShowModal(); }
  // What the buttons and the swatches do, for the handlers and for tests.
  void PressModify();
  void PressSkip() { EndModal(wxID_CANCEL); }
  void OnColourChosen(int id);
  bool IsExpanded() const { return expanded_; }
  CColorStatic* Swatch(int level) const { return swatches_[static_cast<size_t>(level)]; }
  wxPoint PreviewCentre() const { return centre_; }
  // The sample picture centred on the preview centre, when expanded.
  void DrawPreview(wxDC& dc);

 private:
  void OnPaint(wxPaintEvent& event);
  void Resize();

  std::array<CColorStatic*, 4> swatches_{};
  bool expanded_ = false;
  wxSize full_;
  int collapsedHeight_ = 0;
  wxPoint centre_;
};

}  // namespace kestro::panel
