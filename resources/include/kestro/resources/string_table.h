#pragma once
// The editor's string table: message texts and default names by id, as the programs show them.

#include <string>

namespace kestro {

// The text of a string id, or nullptr when the table has no such id.
const char* LoadString(unsigned id);
// The same as a string; empty when the table has no such id.
inline std::string StringText(unsigned id) {
  const char* s = LoadString(id);
  return s ? s : "";
}

// The Download program's own string table (its ids overlap the editor's).
const char* LoadDownloaderString(unsigned id);

}  // namespace kestro
