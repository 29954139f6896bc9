#include "kestro/app/update_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "kestro/common/crc16.h"
#include "kestro/platform/process.h"
#include "kestro/platform/regular_file_stream.h"

namespace kestro::app {
namespace {

constexpr long kTrailerSize = 18;

using File = platform::FileStream;

// The file for reading when it is a regular file within kMaxUpdateFileBytes (a FIFO or a device is
// passed over, never waited on); nothing otherwise.
File OpenUpdateFile(const std::string& path) {
  uint64_t size = 0;
  File f = platform::OpenRegularStream(path, &size);
  if (!f || size > static_cast<uint64_t>(kMaxUpdateFileBytes)) return nullptr;
  return f;
}

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The file's length, or -1.
long FileLength(FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  return std::ftell(f);
}

// Reads the 18 trailer bytes; false when the file is shorter or a read fails.
bool ReadTrailer(FILE* f, long length, uint8_t (&trailer)[kTrailerSize]) {
  return length >= kTrailerSize && std::fseek(f, length - kTrailerSize, SEEK_SET) == 0 &&
         std::fread(trailer, 1, kTrailerSize, f) == kTrailerSize;
}

bool HasMark(const uint8_t (&trailer)[kTrailerSize]) { return std::memcmp(trailer + 8, "PROM", 4) == 0; }

// CRC-16 of the first `count` bytes of the file, read in blocks.
bool ComputeCrc(FILE* f, long count, uint16_t* crc) {
  if (std::fseek(f, 0, SEEK_SET) != 0) return false;
  uint8_t block[1024];
  uint16_t value = 0;
  while (count > 0) {
    const size_t want = count < static_cast<long>(sizeof block) ? static_cast<size_t>(count) : sizeof block;
    if (std::fread(block, 1, want, f) != want) return false;
    value = Crc16Update(value, block, want);
    count -= static_cast<long>(want);
  }
  *crc = value;
  return true;
}

// The zero-terminated string from the current position; false when the file ends before the zero.
bool ReadString(FILE* f, std::string* text) {
  text->clear();
  for (;;) {
    const int c = std::fgetc(f);
    if (c == EOF) return false;
    if (c == 0) return true;
    text->push_back(static_cast<char>(c));
  }
}

}  // namespace

CUpdateFileFinder::CUpdateFileFinder(const std::string& programFolder) {
  namespace fs = std::filesystem;
  std::string folder = programFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  folder += "/" + GetFolderName();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return;
  // Programs here carry no ".exe": every regular file is examined, and the trailer decides.
  std::vector<std::string> files;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type;
    if (it->is_regular_file(type)) files.push_back(it->path().filename().string());
  }
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) {
    const std::string path = folder + "/" + file;
    std::string name;
    if (IsUpdateFile(path) && ReadUpdateName(name, path)) {
      paths_.push_back(path);
      names_.push_back(name);
    }
  }
}

bool CUpdateFileFinder::GetName(int i, std::string& name) const {
  if (i < 0 || i >= GetCount()) return false;
  name = names_[static_cast<size_t>(i)];
  return true;
}

bool CUpdateFileFinder::GetPath(int i, std::string& path) const {
  if (i < 0 || i >= GetCount()) return false;
  path = paths_[static_cast<size_t>(i)];
  return true;
}

bool CUpdateFileFinder::IsUpdateFile(const std::string& path) {
  File f = OpenUpdateFile(path);
  if (!f) return false;
  uint8_t trailer[kTrailerSize];
  return ReadTrailer(f.get(), FileLength(f.get()), trailer) && HasMark(trailer);
}

bool CUpdateFileFinder::ReadUpdateName(std::string& name, const std::string& path) {
  File f = OpenUpdateFile(path);
  if (!f) return false;
  const long length = FileLength(f.get());
  uint8_t trailer[kTrailerSize];
  if (!ReadTrailer(f.get(), length, trailer) || !HasMark(trailer)) return false;
  if (Le32(trailer + 12) != static_cast<uint64_t>(length)) return false;
  uint16_t crc = 0;
  if (!ComputeCrc(f.get(), length - 2, &crc)) return false;
  if ((trailer[16] | trailer[17] << 8) != crc) return false;
  const uint32_t offset = Le32(trailer);
  if (offset >= static_cast<uint64_t>(length)) return false;
  if (std::fseek(f.get(), static_cast<long>(offset), SEEK_SET) != 0) return false;
  std::string text;
  // A name must end in its zero inside the file; an empty name offers nothing to choose.
  if (!ReadString(f.get(), &text) || text.empty()) return false;
  name = text;
  return true;
}

UpdateMenuEntry DescribeUpdateEntry(int command, const std::vector<std::string>& names) {
  UpdateMenuEntry entry;
  const int i = UpdateEntryOfCommand(command);
  if (i < 0 || i >= static_cast<int>(names.size())) return entry;
  entry.enabled = true;
  entry.text = names[static_cast<size_t>(i)];
  return entry;
}

int UpdateEntryOfCommand(int command) {
  if (command == kCmdFirstFirmwareUpdate) return 0;
  if (command > kCmdFirmwareUpdateBase && command <= kCmdLastFirmwareUpdate) return command - kCmdFirmwareUpdateBase;
  return -1;
}

std::string UpdateStartErrorText(int systemError) {
  switch (systemError) {
    case ENOENT: return "IDS_ERROR_FILE_NOT_FOUND";
    case ENOMEM: return "IDS_ERROR_NOT_ENOUGH_MEMORY";
    case EAGAIN: return "IDS_ERROR_NO_PROC_SLOTS";
    case ENOEXEC: return "IDS_ERROR_BAD_EXE_FORMAT";
    // A program without execute permission (or on a folder that forbids running programs) would
    // otherwise be chosen and do nothing.
    case EACCES:
    case EPERM: return kUpdateNotPermitted;
    default: return "";
  }
}

std::string RunUpdateProgram(const std::string& path, const UpdateStarter& start) {
  int error = 0;
  if (start) {
    error = start(path);
  } else {
    platform::ProcessStart process;
    process.argv = {path};
    std::string text;
    if (!platform::StartDetachedProcess(process, &text, &error) && error == 0) error = -1;
  }
  return error == 0 ? "" : UpdateStartErrorText(error);
}

}  // namespace kestro::app
