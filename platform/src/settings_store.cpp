/*
 * Stores typed values (text, 32-bit numbers, bytes) under keys split by backslashes, and words the
 * messages that tell a user how to repair them. ISettingsStore builds its single-value calls on
 * reading and writing a whole key, and keeps HoldKey's result from before the read until after the
 * write. FileSettingsStore holds each key in one text file, a line per value, and replaces it
 * through WriteFileAtomically; MemorySettingsStore uses a map. Both write only to a key that
 * exists already.
 */
#include "kestro/platform/settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "kestro/platform/atomic_file.h"
#include "kestro/platform/profile_file.h"

namespace kestro::platform {
namespace {

// Key parts become folder and file names: '%', '/' and a leading '.' are escaped.
std::string EncodePart(const std::string& part) {
  // "a/b" becomes "a%2Fb" and ".." becomes "%2E.", so a part stays one name and cannot lead to
  // another folder. Escaping '%' as well keeps different parts from getting the same name.
  std::string out;
  for (size_t i = 0; i < part.size(); ++i) {
    const char c = part[i];
    if (c == '%' || c == '/' || (c == '.' && i == 0)) {
      static const char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[(static_cast<unsigned char>(c) >> 4) & 0xF];
      out += kHex[static_cast<unsigned char>(c) & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

// An empty part is refused, so a leading, trailing or doubled backslash makes a key invalid. So is
// a NUL, at which the file calls would cut the path short.
bool SplitKey(const std::string& key, std::vector<std::string>* parts) {
  parts->clear();
  std::string cur;
  for (char c : key) {
    if (c == '\\') {
      if (cur.empty()) return false;
      parts->push_back(cur);
      cur.clear();
    } else if (c == '\0') {
      return false;
    } else {
      cur += c;
    }
  }
  if (cur.empty()) return false;
  parts->push_back(cur);
  return true;
}

// Makes each level in turn: "/a/b" tries "/a", then "/a/b". New folders are for the user alone,
// existing ones keep their mode. On false the caller reads mkdir's errno for its message.
bool MakeDirs(const std::string& dir) {
  std::string cur;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = dir.find('/', pos + 1);
    cur = dir.substr(0, pos);
    if (cur.empty()) continue;
    if (::mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Tab and newline separate fields and lines in a key file, so they may not stand raw in a name or
// text. Doubling the backslash lets Unescape tell it from an escape.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Works in one pass from the left, so an escaped backslash followed by n comes back as those two
// characters, not as a newline. An unknown escape yields its second character; a lone backslash at
// the end stays.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char n = s[++i];
      out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else {
      out += s[i];
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Text of an sz value: in key and defaults files its escapes (\\, \t, \n, \r) are undone; a value
// given as an argument is the text as typed.
enum class SzText { kEscaped, kAsGiven };

bool ParseValue(const std::string& type, const std::string& text, SzText sz, SettingValue* v) {
  if (type == "sz") {
    *v = SettingValue::String(sz == SzText::kEscaped ? Unescape(text) : text);
    return true;
  }
  if (type == "dword") {
    // Decimal, or hexadecimal after 0x: a leading 0 makes no octal number.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    // Checked here because strtoull would also take leading spaces and a sign. "010" is 10, "0x10"
    // is 16, and "0x" alone fails on its x.
    if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
      return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(digits.c_str(), &end, hex ? 16 : 10);
    if (errno != 0 || *end != '\0' || n > 0xFFFFFFFFull) return false;
    *v = SettingValue::Dword(static_cast<uint32_t>(n));
    return true;
  }
  if (type == "hex") {
    // Two digits make a byte: "0a1F" gives 0x0A and 0x1F. Empty text is a valid value of no bytes.
    if (text.size() % 2 != 0) return false;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
      const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
      if (hi < 0 || lo < 0) return false;
      bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    *v = SettingValue::Binary(std::move(bytes));
    return true;
  }
  return false;
}

std::string Trim(const std::string& s) {
  // The carriage return is trimmed too, so a defaults file with Windows line ends parses alike.
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

}  // namespace

// ---- ISettingsStore ----

std::optional<SettingValue> ISettingsStore::Get(const std::string& key, const std::string& name) const {
  // A missing key, one that cannot be read and a missing value all look the same to the caller.
  auto values = ReadKey(key);
  if (!values) return std::nullopt;
  auto it = values->find(name);
  if (it == values->end()) return std::nullopt;
  return it->second;
}

bool ISettingsStore::Set(const std::string& key, const std::string& name, const SettingValue& value) {
  return Set(key, name, value, nullptr);
}

bool ISettingsStore::Set(const std::string& key, const std::string& name, const SettingValue& value,
                         std::string* error) {
  // Must live until the method returns: without it another writer could change the key between the
  // read and the write, and that change would be lost.
  const auto held = HoldKey(key);
  auto values = ReadKeyGivingReason(key, error);
  if (!values) return false;
  (*values)[name] = value;
  return WriteKeyGivingReason(key, *values, error);
}

bool ISettingsStore::Delete(const std::string& key, const std::string& name) { return Delete(key, name, nullptr); }

bool ISettingsStore::Delete(const std::string& key, const std::string& name, std::string* error) {
  const auto held = HoldKey(key);
  auto values = ReadKeyGivingReason(key, error);
  if (!values) return false;
  // A value that is not there counts as deleted, and the key is not written.
  if (values->erase(name) == 0) return true;
  return WriteKeyGivingReason(key, *values, error);
}

std::optional<std::string> ISettingsStore::GetString(const std::string& key, const std::string& name) const {
  auto v = Get(key, name);
  // A value of another type counts as absent, nothing is converted; GetDword and GetBinary do the
  // same.
  if (!v || v->type != SettingType::String) return std::nullopt;
  return v->text;
}

std::optional<uint32_t> ISettingsStore::GetDword(const std::string& key, const std::string& name) const {
  auto v = Get(key, name);
  if (!v || v->type != SettingType::Dword) return std::nullopt;
  return v->number;
}

std::optional<std::vector<uint8_t>> ISettingsStore::GetBinary(const std::string& key, const std::string& name) const {
  auto v = Get(key, name);
  if (!v || v->type != SettingType::Binary) return std::nullopt;
  return v->bytes;
}

bool ISettingsStore::Install(const std::string& key, const SettingValues& defaults) {
  return Install(key, defaults, nullptr);
}

// Adds the defaults the key lacks and leaves values already there alone, whatever their type, so a
// second run changes nothing.
bool ISettingsStore::Install(const std::string& key, const SettingValues& defaults, std::string* error) {
  // Tested before the key is made, so that defaults too large to store leave no new empty key
  // behind.
  if (!KeyExists(key) && !KeyFits(defaults, error)) return false;
  if (!CreateKeyGivingReason(key, error)) return false;
  const auto held = HoldKey(key);
  auto values = ReadKeyGivingReason(key, error);
  if (!values) return false;
  bool changed = false;
  for (const auto& [name, v] : defaults) {
    if (values->count(name) == 0) {
      (*values)[name] = v;
      changed = true;
    }
  }
  return !changed || WriteKeyGivingReason(key, *values, error);
}

// ---- text forms ----

std::string FormatSettingValues(const SettingValues& values) {
  // A value becomes name, type and content with tabs between them. ParseValue must know each type
  // name written here, or the line is not read back.
  std::ostringstream out;
  for (const auto& [name, v] : values) {
    out << Escape(name) << '\t';
    switch (v.type) {
      case SettingType::String: out << "sz\t" << Escape(v.text); break;
      case SettingType::Dword: out << "dword\t" << v.number; break;
      case SettingType::Binary: {
        out << "hex\t";
        static const char kHex[] = "0123456789abcdef";
        for (uint8_t b : v.bytes) out << kHex[b >> 4] << kHex[b & 0xF];
        break;
      }
    }
    out << '\n';
  }
  return out.str();
}

// Only the first two tabs split a line, and a name that comes twice keeps the later value. Lines
// that do not parse go to *unread, from which WriteKeyGivingReason puts them back; empty lines are
// dropped.
SettingValues ParseSettingValues(const std::string& text, std::vector<std::string>* unread) {
  SettingValues values;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const auto t1 = line.find('\t');
    const auto t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    SettingValue v;
    if (t2 != std::string::npos &&
        ParseValue(line.substr(t1 + 1, t2 - t1 - 1), line.substr(t2 + 1), SzText::kEscaped, &v)) {
      values[Unescape(line.substr(0, t1))] = std::move(v);
    } else if (unread && !line.empty()) {
      unread->push_back(line);
    }
  }
  return values;
}

namespace {

bool ParseTypeAndValue(const std::string& type_and_value, SzText sz, SettingValue* out) {
  // The first colon splits, so "sz:a:b" is the text "a:b".
  const auto colon = type_and_value.find(':');
  return colon != std::string::npos &&
         ParseValue(type_and_value.substr(0, colon), type_and_value.substr(colon + 1), sz, out);
}

}  // namespace

bool ParseSettingValue(const std::string& type_and_value, SettingValue* out) {
  return ParseTypeAndValue(type_and_value, SzText::kEscaped, out);
}

// Backslashes stay as typed: sz:C:\temp keeps its \t as two characters, where ParseSettingValue
// would make a tab of it.
bool ParseSettingArgument(const std::string& type_and_value, SettingValue* out) {
  return ParseTypeAndValue(type_and_value, SzText::kAsGiven, out);
}

namespace {

// A path as one shell word.
std::string ShellWord(const std::string& path) {
  if (!path.empty() && path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+") ==
                           std::string::npos)
    return path;
  // Inside single quotes only the quote itself is special, so each one closes the word, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  std::string out = "'";
  for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

namespace {

// The settings tool and the installed settings folder (with its closing slash) of a program installed
// in binDir, each as one shell word.
void InstalledTool(const std::string& binDir, std::string* tool, std::string* folder) {
  std::filesystem::path bin = std::filesystem::path(binDir).lexically_normal();
  // "/usr/bin/" ends in an empty file name. Without this step the later parent_path would only
  // drop the slash, and the settings folder would come out under /usr/bin/share, not /usr/share.
  if (bin.filename().empty()) bin = bin.parent_path();
  *tool = ShellWord((bin / "kestro-settings").string());
  *folder = ShellWord((bin.parent_path() / "share/kestro/settings").string() + "/");
}

}  // namespace

std::string SettingsToolWord(const std::string& binDir) {
  std::string tool, folder;
  InstalledTool(binDir, &tool, &folder);
  return tool;
}

// The command removes the value before it installs the defaults, because Install leaves a present
// value alone. The *.defaults pattern stands outside the folder's quotes, so the shell still
// expands it.
std::string UnusableSettingValueText(const std::string& program, const std::string& key, const std::string& name,
                                     const std::string& why, const std::string& root, const std::string& binDir) {
  std::string tool, folder;
  InstalledTool(binDir, &tool, &folder);
  return program + ": the value " + name + " of the settings key " + key + " under " + root +
         " cannot be used: " + why + "\nPut its default back with\n  " + tool + " remove " + ShellWord(key) + " " +
         ShellWord(name) + " && " + tool + " install " + folder + "*.defaults\n";
}

std::string MissingSettingValueText(const std::string& program, const std::string& key, const std::string& name,
                                    const std::string& root, const std::string& binDir) {
  std::string tool, folder;
  InstalledTool(binDir, &tool, &folder);
  return program + ": the value " + name + " of the settings key " + key + " under " + root +
         " is missing\nPut its default back with\n  " + tool + " install " + folder + "*.defaults\n";
}

// An empty why means the entry is missing, and installing is enough; otherwise the command removes
// the entry first. It names the profile by file name, without the folder.
std::string ProfileEntryText(const std::string& program, const std::string& profilePath, const std::string& section,
                             const std::string& key, const std::string& why, const std::string& binDir) {
  std::string tool, folder;
  InstalledTool(binDir, &tool, &folder);
  const std::string entry = program + ": the entry " + key + " of [" + section + "] in the profile " + profilePath;
  const std::string install = tool + " install-profile " + folder + "*.ini\n";
  if (why.empty()) return entry + " is missing\nPut its default back with\n  " + install;
  const std::string file = std::filesystem::path(profilePath).filename().string();
  return entry + " cannot be used: " + why + "\nPut its default back with\n  " + tool + " remove-profile " +
         ShellWord(file) + " " + ShellWord(section) + " " + ShellWord(key) + " && " + install;
}

namespace {

// Why a settings file that is there cannot be read at all (refused: not a regular file, over its
// bound; or a read that fails); empty when it is not there or can be read.
std::string UnreadableReason(const std::string& path, uint64_t limit) {
  struct stat st {};
  // lstat looks at a link itself, so a dangling link gets past this line and is sorted out after
  // the read.
  if (::lstat(path.c_str(), &st) != 0) return "";
  std::vector<uint8_t> bytes;
  std::string error;
  ReadRefusal why = ReadRefusal::kNone;
  if (ReadRegularFile(path, limit, &bytes, &error, &why)) return "";
  // A dangling link is no file.
  if (why == ReadRefusal::kCannotOpen && ::stat(path.c_str(), &st) != 0 && errno == ENOENT) return "";
  return error;
}

// The line that moves an unreadable settings file out of the way.
std::string MoveAwayLine(const std::string& path) {
  return "  mv -- " + ShellWord(path) + " " + ShellWord(path + ".unused") + "\n";
}

}  // namespace

std::string MissingProfileText(const std::string& program, const std::string& profilePath, const std::string& binDir) {
  std::string tool, folder;
  InstalledTool(binDir, &tool, &folder);
  const std::string install = "  " + tool + " install-profile " + folder + "*.ini\n";
  const std::string unreadable = UnreadableReason(profilePath, kMaxProfileFileBytes);
  if (!unreadable.empty()) {
    return program + ": no usable font in the profile " + profilePath + ": " + unreadable +
           "\nSettings are per user. Move the file away, then make this user's profile with\n" +
           MoveAwayLine(profilePath) + install;
  }
  struct stat st {};
  const bool exists = ::stat(profilePath.c_str(), &st) == 0;
  return program + ": no usable font in the profile " + profilePath + (exists ? "" : " (it does not exist)") +
         "\nSettings are per user. Make this user's profile with\n" + install;
}

// Offers to move the file away only when it is there but cannot be read. An invalid key has no
// file name and gets the plain message.
std::string MissingSettingsKeyText(const std::string& program, const std::string& key, const std::string& root,
                                   const std::string& binDir) {
  std::string tool, folder;
  InstalledTool(binDir, &tool, &folder);
  const std::string install = "  " + tool + " install " + folder + "*.defaults\n  " + tool + " install-profile " +
                              folder + "*.ini\n";
  const std::string file = FileSettingsStore(root).KeyFile(key);
  const std::string unreadable = file.empty() ? "" : UnreadableReason(file, kMaxKeyFileBytes);
  if (!unreadable.empty()) {
    return program + ": cannot open the settings key " + key + " under " + root + ": " + unreadable +
           "\nSettings are per user. Move the file away, then make this user's settings with\n" + MoveAwayLine(file) +
           install;
  }
  return program + ": cannot open the settings key " + key + " under " + root +
         "\nSettings are per user. Make this user's settings with\n" + install;
}

// Reads [key] headings followed by name = type:value lines; # and ; make a comment only at the
// start of a line. *keys is filled as lines are read, so after false it still holds what came
// before the bad line.
bool ParseSettingsDefaults(const std::string& text, std::map<std::string, SettingValues>* keys,
                           std::string* error) {
  std::istringstream in(text);
  std::string line, key;
  int number = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    const std::string t = Trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    if (t.front() == '[') {
      if (t.back() != ']' || t.size() < 3) return fail("unclosed key name");
      // The key is entered below even when no value follows, so a heading alone yields an empty
      // key.
      key = t.substr(1, t.size() - 2);
      (*keys)[key];
      continue;
    }
    if (key.empty()) return fail("value outside a key");
    // The first = splits, so a text value may hold more of them. Spaces at the end of the line are
    // lost, while one right after the colon stays.
    const auto eq = t.find('=');
    if (eq == std::string::npos) return fail("expected name = type:value");
    const std::string name = Trim(t.substr(0, eq));
    const std::string rest = Trim(t.substr(eq + 1));
    if (name.empty() || rest.find(':') == std::string::npos) return fail("expected name = type:value");
    SettingValue v;
    if (!ParseSettingValue(rest, &v)) return fail("bad value for " + name);
    (*keys)[key][name] = std::move(v);
  }
  return true;
}

// ---- FileSettingsStore ----

FileSettingsStore::FileSettingsStore(std::string root) : root_(std::move(root)) {}

std::string FileSettingsStore::DefaultRoot() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Only an absolute XDG_CONFIG_HOME counts; a relative one would make the store move with the
  // working directory.
  if (xdg && *xdg == '/') return std::string(xdg) + "/kestro";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/kestro";
}

// Key A\B becomes A/B.key under the root; the suffix lets it stand beside the folder A/B that a
// key A\B\C needs. An invalid key gives an empty string, which callers test for.
std::string FileSettingsStore::KeyFile(const std::string& key) const {
  std::vector<std::string> parts;
  if (!SplitKey(key, &parts)) return "";
  std::string path = root_;
  for (const auto& p : parts) path += "/" + EncodePart(p);
  return path + ".key";
}

// stat follows links, so a link to a regular file counts as a key; a folder or a dangling link
// does not.
bool FileSettingsStore::KeyExists(const std::string& key) const {
  const std::string file = KeyFile(key);
  struct stat st {};
  return !file.empty() && ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FileSettingsStore::CreateKey(const std::string& key) { return CreateKeyGivingReason(key, nullptr); }

bool FileSettingsStore::CreateKeyGivingReason(const std::string& key, std::string* error) {
  if (KeyExists(key)) return true;
  const std::string file = KeyFile(key);
  if (file.empty()) return false;
  const std::string folder = file.substr(0, file.find_last_of('/'));
  if (!MakeDirs(folder)) {
    if (error) *error = "cannot make the folder " + folder + ": " + std::strerror(errno);
    return false;
  }
  // Made only where nothing is: a key another writer made meanwhile keeps its values.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0 && errno != EEXIST) {
    if (error) *error = "cannot make the key file " + file + ": " + std::strerror(errno);
    return false;
  }
  if (fd >= 0) ::close(fd);
  // EEXIST does not tell what is in the way: another writer's key file passes this test, a folder
  // or a dangling link goes on to the error.
  if (KeyExists(key)) return true;
  if (error) *error = "cannot write " + file + ": it is not a regular file";
  return false;
}

// The lock object lives as long as the caller keeps the pointer. An invalid key gives null, and
// the read that follows refuses it.
std::shared_ptr<void> FileSettingsStore::HoldKey(const std::string& key) {
  const std::string file = KeyFile(key);
  if (file.empty()) return nullptr;
  return std::make_shared<LockFileBeside>(file);
}

namespace {

// Whether a key file of this text is read again; false with the reason in *error.
bool KeyTextFits(const std::string& text, std::string* error) {
  if (text.size() <= kMaxKeyFileBytes) return true;
  if (error) *error = "the key would be larger than " + std::to_string(kMaxKeyFileBytes) + " bytes; nothing was changed";
  return false;
}

}  // namespace

bool FileSettingsStore::KeyFits(const SettingValues& values, std::string* error) const {
  return KeyTextFits(FormatSettingValues(values), error);
}

std::optional<SettingValues> FileSettingsStore::ReadKey(const std::string& key) const {
  return ReadKey(key, nullptr);
}

// Lines that do not parse are left out of the result without an error; a later write keeps them in
// the file.
std::optional<SettingValues> FileSettingsStore::ReadKey(const std::string& key, std::string* error) const {
  if (!KeyExists(key)) return std::nullopt;
  std::vector<uint8_t> bytes;
  if (!ReadRegularFile(KeyFile(key), kMaxKeyFileBytes, &bytes, error)) return std::nullopt;
  return ParseSettingValues(std::string(bytes.begin(), bytes.end()));
}

bool FileSettingsStore::WriteKey(const std::string& key, const SettingValues& values) {
  return WriteKeyGivingReason(key, values, nullptr);
}

// Takes no hold itself: Set, Delete and Install already have it. The values replace the whole set,
// so one left out is gone from the file.
bool FileSettingsStore::WriteKeyGivingReason(const std::string& key, const SettingValues& values,
                                             std::string* error) {
  if (!KeyExists(key)) return false;
  const std::string file = KeyFile(key);
  // The lines of the file this store cannot read are kept as they are, ahead of the values.
  std::string text;
  std::vector<uint8_t> old;
  std::vector<std::string> unread;
  if (ReadRegularFile(file, kMaxKeyFileBytes, &old)) (void)ParseSettingValues(std::string(old.begin(), old.end()), &unread);
  for (const std::string& line : unread) text += line + "\n";
  text += FormatSettingValues(values);
  // The limit covers the kept lines too, so values that pass KeyFits can still be refused here,
  // before the old file is touched.
  if (!KeyTextFits(text, error)) return false;
  return WriteFileAtomically(file, text, error);
}

// ---- MemorySettingsStore ----

std::optional<SettingValues> MemorySettingsStore::ReadKey(const std::string& key) const {
  auto it = keys_.find(key);
  if (it == keys_.end()) return std::nullopt;
  return it->second;
}

// Refuses a key that is not there, as the file store does, and replaces all its values at once.
bool MemorySettingsStore::WriteKey(const std::string& key, const SettingValues& values) {
  auto it = keys_.find(key);
  if (it == keys_.end()) return false;
  it->second = values;
  return true;
}

}  // namespace kestro::platform
