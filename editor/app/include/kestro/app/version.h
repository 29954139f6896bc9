#pragma once
// The program's version and the version reader. The version block is built into the program from
// the build's version number (major.minor.build), in the layout of a fixed file-information record:
// the file version as two 32-bit words, major and minor in the high and low half of the first, the
// build in the high half of the second.

#include <cstdint>
#include <string>

namespace kestro::app {

constexpr uint32_t kVersionSignature = 0xFEEF04BD;

struct FixedFileInfo {
  uint32_t signature = 0;
  uint32_t structVersion = 0;
  uint32_t fileVersionMS = 0;
  uint32_t fileVersionLS = 0;
  uint32_t productVersionMS = 0;
  uint32_t productVersionLS = 0;
  uint32_t flagsMask = 0;
  uint32_t flags = 0;
  uint32_t os = 0;
  uint32_t type = 0;
  uint32_t subtype = 0;
  uint32_t dateMS = 0;
  uint32_t dateLS = 0;
};

struct ProgramVersion {
  int major = 0;
  int minor = 0;
  int build = 0;
  // "%d.%d.%d"
  std::string Text() const;
};

// The name under which the editor's own version block is found.
extern const char* const kEditorModuleName;

class CFileVersionReader {
 public:
  CFileVersionReader() = default;

  // Reads the version block of the module of that name (nullptr: the program itself). True when a
  // block was found and carries the signature 0xFEEF04BD.
  bool Read(const char* moduleName);

  const FixedFileInfo& info() const { return info_; }
  // major.minor.build of the file version; 0.0.0 when nothing was read.
  ProgramVersion Version() const;

 private:
  FixedFileInfo info_;
};

// The program's version as start-up reads it: 1.0.0 when the version block cannot be read.
ProgramVersion ReadProgramVersion();

// The build's date and time, as "Mmm dd yyyy/hh:mm:ss".
std::string BuildDateTime();

}  // namespace kestro::app
