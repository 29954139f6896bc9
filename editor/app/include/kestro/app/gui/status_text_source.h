#pragma once
// A view that fills the status bar's first pane while its frame is active (the panel view: its grid
// and the selected element). The main window asks the active view whenever it is idle, so the
// pane follows the selection, the active frame and minimising without each change telling it.

#include <string>

namespace kestro::app {

class IStatusTextSource {
 public:
  virtual ~IStatusTextSource() = default;
  // The pane's text now; empty when the view has nothing to show (the pane then reads "Ready").
  virtual std::string GetStatusText() const = 0;
};

}  // namespace kestro::app
