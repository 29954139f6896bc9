#pragma once
// A view that carries its own object menu in the main window's menu bar while its frame is active
// (the panel view's "Panel" menu). The entries use the view's command ids; the view's own update
// handlers grey and check them.

class wxMenu;

namespace kestro::app {

class IObjectMenuSource {
 public:
  virtual ~IObjectMenuSource() = default;
  // Appends the view's commands to `menu` (the same entries as its context menu).
  virtual void FillObjectMenu(wxMenu& menu) = 0;
};

}  // namespace kestro::app
