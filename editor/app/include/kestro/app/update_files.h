#pragma once
// Firmware update programs: they lie in the folder "Update" beside the editor's program and are
// recognised by the trailer at their end (little-endian numbers, offsets from the end):
//   -18  4  offset of the program's name from the start of the file (8-bit characters ending in a
//           zero byte)
//   -14  4  not read
//   -10  4  "PROM"
//    -6  4  length of the whole file
//    -2  2  CRC-16 (polynomial 0x1021, initial 0) of every byte before it
// The finder runs once at start-up; the Tools menu offers what it found and starts the chosen
// program as a process of its own (argument vector, no shell). A file longer than
// kMaxUpdateFileBytes is no update program and is passed over without being read (its CRC would
// otherwise be worked out over the whole file on every start).

#include <functional>
#include <string>
#include <vector>

namespace kestro::app {

// An update program carries the remote's firmware behind a small program of its own; the remote
// takes at most 8 MiB in one transfer, so twice that bounds any update program.
inline constexpr long long kMaxUpdateFileBytes = 16LL * 1024 * 1024;

class CUpdateFileFinder {
 public:
  // Searches the folder "Update" inside `programFolder` (the running program's folder).
  explicit CUpdateFileFinder(const std::string& programFolder);

  bool HasUpdates() const { return !names_.empty(); }
  int GetCount() const { return static_cast<int>(names_.size()); }
  // False when i is out of range.
  bool GetName(int i, std::string& name) const;
  bool GetPath(int i, std::string& path) const;

  static std::string GetFolderName() { return "Update"; }
  // "PROM" stands 10 bytes before the end of a regular file of at most kMaxUpdateFileBytes.
  static bool IsUpdateFile(const std::string& path);
  // The whole trailer holds (length, CRC) and the name it points at is read: a name that runs to
  // the end of the file without its zero, or is empty, is refused.
  static bool ReadUpdateName(std::string& name, const std::string& path);

 private:
  std::vector<std::string> paths_, names_;
};

// The update menu's commands: 32966 is the first entry; 32977 + i - 1 is entry i for i from 1.
// Commands above 33014 have no handler (at most 39 entries can be chosen).
constexpr int kCmdFirstFirmwareUpdate = 32966;
constexpr int kCmdFirmwareUpdateBase = 32976;
constexpr int kCmdLastFirmwareUpdate = 33014;
// The command of entry i of the update menu.
constexpr int UpdateEntryCommand(int i) { return i == 0 ? kCmdFirstFirmwareUpdate : kCmdFirmwareUpdateBase + i; }
// How an entry of the update menu shows: its command's entry, enabled only with a handler and a
// name, and the name as its text.
struct UpdateMenuEntry {
  bool enabled = false;
  std::string text;
};
UpdateMenuEntry DescribeUpdateEntry(int command, const std::vector<std::string>& names);
// The entry a command stands for (command 32966 entry 0, 32977..33014 entries 1..38); -1 for none.
int UpdateEntryOfCommand(int command);

inline constexpr char kUpdateNotPermitted[] =
    "The update program may not be run here (permission denied): make it executable and try again.";

// The message for a failed start (the texts of the system errors that have one); "" for none.
// `systemError` is the errno of the failed start; it maps where the meanings match.
std::string UpdateStartErrorText(int systemError);

// Starts `path` (argv [path], detached, no shell, no inherited descriptors). Returns the message
// to show with an OK button, or "" (started, or a failure without a message). `start` stands in
// for the process service in tests: it returns 0 once started, else the errno of the failure.
using UpdateStarter = std::function<int(const std::string& path)>;
std::string RunUpdateProgram(const std::string& path, const UpdateStarter& start = {});

}  // namespace kestro::app
