#pragma once
// The gallery: a tool window listing the panels of the family's gallery configuration (or a chosen
// gallery file) and showing the selected one at device size. A press on a frame or button of the
// preview drags it (kestro/app/gui/drag_button.h): a plain press the frame placed on the panel that
// holds it, Shift the element itself, Alt the button's look. Closing only hides it.

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/listbox.h>

#include <string>

#include "kestro/app/gallery.h"

namespace kestro::app {

class CGalleryWnd : public wxFrame {
 public:
  static constexpr int kPreviewWidth = 240;

  explicit CGalleryWnd(wxWindow* parent);

  // Reads the gallery file (letting go of the panels held); selects and shows the first entry.
  // True when at least one panel was read.
  bool Load(const std::string& path);
  // Selects entry `entry` (-1: the list's current selection) and draws its panel.
  void Select(int entry);

  wxListBox* List() const { return list_; }
  const GalleryPanels& Panels() const { return panels_; }
  CDovPanel* Shown() const { return shown_; }
  // The preview's top-left corner in client coordinates.
  wxPoint PreviewOrigin() const { return previewRect_.GetTopLeft(); }

 private:
  void Layout(int panelHeight);
  void OnPaint(wxPaintEvent& event);
  void OnListSelect(wxCommandEvent& event);
  void OnListKey(wxKeyEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnClose(wxCloseEvent& event);

  wxListBox* list_;
  wxWindow* previewWnd_;
  GalleryPanels panels_;
  wxBitmap preview_;
  CDovPanel* shown_ = nullptr;
  wxRect previewRect_;
};

}  // namespace kestro::app
