#include "kestro/app/gui/kvf_doc.h"

#include <wx/msgdlg.h>
#include <wx/treectrl.h>

#include "kestro/app/gui/editor_app.h"
#include "kestro/app/gui/main_frame.h"
#include "kestro/app/gui/wx_util.h"

namespace kestro::app {

wxIMPLEMENT_DYNAMIC_CLASS(CKVFDoc, wxDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CKVFView, wxView);

// ---- CKVFDoc ----

CKVFDoc::CKVFDoc() = default;

CKVFDoc::~CKVFDoc() {
  if (ConfigurationScope() == this) SetConfigurationScope(nullptr);
}

bool CKVFDoc::OnNewDocument() {
  if (!wxDocument::OnNewDocument()) return false;
  CurrentModel& model = wxGetApp().Model();
  SetFormat(model.GetFormatId(), model.GetCapabilityWord());
  SetConfigurationScope(this);
  return true;
}

bool CKVFDoc::OnOpenDocument(const wxString& path) {
  // Configuration files are read by the configuration file reader, which this build does not have
  // yet: say so rather than show an empty configuration under the file's name.
  wxMessageBox(wxString::Format("Cannot read %s: this version of KestroEdit cannot open configuration files yet.",
                                path),
               "KestroEdit", wxOK | wxICON_WARNING);
  return false;
}

bool CKVFDoc::OnSaveDocument(const wxString&) {
  wxMessageBox("This version of KestroEdit cannot save configuration files yet.", "KestroEdit",
               wxOK | wxICON_WARNING);
  return false;
}

bool CKVFDoc::OnCloseDocument() {
  const bool ok = wxDocument::OnCloseDocument();
  return ok;
}

void CKVFDoc::Modify(bool modified) {
  const bool changed = modified != IsModified();
  wxDocument::Modify(modified);
  if (changed) wxGetApp().RefreshTitle();
}

void CKVFDoc::SetTitle(const wxString& title) {
  wxDocument::SetTitle(title);
  wxGetApp().RefreshTitle();
}

void CKVFDoc::SetFormat(uint32_t formatId, uint32_t capabilities) {
  formatId_ = formatId;
  capabilities_ = capabilities;
}

// ---- CKVFChild ----

CKVFChild::CKVFChild(CMDIClientWnd* area, const wxString& title)
    : CCaptionMDIChildWnd(area, title, wxRect(0, 0, 200, std::max(1, area->GetClientSize().y)), kPinned) {
  Bind(wxEVT_CLOSE_WINDOW, &CKVFChild::OnClose, this);
}

void CKVFChild::OnCloseButton() { Close(); }

void CKVFChild::OnClose(wxCloseEvent& event) {
  wxView* view = GetView();
  if (view) {
    // Closing the tree frame closes the configuration, with the save question.
    if (!view->Close(false) && event.CanVeto()) {
      event.Veto();
      return;
    }
    view->Activate(false);
    SetView(nullptr);
    static_cast<CKVFView*>(view)->DetachFrame();
    delete view;
  }
  Destroy();
}

// ---- CKVFView ----

bool CKVFView::OnCreate(wxDocument* doc, long flags) {
  if (!wxView::OnCreate(doc, flags)) return false;
  CMainFrame* main = wxGetApp().MainFrame();
  if (!main) return false;
  CMDIClientWnd* area = main->GetArea();
  frame_ = new CKVFChild(area, doc->GetUserReadableName());
  frame_->SetView(this);
  tree_ = new wxTreeCtrl(frame_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                         wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxBORDER_NONE);
  frame_->SetClientWindow(tree_);
  area->SetTreeFrame(frame_);
  RebuildTree();
  area->ActivateChild(frame_);
  Activate(true);
  return true;
}

CKVFView::~CKVFView() {
  if (frame_) {
    frame_->SetView(nullptr);
    frame_->Destroy();
    frame_ = nullptr;
  }
}

void CKVFView::RebuildTree() {
  if (!tree_) return;
  tree_->DeleteAllItems();
  const wxTreeItemId root = tree_->AddRoot("configuration");
  tree_->AppendItem(root, "HOME");
  tree_->AppendItem(root, "DEVICES");
  tree_->AppendItem(root, "MACRO GROUPS");
}

void CKVFView::OnUpdate(wxView*, wxObject*) { RebuildTree(); }

bool CKVFView::OnClose(bool deleteWindow) {
  if (!GetDocument()->Close()) return false;
  Activate(false);
  if (deleteWindow && frame_) {
    frame_->SetView(nullptr);
    frame_->Destroy();
    frame_ = nullptr;
  }
  return true;
}

void CKVFView::OnChangeFilename() {
  if (frame_ && GetDocument()) frame_->SetTitle(GetDocument()->GetUserReadableName());
}

}  // namespace kestro::app
