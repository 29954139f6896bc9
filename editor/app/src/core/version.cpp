/*
 * Packs the version numbers passed in by the build into a fixed version block, then unpacks them
 * as separate numbers that Text joins with dots. CFileVersionReader keeps the block between calls,
 * so Read must succeed before Version means anything; ReadProgramVersion does both in one call.
 */
#include "kestro/app/version.h"

#include <cstring>

#ifndef KESTROEDIT_VERSION_MAJOR
#error "the build passes KESTROEDIT_VERSION_MAJOR, _MINOR and _BUILD"
#endif

namespace kestro::app {

const char* const kEditorModuleName = "KestroEdit";

namespace {

FixedFileInfo EditorVersionBlock() {
  FixedFileInfo info;
  info.signature = kVersionSignature;
  info.structVersion = 0x00010000;
  // Major takes the high 16 bits and minor the low 16, so 3 and 2 give 0x00030002. A minor above
  // 65535 would spill into major.
  info.fileVersionMS = (uint32_t{KESTROEDIT_VERSION_MAJOR} << 16) | uint32_t{KESTROEDIT_VERSION_MINOR};
  info.fileVersionLS = uint32_t{KESTROEDIT_VERSION_BUILD} << 16;
  info.productVersionMS = info.fileVersionMS;
  info.productVersionLS = info.fileVersionLS;
  info.type = 1;  // an application
  return info;
}

}  // namespace

std::string ProgramVersion::Text() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build);
}

// A null name means the editor itself. Another name fails and leaves a default block, so no
// earlier result survives.
bool CFileVersionReader::Read(const char* moduleName) {
  info_ = FixedFileInfo{};
  if (moduleName != nullptr && std::strcmp(moduleName, kEditorModuleName) != 0) return false;
  info_ = EditorVersionBlock();
  return info_.signature == kVersionSignature;
}

ProgramVersion CFileVersionReader::Version() const {
  ProgramVersion v;
  v.major = static_cast<int>(info_.fileVersionMS >> 16);
  v.minor = static_cast<int>(info_.fileVersionMS & 0xFFFF);
  v.build = static_cast<int>(info_.fileVersionLS >> 16);
  return v;
}

ProgramVersion ReadProgramVersion() {
  CFileVersionReader reader;
  if (!reader.Read(nullptr)) return ProgramVersion{1, 0, 0};
  return reader.Version();
}

std::string BuildDateTime() { return std::string(__DATE__) + "/" + __TIME__; }

}  // namespace kestro::app
