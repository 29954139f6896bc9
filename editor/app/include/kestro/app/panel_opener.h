#pragma once
// How the configuration tree reaches the panel windows: the panel editor installs its opener at
// start-up; without one, Add Panel and Open Panel do nothing.

namespace kestro {
class CDovDevice;
class CDovPanel;
}  // namespace kestro

namespace kestro::app {

class IPanelOpener {
 public:
  virtual ~IPanelOpener() = default;
  // Add Panel: a new panel window whose new document creates a panel in the group (it records undo
  // kind 4 with SetAddedPanel and sends update hint 1).
  virtual void AddPanel(CDovDevice* group) = 0;
  // Open Panel: a minimised window of the panel is restored, another one raised without moving or
  // sizing it; without a window a new panel document and frame are made for it.
  virtual void OpenPanel(CDovPanel* panel) = 0;
  // Closes the panel's window, when it has one.
  virtual void ClosePanel(CDovPanel* panel) = 0;
  // The panel's window and its document take the panel's caption as title (after a rename or a
  // move into another group).
  virtual void UpdatePanelTitle(CDovPanel* panel) = 0;
};

// The opener of the running editor (nullptr: none installed).
void SetPanelOpener(IPanelOpener* opener);
IPanelOpener* PanelOpener();

}  // namespace kestro::app
