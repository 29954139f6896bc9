#pragma once
// Where the template configurations come from. The configuration file reader is not part of the
// editor yet, so the reader installed at start-up finds no templates: new panels then start empty
// and the gallery stays empty, as for a family whose template files are missing.

#include "kestro/app/current_model.h"

namespace kestro::app {

class NoTemplateReader : public ITemplateReader {
 public:
  std::unique_ptr<ITemplatePanel> ReadTemplatePanel(const std::string&) override { return nullptr; }
};

}  // namespace kestro::app
