#pragma once
// Profile files ("name.ini": [section] lines with key=value entries), in place of the system's
// profile-file functions. They live in the settings folder ($XDG_CONFIG_HOME/kestro).

#include <string>

namespace kestro::app {

// Path of a profile file of that name in the settings folder.
std::string ProfileFilePath(const std::string& fileName);
// Sets key=value in [section] (adding the section or the key when missing; other lines stay as
// they are) and writes the file atomically. False when the file cannot be written.
bool WriteProfileString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value);
// The text with key=value set in [section].
std::string SetProfileValue(const std::string& text, const std::string& section, const std::string& key,
                            const std::string& value);

}  // namespace kestro::app
