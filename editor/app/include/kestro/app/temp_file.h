#pragma once
// Private temporary files of the editor.

#include <string>

namespace kestro::app {

// The temporary folder: $TMPDIR when it names a folder, else /tmp.
std::string TempFolder();
// Creates a new, empty, uniquely named file with the prefix "DOV" in `folder` (readable and writable
// by the user only) and returns its full path; "" when it cannot be made, with the system's reason
// in *reason.
std::string MakeTempFileName(const std::string& folder = TempFolder(), std::string* reason = nullptr);

}  // namespace kestro::app
