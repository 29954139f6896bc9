#pragma once
// The settings the install step gives a program, read from its defaults file in
// resources/settings: the key whose path names the program, its values, and its "FontN" values
// from Font0 up to the first missing one.

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "kestro/platform/settings_store.h"

namespace kestro::test {

inline std::vector<std::string> ShippedFonts(const std::string& file, const std::string& program,
                                             std::string* key = nullptr, platform::SettingValues* values = nullptr) {
  std::ifstream in(std::string(KESTRO_SOURCE_DIR) + "/resources/settings/" + file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::map<std::string, platform::SettingValues> keys;
  std::string error;
  std::vector<std::string> fonts;
  if (!platform::ParseSettingsDefaults(text, &keys, &error)) return fonts;
  for (const auto& [name, found] : keys) {
    if (name.find("\\" + program + "\\") == std::string::npos) continue;
    if (key) *key = name;
    if (values) *values = found;
    for (int i = 0;; ++i) {
      auto it = found.find("Font" + std::to_string(i));
      if (it == found.end()) break;
      fonts.push_back(it->second.text);
    }
  }
  return fonts;
}

}  // namespace kestro::test
