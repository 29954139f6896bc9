#pragma once
// Settings keys in place of the registry. A key is named by its backslash-separated path (such as
// "Software\Maker\Program\1.4.2\Settings") and holds named values of three types. Programs open keys that the
// install step created; a program that finds its key missing reports that and ends.
//
// FileSettingsStore keeps one file per key path under a root folder (by default
// $XDG_CONFIG_HOME/kestro, falling back to ~/.config/kestro). MemorySettingsStore serves tests.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestro::platform {

enum class SettingType { String, Dword, Binary };

struct SettingValue {
  SettingType type = SettingType::String;
  std::string text;            // String
  uint32_t number = 0;         // Dword
  std::vector<uint8_t> bytes;  // Binary

  static SettingValue String(std::string s) { SettingValue v; v.type = SettingType::String; v.text = std::move(s); return v; }
  static SettingValue Dword(uint32_t n) { SettingValue v; v.type = SettingType::Dword; v.number = n; return v; }
  static SettingValue Binary(std::vector<uint8_t> b) { SettingValue v; v.type = SettingType::Binary; v.bytes = std::move(b); return v; }
  bool operator==(const SettingValue& o) const {
    return type == o.type && text == o.text && number == o.number && bytes == o.bytes;
  }
};

using SettingValues = std::map<std::string, SettingValue>;

class ISettingsStore {
 public:
  virtual ~ISettingsStore() = default;

  virtual bool KeyExists(const std::string& key) const = 0;
  // Creates the key (and its parents) when missing; true when it exists afterwards.
  virtual bool CreateKey(const std::string& key) = 0;
  // All values of a key; nothing when the key does not exist.
  virtual std::optional<SettingValues> ReadKey(const std::string& key) const = 0;
  // Replaces all values of an existing key; false when the key is missing or cannot be written.
  virtual bool WriteKey(const std::string& key, const SettingValues& values) = 0;
  // The same, with the reason in *error when the values were not written (left empty where the
  // store has none to give).
  virtual bool WriteKeyGivingReason(const std::string& key, const SettingValues& values, std::string* error) {
    (void)error;
    return WriteKey(key, values);
  }

  // The same as CreateKey and ReadKey, with the reason in *error when the key cannot be made or read
  // (left empty where the store has none to give, and for a missing key).
  virtual bool CreateKeyGivingReason(const std::string& key, std::string* error) {
    (void)error;
    return CreateKey(key);
  }
  virtual std::optional<SettingValues> ReadKeyGivingReason(const std::string& key, std::string* error) const {
    (void)error;
    return ReadKey(key);
  }

  // Single values. Set and Delete fail on a missing key (keys are created only by CreateKey). Set,
  // Delete and Install hold the key (see HoldKey) from their read to their write, so that writers of
  // one key at once never undo each other's values.
  std::optional<SettingValue> Get(const std::string& key, const std::string& name) const;
  bool Set(const std::string& key, const std::string& name, const SettingValue& value);
  // The same, with the reason a write failed in *error (empty for a missing key).
  bool Set(const std::string& key, const std::string& name, const SettingValue& value, std::string* error);
  bool Delete(const std::string& key, const std::string& name);
  bool Delete(const std::string& key, const std::string& name, std::string* error);

  // Typed reads: nothing when the value is missing or of another type.
  std::optional<std::string> GetString(const std::string& key, const std::string& name) const;
  std::optional<uint32_t> GetDword(const std::string& key, const std::string& name) const;
  std::optional<std::vector<uint8_t>> GetBinary(const std::string& key, const std::string& name) const;
  bool SetString(const std::string& key, const std::string& name, const std::string& v) { return Set(key, name, SettingValue::String(v)); }
  bool SetDword(const std::string& key, const std::string& name, uint32_t v) { return Set(key, name, SettingValue::Dword(v)); }
  bool SetBinary(const std::string& key, const std::string& name, const std::vector<uint8_t>& v) { return Set(key, name, SettingValue::Binary(v)); }

  // The install step: creates the key and writes every value that is missing; existing values stay.
  // A key the defaults alone would make too large (see KeyFits) is not created.
  bool Install(const std::string& key, const SettingValues& defaults);
  bool Install(const std::string& key, const SettingValues& defaults, std::string* error);

 protected:
  // Held from the read to the write of a read-change-write of the key: a second holder of the same
  // key waits. Nothing is held by default.
  virtual std::shared_ptr<void> HoldKey(const std::string& key) {
    (void)key;
    return nullptr;
  }
  // Whether a key of these values can be written; false with the reason in *error. True by default.
  virtual bool KeyFits(const SettingValues& values, std::string* error) const {
    (void)values;
    (void)error;
    return true;
  }
};

// The largest key file a FileSettingsStore reads; a larger one is refused before any of it is read.
constexpr uint64_t kMaxKeyFileBytes = 1024 * 1024;

class FileSettingsStore : public ISettingsStore {
 public:
  explicit FileSettingsStore(std::string root = DefaultRoot());
  static std::string DefaultRoot();

