#pragma once
// What Set Default Grid asks of the active panel view: a copy of its current grid (duplicates
// removed first). The panel editor's view implements it.

#include "kestro/app/settings.h"

namespace kestro::app {

class IPanelGridSource {
 public:
  virtual ~IPanelGridSource() = default;
  virtual void GetCurrentGridLines(GridList* horizontal, GridList* vertical) = 0;
};

}  // namespace kestro::app
