// kestro-settings: creates the settings keys of the suite's programs and reads or changes values.
//
//   kestro-settings install FILE...        create keys from defaults files; existing values stay
//   kestro-settings install-profile FILE...   merge profile files (name.ini) into the settings
//                                          folder's file of that name; existing values stay
//   kestro-settings remove-profile FILE SECTION NAME   remove an entry of the settings folder's
//                                          profile file of that name; install-profile puts its
//                                          default back
//   kestro-settings list KEY               print every value of a key, as stored
//   kestro-settings get KEY NAME           print one value, as stored
//   kestro-settings set KEY NAME TYPE:VALUE   (TYPE is sz, dword or hex; the text after sz: is stored
//                                          as given, escapes being a rule of the files only)
//   kestro-settings remove KEY NAME        remove one value; install puts its default back
//   kestro-settings root                   print the folder that holds the keys
//   kestro-settings --help                 the usage, on standard output

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kestro/platform/atomic_file.h"
#include "kestro/platform/profile_file.h"
#include "kestro/platform/settings_store.h"

using namespace kestro::platform;

namespace {

// Defaults files are texts of a few KiB; far longer input is no defaults file.
constexpr uint64_t kMaxDefaultsFileBytes = 16 * 1024 * 1024;

const char kUsage[] =
    "usage: kestro-settings install FILE...         create keys from defaults files (set values stay)\n"
    "       kestro-settings install-profile FILE... add missing entries of profile files (kestro.ini)\n"
    "       kestro-settings remove-profile FILE SECTION NAME\n"
    "                                               remove an entry of a profile file (install-profile\n"
    "                                               then puts its default back)\n"
    "       kestro-settings list KEY                print every value of a key\n"
    "       kestro-settings get KEY NAME            print one value\n"
    "       kestro-settings set KEY NAME TYPE:VALUE change or add one value of a key that exists\n"
    "       kestro-settings remove KEY NAME         remove one value (install then puts its default back)\n"
    "       kestro-settings root                    print the folder that holds the keys\n"
    "       kestro-settings --help                  print this text\n"
    "\n"
    "KEY is a key path with backslashes, quoted for the shell, for example\n"
    "  'Software\\Valdane Electronics N.V.\\Kestro\\Settings'\n"
    "TYPE is one of\n"
    "  sz     text, as given (no line break)              sz:DejaVu Sans,8,1\n"
    "  dword  decimal, 0 to 4294967295 (0x for hex)       dword:100\n"
    "  hex    bytes, as pairs of hex digits               hex:081a325c\n"
    "list and get print NAME, TYPE and VALUE, a tab between them, the value as stored: the text of\n"
    "an sz value as set took it after sz:, a dword in decimal.\n"
    "install makes the keys; set and remove change only a key that exists. A value that a program\n"
    "cannot use goes back to its default with remove and then install of the defaults file, e.g.\n"
    "  kestro-settings remove KEY Font0 && kestro-settings install share/kestro/settings/*.defaults\n";

const char kTypes[] = "sz:TEXT, dword:NUMBER (decimal 0 to 4294967295, 0x for hex) or hex:BYTES (pairs of hex digits)";

// Values as stored, one a line: name, type and value with a tab between them; the text of an sz value
// as it is held (as "set" takes it), not in the key file's escaped form.
std::string StoredForm(const SettingValues& values) {
  std::string out;
  for (const auto& [name, v] : values) {
    if (v.type == SettingType::String) {
      out += name + "\tsz\t" + v.text + "\n";
    } else {
      // Numbers and bytes have no escapes: the file's own form, with the name as held.
      const std::string line = FormatSettingValues({{"n", v}});
      out += name + line.substr(1);
    }
  }
  return out;
}

// The key's values; nothing, with a message naming the key (or the reason its file was refused), when
// the key cannot be read.
std::optional<SettingValues> ReadExistingKey(const FileSettingsStore& store, const std::string& key) {
  std::string error;
  auto values = store.ReadKey(key, &error);
  if (!values) {
    if (error.empty())
      std::cerr << "kestro-settings: the key " << key << " does not exist under " << store.root()
                << " (keys are made by kestro-settings install FILE.defaults)\n";
    else
      std::cerr << "kestro-settings: " << error << "\n";
  }
  return values;
}

// An argument in a message, its line breaks shown as \r and \n.
std::string Shown(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

int Usage() {
  std::cerr << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string cmd = argv[1];
  if ((cmd == "--help" || cmd == "-h") && argc == 2) {
    std::cout << kUsage;
    return 0;
  }
  FileSettingsStore store;

  if (cmd == "root" && argc == 2) {
    std::cout << store.root() << "\n";
    return 0;
  }
  if (cmd == "install-profile" && argc >= 3) {
    for (int i = 2; i < argc; ++i) {
      std::vector<uint8_t> bytes;
      std::string error;
      // What readers of profile files take (a FIFO is refused, never waited on).
      if (!ReadRegularFile(argv[i], kMaxProfileFileBytes, &bytes, &error)) {
        std::cerr << "kestro-settings: " << error << "\n";
        return 1;
      }
      const std::string name = std::filesystem::path(argv[i]).filename().string();
      const std::string target = ProfileFilePath(name);
      if (!InstallProfileDefaults(target, std::string(bytes.begin(), bytes.end()), &error)) {
        std::cerr << "kestro-settings: " << (error.empty() ? "cannot write " + target : error) << "\n";
        return 1;
      }
    }
    return 0;
  }
  if (cmd == "remove-profile" && argc == 5) {
    // FILE names the settings folder's file of that name, as install-profile takes it.
    const std::string target = ProfileFilePath(std::filesystem::path(argv[2]).filename().string());
    bool removed = false;
    std::string error;
    std::string text;
    if (!ReadProfileFile(target, &text, &error)) {
      std::cerr << "kestro-settings: " << error << "\n";
      return 1;
    }
    if (struct stat st {}; ::stat(target.c_str(), &st) != 0 && errno == ENOENT) {
      std::cerr << "kestro-settings: " << target << " does not exist: there is no entry to remove\n";
      return 1;
    }
    if (!RemoveProfileString(target, argv[3], argv[4], &removed, &error)) {
      std::cerr << "kestro-settings: " << (error.empty() ? "cannot write " + target : error) << "\n";
      return 1;
    }
    if (!removed) {
      std::cerr << "kestro-settings: no entry " << argv[4] << " in [" << argv[3] << "] of " << target << "\n";
      return 1;
    }
    return 0;
  }
  if (cmd == "install" && argc >= 3) {
    for (int i = 2; i < argc; ++i) {
      std::vector<uint8_t> bytes;
      std::string error;
      if (!ReadRegularFile(argv[i], kMaxDefaultsFileBytes, &bytes, &error)) {
        std::cerr << "kestro-settings: " << error << "\n";
        return 1;
      }
      std::map<std::string, SettingValues> keys;
      if (!ParseSettingsDefaults(std::string(bytes.begin(), bytes.end()), &keys, &error)) {
        std::cerr << "kestro-settings: " << argv[i] << ": " << error << "\n";
        return 1;
      }
      for (const auto& [key, values] : keys) {
        error.clear();
        if (!store.Install(key, values, &error)) {
          std::cerr << "kestro-settings: cannot create key " << key << " under " << store.root()
                    << (error.empty() ? "" : ": " + error) << "\n";
          return 1;
        }
      }
    }
    return 0;
  }
  if ((cmd == "list" && argc == 3) || (cmd == "get" && argc == 4)) {
    auto values = ReadExistingKey(store, argv[2]);
    if (!values) return 1;
    if (cmd == "get") {
      auto it = values->find(argv[3]);
      if (it == values->end()) {
        std::cerr << "kestro-settings: no value " << argv[3] << "\n";
        return 1;
      }
      SettingValues one{{it->first, it->second}};
      std::cout << StoredForm(one);
    } else {
      std::cout << StoredForm(*values);
    }
    return 0;
  }
  if (cmd == "remove" && argc == 4) {
    auto values = ReadExistingKey(store, argv[2]);
    if (!values) return 1;
    if (values->count(argv[3]) == 0) {
      std::cerr << "kestro-settings: no value " << argv[3] << " in key " << argv[2] << "\n";
      return 1;
    }
    std::string error;
    if (!store.Delete(argv[2], argv[3], &error)) {
      std::cerr << "kestro-settings: "
                << (error.empty() ? "cannot write the key " + std::string(argv[2]) + " (" + store.KeyFile(argv[2]) + ")"
                                  : error)
                << "\n";
      return 1;
    }
    return 0;
  }
  if (cmd == "set" && argc == 5) {
    // The name and the value go into the key as given: nothing in them may be read as another line,
    // another value or a key of a defaults file.
    const std::string name = argv[3], value = argv[4];
    const auto breaks_line = [](const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; };
    if (name.empty() || breaks_line(name) || name.find('=') != std::string::npos || name[0] == '[') {
      std::cerr << "kestro-settings: bad name: " << Shown(name)
                << " (a name is not empty, holds no line break and no '=', and does not begin with '[')\n";
      return 1;
    }
    SettingValue parsed;
    if (breaks_line(value)) {
      std::cerr << "kestro-settings: bad value: " << Shown(value) << " (a value holds no line break; give " << kTypes
                << ")\n";
      return 1;
    }
    if (!ParseSettingArgument(value, &parsed)) {
      std::cerr << "kestro-settings: bad value: " << value << " (give " << kTypes << ")\n";
      return 1;
    }
    if (!ReadExistingKey(store, argv[2])) return 1;
    std::string error;
    if (!store.Set(argv[2], name, parsed, &error)) {
      std::cerr << "kestro-settings: " << (error.empty() ? "cannot write " + name + " in key " + argv[2] : error) << "\n";
      return 1;
    }
    return 0;
  }
  return Usage();
}