  // The file that holds a key, or "" for a key path that names no key (empty, or an empty part).
  std::string KeyFile(const std::string& key) const;
  const std::string& root() const { return root_; }

  bool KeyExists(const std::string& key) const override;
  bool CreateKey(const std::string& key) override;
  std::optional<SettingValues> ReadKey(const std::string& key) const override;
  // The same, with the reason in *error (naming the key file) when the key's file is there but
  // refused (no regular file, larger than kMaxKeyFileBytes) or cannot be read.
  std::optional<SettingValues> ReadKey(const std::string& key, std::string* error) const;
  std::optional<SettingValues> ReadKeyGivingReason(const std::string& key, std::string* error) const override {
    return ReadKey(key, error);
  }
  bool CreateKeyGivingReason(const std::string& key, std::string* error) override;
  // A key that would be larger than kMaxKeyFileBytes, and so could not be read again, is not
  // written: the key file stays as it was. Lines of the key file that hold no value it can read (a
  // comment, a type it does not know) stay in it, ahead of the values.
  bool WriteKey(const std::string& key, const SettingValues& values) override;
  bool WriteKeyGivingReason(const std::string& key, const SettingValues& values, std::string* error) override;

 protected:
  // A lock file beside the key's file (see LockFileBeside).
  std::shared_ptr<void> HoldKey(const std::string& key) override;
  bool KeyFits(const SettingValues& values, std::string* error) const override;

 private:
  std::string root_;
};

class MemorySettingsStore : public ISettingsStore {
 public:
  bool KeyExists(const std::string& key) const override { return keys_.count(key) != 0; }
  bool CreateKey(const std::string& key) override { keys_[key]; return true; }
  std::optional<SettingValues> ReadKey(const std::string& key) const override;
  bool WriteKey(const std::string& key, const SettingValues& values) override;

 private:
  std::map<std::string, SettingValues> keys_;
};

// Text form of a key file, one value per line: name TAB type TAB value, type being sz, dword or hex.
// In a key file a name and an sz value are escaped: a backslash, tab, line feed and carriage return
// are written \\, \t, \n and \r (the same escapes as in a defaults file).
std::string FormatSettingValues(const SettingValues& values);
// Lines that do not parse are skipped, so a damaged file loses only those values; they are put in
// *unread, when given (empty lines left out).
SettingValues ParseSettingValues(const std::string& text, std::vector<std::string>* unread = nullptr);

// One value as TYPE:VALUE (sz:TEXT, dword:NUMBER, hex:BYTES), as a defaults file gives it after the
// "="; false when the type is unknown or the value does not fit it. TEXT is in the files' escaped form.
bool ParseSettingValue(const std::string& type_and_value, SettingValue* out);
// The same for a value given on a command line: TEXT is taken as given, a backslash being a backslash.
bool ParseSettingArgument(const std::string& type_and_value, SettingValue* out);

// What a program whose settings key cannot be opened prints on standard error, several lines: the key,
// the folder that holds the keys (they are per user) and the commands of the install step that make
// them, for a program installed in the folder binDir (".../bin", beside kestro-settings).
std::string MissingSettingsKeyText(const std::string& program, const std::string& key, const std::string& root,
                                   const std::string& binDir);
// The settings tool installed beside a program in binDir (".../bin/kestro-settings"), as one shell word.
std::string SettingsToolWord(const std::string& binDir);

// What a program whose profile file (kestro.ini) gives it no font prints on standard error: the
// file (and whether it exists) and the install step's command that adds the profile's entries, for a
// program installed in binDir.
std::string MissingProfileText(const std::string& program, const std::string& profilePath, const std::string& binDir);

// What a program prints on standard error when a value it needs is missing from its key: the value,
// the key, the folder and the install step's line that puts the value's default back, for a program
// installed in binDir.
std::string MissingSettingValueText(const std::string& program, const std::string& key, const std::string& name,
                                    const std::string& root, const std::string& binDir);

// The same for an entry of a profile file: the entry `key` of [section] in the file at profilePath is
// missing (`why` empty: the line of the install step that adds it), or is there but cannot be used
// for the reason `why` (the line that removes it and then adds its default).
std::string ProfileEntryText(const std::string& program, const std::string& profilePath, const std::string& section,
                             const std::string& key, const std::string& why, const std::string& binDir);

// What a program prints on standard error when a value of its key cannot be used: the value, the key,
// the folder, why (`why`), and the line that puts the value's default back (remove it, then the install
// step fills it again), for a program installed in binDir.
std::string UnusableSettingValueText(const std::string& program, const std::string& key, const std::string& name,
                                     const std::string& why, const std::string& root, const std::string& binDir);

// The defaults file read by the install step:
//   [Software\Maker\Program\1.0.0\Settings]
//   Name = dword:10
//   Other = sz:some text
//   Blob = hex:01ff
// In an sz value \\, \t, \n and \r stand for a backslash, tab, line feed and carriage return, as in
// a key file (a backslash before any other character stands for that character).
// Returns false and a message naming the line on a syntax error.
bool ParseSettingsDefaults(const std::string& text, std::map<std::string, SettingValues>* keys,
                           std::string* error);

}  // namespace kestro::platform
