/*
 * Looks up the database path in the settings store; the default serves only when the store returns
 * no value.
 */
#include "kestro/ircodedb/ircode_database.h"

#include "kestro/platform/settings_store.h"

namespace kestro::ircodedb {

std::string DatabasePath(const platform::ISettingsStore& store, const std::string& key,
                         const std::string& valueName, const std::string& defaultPath) {
  if (auto value = store.GetString(key, valueName)) return *value;
  return defaultPath;
}

}  // namespace kestro::ircodedb
