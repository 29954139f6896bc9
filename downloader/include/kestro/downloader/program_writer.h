#pragma once
// Writes a self-downloading program: a copy of the Download program, the configuration file and
// the trailer that describes it (payload_trailer.h). The result is executable (0755) and replaces
// `output` only when it was written whole.

#include <cstdint>
#include <string>
#include <vector>

namespace kestro::downloader {

struct SelfDownloaderSpec {
  std::string download_program;        // the Download program to copy
  std::vector<uint8_t> configuration;  // the configuration to carry: the bytes the caller saved or read once
  std::string output;                  // the program to write
  // The configuration's name as Download shows it and extracts it. Only its last component is
  // stored (a name is never a path). Texts are Windows-1252 bytes.
  std::string name;
  std::string distributor;
  std::string comments;
};

enum class WriteProgramResult {
  kWritten,
  kNoDownloadProgram,   // the Download program cannot be read
  kCannotWrite,         // the output cannot be written
  kBadName,             // the name is 1000 bytes or longer, or holds a zero byte
  kTooLarge,            // the program or the configuration does not fit the trailer's 32-bit words
};

WriteProgramResult WriteSelfDownloader(const SelfDownloaderSpec& spec, std::string* error = nullptr);

// The call that makes the written program executable (fchmod by default; 0 or -1 with errno). A
// file system that keeps no modes (ENOSYS, EPERM: a FAT stick) leaves the program as it is: its
// bytes are whole, and that is no failed write. Tests put a failing call in its place.
using ProgramModeSetter = int (*)(int fd, unsigned mode);
void SetProgramModeSetter(ProgramModeSetter setter);  // nullptr: fchmod again

// Why a write of the user's file `path` would be refused before any byte of it is written (a
// read-only file, one that is not a regular file, a folder that takes no new file), in the writer's
// own words; "" when the writer would start. For the question before a file is replaced: a
// replacement the writer will refuse is said at once, not asked about.
std::string WhyNotWritable(const std::string& path);

// The last component of a stored name: the text after its last '/' or '\'.
std::string LastNameComponent(const std::string& name);

// Where the editor finds the Download program to copy: "Download" beside the running program.
std::string DefaultDownloadProgramPath();

}  // namespace kestro::downloader
