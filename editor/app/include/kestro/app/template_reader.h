#pragma once
// Where the template configurations come from: the family's template files read through the KVF
// reader. Reading a template never asks the user anything (the current model's reading flag is off
// while templates are read).

#include "kestro/app/current_model.h"

namespace kestro::app {

// Reads the first panel of the first home group of a configuration file and holds one reference
// on it; the rest of the file is let go at once.
class KVFTemplateReader : public ITemplateReader {
 public:
  std::unique_ptr<ITemplatePanel> ReadTemplatePanel(const std::string& path) override;
};

}  // namespace kestro::app
