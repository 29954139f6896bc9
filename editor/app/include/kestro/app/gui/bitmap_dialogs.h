#pragma once
// The bitmap picker ("Modify Bitmaps...": the configuration's distinct bitmaps, each replaceable by a
// .bmp file, applied on OK) and the file dialog with a preview of the selected .bmp file, which the
// property pages use too.

#include <wx/dialog.h>
#include <wx/vlbox.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kestro/app/bitmap_pool.h"
#include "kestro/model/ref_counted.h"

class wxGenericFileCtrl;
class wxFileCtrlEvent;

namespace kestro::app {

class KVFDocument;

// A list of bitmaps drawn at their own size (stretched to the width when wider), one per entry.
class CBitmapListBox : public wxVListBox {
 public:
  CBitmapListBox(wxWindow* parent, int id);
  int AddBitmap(CDovBitmap* bitmap);
  // Entry `index` shows `bitmap`; false for no bitmap or an index out of range.
  bool SetListBitmap(int index, CDovBitmap* bitmap);
  CDovBitmap* GetListBitmap(int index) const;

 private:
  wxCoord OnMeasureItem(size_t n) const override;
  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
  std::vector<CDovBitmap*> bitmaps_;
};

// The file-open dialog with a preview: a .bmp selected is loaded and drawn scaled into the preview
// area; another file, a folder or a filter change shows "No bitmap".
// A "text|pattern|..." wildcard whose patterns match in any letter case: "*.bmp" becomes
// "*.bmp;*.Bmp;...;*.BMP" (every case of the extension's letters).
std::string AnyCaseWildcard(const std::string& wildcard);

class CBitmapFileDialog : public wxDialog {
 public:
  // `filter` in the "text|pattern|..." form; `defaultExt` added to a name typed without one.
  CBitmapFileDialog(wxWindow* parent, const std::string& defaultExt, const std::string& fileName,
                    const std::string& filter);
  ~CBitmapFileDialog() override;
  std::string GetPath() const;
  // Shows the preview of a path (the file control calls it on a selection change).
  void PreviewPath(const std::string& path);
  CDovBitmap* Preview() const { return preview_.get(); }
  wxGenericFileCtrl* FileCtrl() const { return files_; }

 private:
  void OnSelection(wxFileCtrlEvent& event);
  void OnFolderOrFilter(wxFileCtrlEvent& event);
  void OnActivated(wxFileCtrlEvent& event);
  void OnOk(wxCommandEvent& event);
  void OnPaintPreview(wxPaintEvent& event);

  wxGenericFileCtrl* files_;
  wxWindow* previewWnd_;
  std::string defaultExt_;
  RefPtr<CDovBitmap> preview_;
};

// Dialog 291 "Bitmap picker".
class CBitmapPickerDlg : public wxDialog {
 public:
  using ReplaceFn = std::function<void(const CDovBitmap* replaced, CDovBitmap* replacement)>;
  // `replace` applies one replacement to the configuration (the tree view's bitmap replacement).
  CBitmapPickerDlg(wxWindow* parent, CBitmapPool& pool, const KVFDocument* doc, ReplaceFn replace);
  CBitmapListBox* List() const { return list_; }
  BitmapPicker& Picker() { return picker_; }
  // Replaces entry `index` by the picture at `path` (the file dialog's choice); message 57382 when it
  // cannot be loaded.
  void ReplaceFromFile(int index, const std::string& path);

 private:
  void OnDoubleClick(wxCommandEvent& event);
  void OnOk(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);

  CBitmapPool& pool_;
  BitmapPicker picker_;
  ReplaceFn replace_;
  CBitmapListBox* list_;
};

}  // namespace kestro::app
