/*
 * Lets the user assign a palette colour to each of four grey levels and see the result on a sample
 * bitmap. Each level has a CColorStatic whose choice arrives as an EVT_CPM event, is written to
 * the palette in the editor core and triggers a repaint. The dialog can be folded to hide the
 * lower part with the preview.
 */
#include "kestro/panel/sheets/colour_convert_dlg.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/xrc/xmlres.h>

#include "kestro/model/dov_bitmap.h"
#include "kestro/model/ref_counted.h"
#include "kestro/panel/sheets/colour_controls.h"
#include "kestro/panel/sheets/property_sheet.h"
#include "kestro/panel/sheets/sheet_host.h"

namespace kestro::panel {

CColorConvertDlg::CColorConvertDlg(wxWindow* parent) {
  LoadSheetResources();
  wxXmlResource::Get()->LoadDialog(this, parent, "IDD_292");
  app::EditorCore* core = Sheets().core;
  for (int level = 0; level < 4; ++level) {
    const int id = 1309 + level;
    auto* s = new CColorStatic(this, id, wxEmptyString);
    wxXmlResource::Get()->AttachUnknownControl(std::to_string(id), s, this);
    s->SetId(id);
    s->GetParent()->Layout();
    s->GetParent()->Raise();  // above the group box that frames it
    s->m_bRightClick = false;
    swatches_[static_cast<size_t>(level)] = s;
  }
  // The full size must be taken before Resize can fold the dialog. The folded height ends where
  // the group box begins.
  full_ = GetClientSize();
  if (wxWindow* group = FindWindow(1289)) collapsedHeight_ = group->GetPosition().y;
  if (core) {
    for (int level = 0; level < 4; ++level) {
      m_nIndex[static_cast<size_t>(level)] = core->ColorToIndex(core->palette().greyColours[static_cast<size_t>(level)]);
      swatches_[static_cast<size_t>(level)]->SetBackIndex(level);
    }
    core->palette().greyPreview = true;
  }
  if (wxWindow* placeholder = FindWindow(1301)) {
    const wxRect r = placeholder->GetRect();
    // The placeholder only marks the middle of the preview: at (40, 50) with size 100 by 60 it
    // gives (90, 80).
    centre_ = wxPoint(r.x + r.width / 2, r.y + r.height / 2);
    placeholder->Destroy();
  }
  Resize();
  Bind(wxEVT_PAINT, &CColorConvertDlg::OnPaint, this);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressModify(); }, 1314);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressSkip(); }, 1313);
  Bind(EVT_CPM, [this](wxCommandEvent& e) {
    if (e.GetInt() == CPM_CHOSEN) OnColourChosen(e.GetId());
  });
}

CColorConvertDlg::~CColorConvertDlg() = default;

void CColorConvertDlg::Resize() {
  SetClientSize(full_.x, expanded_ ? full_.y : collapsedHeight_);
}

void CColorConvertDlg::PressModify() {
  expanded_ = !expanded_;
  Resize();
  Raise();
  Refresh();
}

// The ids are consecutive, so 1311 means level 2. The swatch already holds the new colour, as it
// is set before the event is sent.
void CColorConvertDlg::OnColourChosen(int id) {
  const int level = id - 1309;
  if (level < 0 || level > 3) return;
  m_nIndex[static_cast<size_t>(level)] = swatches_[static_cast<size_t>(level)]->GetBackIndex();
  if (app::EditorCore* core = Sheets().core) {
    for (size_t i = 0; i < 4; ++i) {
      core->palette().greyPreview = true;
      core->palette().greyColours[i] = core->GetPaletteColor(m_nIndex[i]);
    }
  }
  Refresh(false);
  Update();
}

void CColorConvertDlg::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  DrawPreview(dc);
}

void CColorConvertDlg::DrawPreview(wxDC& dc) {
  if (!expanded_) return;
  // The sample is created and converted anew at each paint, so no earlier bitmap is reused after a
  // colour change.
  RefPtr<CDovBitmap> sample(new CDovBitmap("sample.bmp"));
  const wxBitmap bitmap = ToWxBitmap(sample.get());
  if (bitmap.IsOk())
    dc.DrawBitmap(bitmap, centre_.x - bitmap.GetWidth() / 2, centre_.y - bitmap.GetHeight() / 2);
}

}  // namespace kestro::panel
