#pragma once
// The emulator's start-up decisions and the life of its configuration file, free of any window:
// the settings key and its values, the command line, which file is the user's own and which a
// temporary hand-over file, the reload of a file handed over by the editor, and the end of a run.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kestro::platform {
class ISettingsStore;
}

namespace kestro::emushell {

// "Software\<company>\ZandorEmulator\1.4.2\Settings".
std::string EmulatorSettingsKey();

struct EmulatorSettings {
  bool developer = false;  // "developer" is 1
  int dpi = 96;            // "dpi"
  bool outline = true;     // "Transparent": the window takes the skin's outline (else its rectangle)
};

// Reads the settings and writes "developer" (0), "dpi" (96) and "Transparent" (1) where they are
// missing. "developer" and "dpi" are read as 32-bit numbers whatever their stored type;
// "Transparent" counts only as a 32-bit number (0: the rectangle). False when the key is missing.
bool ReadEmulatorSettings(platform::ISettingsStore& store, const std::string& key, EmulatorSettings* out);
// Writes "Transparent" (1 for the outline, 0 for the rectangle).
bool WriteTransparent(platform::ISettingsStore& store, const std::string& key, bool outline);

// The configuration path must be shorter than this (its terminating zero included in the limit).
constexpr size_t kMaxConfigPathBytes = 1024;

struct CommandLine {
  std::string path;          // empty: no configuration named
  bool temporary = false;    // the number 0 followed the path
  int zoom = 1;              // 1 to 4
  bool skinMode = true;      // exactly when the zoom is 1
  bool pathTooLong = false;  // refused: 1024 bytes or more
};

// The program's arguments (without the program name): the configuration path, then optionally a
// number: 0 marks the file temporary, 1 to 4 choose the zoom (honoured only in developer mode),
// anything else is ignored. Only an argument that is wholly a decimal number counts as the number,
// so that the rest of a path split at a blank is never taken for "temporary". Later arguments are
// ignored.
CommandLine ParseCommandLine(const std::vector<std::string>& args, bool developer);

// The configuration file of the run: the user's own (kept) or a temporary hand-over file that the
// emulator deletes when the next file arrives and at the end. Only files in the private hand-over
// folder count as temporary; any other path is the user's own and is never deleted.
class ConfigFile {
 public:
  ConfigFile() = default;
  ~ConfigFile();
  ConfigFile(const ConfigFile&) = delete;
  ConfigFile& operator=(const ConfigFile&) = delete;

  // The file named on the command line, opened once for the firmware's first load. Says through
  // `trace` when none was named (with an example command line for `program`, the running program's
  // name), or why it cannot be opened (a FIFO, a folder, a device are refused at once, never waited
  // on), in the platform's words, which name the file.
  void Start(const std::string& path, bool temporary, const std::string& program,
             const std::function<void(const std::string&)>& trace = {});
  const std::string& path() const { return path_; }
  bool temporary() const { return temporary_; }
  // The file Start opened (not yet read) and its size, handed over once: -1 when it could not be
  // opened or was taken. The taker closes it.
  int TakeOpenedFile(uint64_t* size);

  // What a reload needs of the firmware and the window, in the order used.
  struct ReloadSteps {
    // The System offers to save the user's own, changed file; false: a save failed and the user
    // chose to stay (the reload is given up and the hand-over file deleted).
    std::function<bool()> offerSave;
    std::function<void(const std::string& path, bool temporary)> setPath;  // the new path for the firmware
    std::function<void()> raiseWindow;
    std::function<void()> reload;     // the System loads the configuration again
    std::function<void(const std::string&)> trace;
  };
  // A path handed over by the editor. Refused (false, nothing changes) unless it names a file in
  // the private hand-over folder. Otherwise: the user's own file is offered for saving and kept, a
  // temporary file is deleted; the new file becomes the configuration, temporary; the window rises
  // and the firmware reloads.
  bool Reload(const std::string& newPath, const ReloadSteps& steps);

  // The end of the run: deletes a temporary file.
  void Finish();

 private:
  std::string path_;
  bool temporary_ = false;
  int opened_ = -1;
  uint64_t openedSize_ = 0;
};

}  // namespace kestro::emushell
