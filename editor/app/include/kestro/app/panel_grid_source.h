#pragma once
// What Set Default Grid asks of the active panel view: a copy of one of its grids (duplicates
// removed first). The panel editor's view implements it.

#include "kestro/app/settings.h"

namespace kestro::app {

class IPanelGridSource {
 public:
  virtual ~IPanelGridSource() = default;
  virtual void GetGridLines(int n, GridList* horizontal, GridList* vertical) = 0;
};

}  // namespace kestro::app
