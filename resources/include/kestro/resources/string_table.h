#pragma once
// The editor's string table: message texts and default names by id, as the programs show them.

namespace kestro {

// The text of a string id, or nullptr when the table has no such id.
const char* LoadString(unsigned id);

}  // namespace kestro
