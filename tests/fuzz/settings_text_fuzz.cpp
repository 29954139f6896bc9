// Key files and defaults files are text a person may edit by hand.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "kestro/platform/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  using namespace kestro::platform;
  const SettingValues values = ParseSettingValues(text);
  // What we write we read back unchanged.
  if (ParseSettingValues(FormatSettingValues(values)) != values) __builtin_trap();
  std::map<std::string, SettingValues> keys;
  std::string error;
  (void)ParseSettingsDefaults(text, &keys, &error);
  return 0;
}
