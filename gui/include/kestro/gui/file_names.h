#pragma once
// File names between the wxWidgets programs and the file system (header-only; only the programs
// built with wxWidgets include it). A name on disk is any bytes: the toolkit reads it into its text
// through its file-name conversion (bytes that are not UTF-8 kept in a form of their own) and gives
// the same bytes back through that conversion, never through UTF-8.

#include <wx/string.h>
#include <wx/strconv.h>

#include <string>
#include <vector>

namespace kestro::gui {

// A path the toolkit hands over (a file dialog's choice, a command-line argument, a dropped file,
// a typed path) as the bytes the file system names it by.
inline std::string FileSystemPath(const wxString& path) {
  const wxCharBuffer bytes = path.fn_str();
  return bytes.data() ? std::string(bytes.data(), bytes.length()) : std::string();
}

// A path's bytes as the toolkit shows and takes them (FileSystemPath gives them back unchanged).
inline wxString ToolkitPath(const std::string& path) { return wxString(path.c_str(), wxConvFile); }

// The command line for the toolkit's start-up: without the arguments it cannot take as text in the
// locale's encoding (a Latin-1 file name under a UTF-8 locale), which it would leave out after a
// warning on the output. The programs read their file names from the arguments the system gave.
// The vector ends with the null pointer the toolkit expects after the last argument.
inline std::vector<char*> ToolkitArguments(int argc, char** argv) {
  std::vector<char*> kept;
  for (int i = 0; i < argc; ++i)
    if (i == 0 || wxConvLocal.cMB2WC(argv[i]).data()) kept.push_back(argv[i]);
  kept.push_back(nullptr);
  return kept;
}

}  // namespace kestro::gui
