#pragma once
// The editor's string table: message texts and default names by id, as the programs show them.

namespace kestro {

// The text of a string id, or nullptr when the table has no such id.
const char* LoadString(unsigned id);

// The Download program's own string table (its ids overlap the editor's).
const char* LoadDownloaderString(unsigned id);

}  // namespace kestro
