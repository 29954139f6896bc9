#pragma once
// Save dialogs and the files they would replace. A save dialog asks "Replace?" only about the name
// it returns; the editor completes a name typed without extension afterwards (".kvf", ".exe",
// ".txt", ".bmp"), and asks the same question itself when the completed name is an existing file.

#include <string>

namespace kestro::app {

// Adds the default extension (without its dot) when the chosen name has none.
std::string WithDefaultExtension(const std::string& path, const std::string& extension);

// Whether writing `path` would replace a file the user has: it names an existing file (through a
// link too); a folder does not count (writing there fails by itself).
bool WouldReplaceFile(const std::string& path);
// The question asked before such a file is replaced (Yes replaces, No keeps it).
std::string ReplaceQuestion(const std::string& path);
// The same question for a file that will be written in `model`'s format, which is not the format
// the file holds or the configuration's own. With `leavesOut` it says that what that format cannot
// hold will be left out (a file read in a format that holds more).
std::string ConvertQuestion(const std::string& path, const std::string& model, bool leavesOut = false);

// Whether the name `completed` from the dialog's `chosen` needs the replace question: the
// extension was added (the dialog never saw that name) and it names an existing file.
bool CompletedNameReplacesFile(const std::string& chosen, const std::string& completed);

}  // namespace kestro::app
