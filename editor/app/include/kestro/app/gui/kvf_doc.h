#pragma once
// The configuration document with its tree view and tree frame, as far as start-up and the main
// frame need them: an empty configuration of the current model, its title and modified state, and
// the tree frame pinned at the left of the MDI area. Reading and writing configuration files, the
// tree's content and its commands come with the configuration document proper.

#include <wx/docview.h>

#include <cstdint>
#include <vector>

#include "kestro/app/gui/mdi_area.h"
#include "kestro/model/model_context.h"

class wxTreeCtrl;

namespace kestro::app {

class CKVFView;

class CKVFDoc : public wxDocument, public IConfigurationScope {
 public:
  CKVFDoc();
  ~CKVFDoc() override;

  bool OnNewDocument() override;
  bool OnOpenDocument(const wxString& path) override;
  bool OnSaveDocument(const wxString& path) override;
  bool OnCloseDocument() override;
  void Modify(bool modified) override;
  void SetTitle(const wxString& title);  // also refreshes the main window's title

  // The model's format id and capability word this configuration is written with.
  void SetFormat(uint32_t formatId, uint32_t capabilities);
  uint32_t GetFormatId() const { return formatId_; }
  uint32_t GetCapabilities() const { return capabilities_; }
  bool HasContent() const { return false; }

  // ---- IConfigurationScope ----
  std::vector<CDovDevice*> HomeGroups() const override { return {}; }
  std::vector<CDovDevice*> Devices() const override { return {}; }
  std::vector<CDovDevice*> MacroGroups() const override { return {}; }
  bool UsesAutoDeviceAliases() const override { return false; }
  void MarkModified() override { Modify(true); }

 private:
  uint32_t formatId_ = 0;
  uint32_t capabilities_ = 0;
  wxDECLARE_DYNAMIC_CLASS(CKVFDoc);
};

// The tree frame: pinned at the left of the MDI area, beside the split bar.
class CKVFChild : public CCaptionMDIChildWnd {
 public:
  CKVFChild(CMDIClientWnd* area, const wxString& title);

 protected:
  void OnCloseButton() override;

 private:
  void OnClose(wxCloseEvent& event);
};

class CKVFView : public wxView {
 public:
  CKVFView() = default;
  ~CKVFView() override;

  bool OnCreate(wxDocument* doc, long flags) override;
  void OnDraw(wxDC*) override {}
  void OnUpdate(wxView* sender, wxObject* hint) override;
  bool OnClose(bool deleteWindow) override;
  void OnChangeFilename() override;

  CKVFChild* GetChildFrame() const { return frame_; }
  // The frame goes away with the view; a frame closing on its own lets the view know.
  void DetachFrame() { frame_ = nullptr; }
  // Rebuilds the tree: the first home group's name ("HOME" when there is none), "DEVICES" and
  // "MACRO GROUPS".
  void RebuildTree();

 private:
  CKVFChild* frame_ = nullptr;
  wxTreeCtrl* tree_ = nullptr;
  wxDECLARE_DYNAMIC_CLASS(CKVFView);
};

}  // namespace kestro::app
