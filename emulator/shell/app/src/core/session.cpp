/*
 * Gathers what a run starts from (stored settings and command line) and tracks which configuration
 * file is current and whether it is a temporary hand-over file. The settings are read before the
 * command line is parsed, because the developer flag decides which zoom is granted. ConfigFile
 * then goes through Start, TakeOpenedFile, perhaps some Reload calls, and Finish. The path and
 * temporary flag these share decide which file gets deleted.
 */
#include "kestro/emushell/session.h"

#include <unistd.h>

#include <cstdio>

#include "kestro/emushell/layout.h"
#include "kestro/platform/atomic_file.h"
#include "kestro/platform/local_ipc.h"
#include "kestro/platform/settings_store.h"

namespace kestro::emushell {

namespace {

// A value as a 32-bit number whatever its type: a number as it is, other data by its first four
// bytes (little-endian, as the registry hands them out), text with its terminating zero.
uint32_t AsNumber(const platform::SettingValue& v) {
  if (v.type == platform::SettingType::Dword) return v.number;
  std::vector<uint8_t> bytes;
  if (v.type == platform::SettingType::String) {
    bytes.assign(v.text.begin(), v.text.end());
    bytes.push_back(0);
  } else {
    bytes = v.bytes;
  }
  uint32_t n = 0;
  // The text "1" gives 0x31 = 49, not 1, so a developer value stored that way leaves developer
  // mode off.
  for (size_t i = 0; i < bytes.size() && i < 4; ++i) n |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return n;
}

// Whole decimal number (an optional sign, then digits only).
bool ParseWholeNumber(const std::string& text, long* out) {
  if (text.empty()) return false;
  size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  // A lone sign is refused. Nine digits at most (999999999) keep the sum below within even a
  // 32-bit long.
  if (i >= text.size() || text.size() - i > 9) return false;
  long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  *out = text[0] == '-' ? -v : v;
  return true;
}

void Trace(const std::function<void(const std::string&)>& trace, const std::string& text) {
  if (trace) trace(text);
}

}  // namespace

std::string EmulatorSettingsKey() {
  char buf[256];
  std::snprintf(buf, sizeof buf, "Software\\%s\\%s\\%d.%d.%d\\Settings", kCompanyName, ColourWindowClass(), kVersionMajor,
                kVersionMinor, kVersionBuild);
  return buf;
}

// A missing key returns false and leaves the result untouched. A missing value is written to the
// store, while the returned field keeps the initial value of EmulatorSettings.
bool ReadEmulatorSettings(platform::ISettingsStore& store, const std::string& key, EmulatorSettings* out) {
  if (!store.KeyExists(key)) return false;
  EmulatorSettings s;
  if (auto v = store.Get(key, "developer")) {
    s.developer = AsNumber(*v) == 1;
  } else {
    store.SetDword(key, "developer", 0);
  }
  if (auto v = store.Get(key, "dpi")) {
    s.dpi = static_cast<int>(AsNumber(*v));
  } else {
    store.SetDword(key, "dpi", 96);
  }
  if (auto v = store.Get(key, "Transparent")) {
    // Data of another type is ignored and left in the store as it is.
    if (v->type == platform::SettingType::Dword) s.outline = v->number != 0;
  } else {
    store.SetDword(key, "Transparent", 1);
  }
  *out = s;
  return true;
}

bool WriteTransparent(platform::ISettingsStore& store, const std::string& key, bool outline) {
  return store.SetDword(key, "Transparent", outline ? 1 : 0);
}

// The path must come first; the number after it is optional. With "my.kvf 0" the file is marked
// temporary; with "my.kvf 2" a developer gets zoom 2, others zoom 1 with the skin. Text that is no
// number, or one out of range, changes nothing.
CommandLine ParseCommandLine(const std::vector<std::string>& args, bool developer) {
  CommandLine cl;
  if (args.empty() || args[0].empty()) return cl;
  if (args[0].size() >= kMaxConfigPathBytes) {
    cl.pathTooLong = true;
    return cl;
  }
  cl.path = args[0];
  long number = 0;
  if (args.size() >= 2 && ParseWholeNumber(args[1], &number)) {
    if (number == 0) {
      cl.temporary = true;
    } else if (number >= 1 && number <= kMaxZoom) {
      cl.zoom = developer ? static_cast<int>(number) : 1;
      cl.skinMode = cl.zoom == 1;
    }
  }
  return cl;
}

void ConfigFile::Start(const std::string& path, bool temporary, const std::string& program,
                       const std::function<void(const std::string&)>& trace) {
  path_ = path;
  // A second Start must not leak a descriptor that nobody took.
  if (opened_ >= 0) ::close(opened_);
  opened_ = -1;
  // The remote's own screen says only "Can't open configuration file": the output names the file.
  if (path.empty()) {
    Trace(trace, "no configuration file was named (the remote shows \"Can't open configuration file\"): name one "
                 "on the command line, for example " + program + " my.kvf\n");
  } else {
    // A FIFO is not waited on.
    std::string error;
    opened_ = platform::OpenRegularFile(path, &openedSize_, &error);
    if (opened_ < 0) Trace(trace, "the configuration is not loaded: " + error + "\n");
  }
  // Both conditions are needed because Finish and Reload delete a temporary file: a user's own
  // file named with 0 must survive.
  temporary_ = temporary && platform::IsHandoverFile(path);
  if (temporary && !temporary_) {
    Trace(trace, "the configuration " + path + " is not a hand-over file; it is kept as the user's own\n");
  }
}

ConfigFile::~ConfigFile() {
  if (opened_ >= 0) ::close(opened_);
}

// Ownership of the descriptor passes to the caller, so the destructor no longer closes it. A
// further call returns -1 and leaves the size alone.
int ConfigFile::TakeOpenedFile(uint64_t* size) {
  const int fd = opened_;
  opened_ = -1;
  if (fd >= 0 && size) *size = openedSize_;
  return fd;
}

// A refusal leaves the current path and flag unchanged. True means the switch was made, not that
// loading is finished: the reload step may put the load off.
bool ConfigFile::Reload(const std::string& newPath, const ReloadSteps& steps) {
  if (!platform::IsHandoverFile(newPath)) {
    Trace(steps.trace, "refused to load " + newPath + ": not a file handed over by the editor\n");
    return false;
  }
  if (!temporary_) {
    if (steps.offerSave && !steps.offerSave()) {
      // A failed save answered Cancel: the user stays with the changed configuration.
      Trace(steps.trace, "not loading " + newPath + ": the changes to " + path_ + " are kept\n");
      platform::DeleteHandoverFile(newPath);
      return false;
    }
  } else if (newPath != path_) {
    // The same path handed over again is kept, since it is the file about to be loaded.
    platform::DeleteHandoverFile(path_);  // a failure is of no consequence
  }
  path_ = newPath;
  temporary_ = true;
  // The new path is announced before the reload step, which would otherwise start with the old
  // one.
  if (steps.setPath) steps.setPath(path_, true);
  if (steps.raiseWindow) steps.raiseWindow();
  if (steps.reload) steps.reload();
  return true;
}

// The destructor only closes the descriptor, so a hand-over file stays on disk unless this is
// called.
void ConfigFile::Finish() {
  if (temporary_) platform::DeleteHandoverFile(path_);
}

}  // namespace kestro::emushell
