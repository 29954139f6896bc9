#pragma once
// The host of the library form of the model: the fixed device the library serves (grey, a 240 x 219
// screen, eight hard keys, format 0x20001), the library's settings, and the host program's string
// table and message box. Everything here is library-wide state: one caller at a time.
//
// The library's context and notifier are the configuration model's (SetModelHost) from the moment
// the shared library loads (InstallLibraryModelHost), so that the exported template classes work
// whatever the caller calls first, and again on every entry through an exported function
// (LibraryHost); the document being worked on is the model's configuration scope for the duration
// of the call.

#include <cstdint>
#include <string>

#include "kestro/model/kvf_format.h"

namespace kestro {

class CKVFLibraryDoc;
class IConfigurationScope;

// Which build of the library this is. The earlier build knows no jump actions (kind 9) and only
// the three special jump targets 0xFFFFFFFF, 0xEEEEEEEE and 0xDDDDDDDD, and keeps every home group
// of a file it loads.
#if defined(KESTRO_LIBRARY_EARLIER)
constexpr bool kLibraryEarlierBuild = true;
#else
constexpr bool kLibraryEarlierBuild = false;
#endif

// The library's settings. Nothing outside the library sets them; tests do.
struct LibrarySettings {
  // Largest configuration written, checksum included (never 0: the size message divides by it).
  uint32_t memoryLimit = 1404u * 1024u;
  // Font numbers above this count read as this count and bring the fonts warning.
  int knownFonts = 255;
  // Whether a configuration's factory-default flag is written (off: never).
  bool factoryDefaultPermission = false;
  // The date and time written into headers; the local time when empty.
  KVFClock clock;
};
LibrarySettings& Settings();

// String ids of the host's string table that the library uses.
enum LibraryStringId : unsigned {
  kIdKeyNameFirst = 57362,  // 57362 .. 57369: names of hard keys 0 .. 7
  kIdNotAConfiguration = 57370,
  kIdTooLarge = 57385,
  kIdSaveFailed = 57392,
  kIdFontsMissing = 57398,
};

using HostStringTable = int (*)(unsigned id, char* buffer, int size);
using HostMessageBox = void (*)(const char* text);
void SetHostStringTable(HostStringTable provider);
void SetHostMessageBox(HostMessageBox show);

// The text of a string id: from the host's table when one is installed (empty when it lacks the
// id), else the library's own text of that id (empty for an id the library does not use).
std::string LibraryText(unsigned id);
// Shows a warning through the host's message box, or on standard error.
void ShowLibraryMessage(const std::string& text);
// The size message (57385) for a configuration of `size` bytes: the excess over the memory limit
// and its percentage of the limit fill the text's placeholders, and the device is "RC device".
std::string TooLargeText(uint32_t size);

// Makes the library's context and notifier the configuration model's.
void InstallLibraryModelHost();

// Installs the library's model host for the life of the object, with the document (may be null)
// as the configuration scope, and restores what was installed before.
class LibraryHost {
 public:
  explicit LibraryHost(CKVFLibraryDoc* document);
  ~LibraryHost();
  LibraryHost(const LibraryHost&) = delete;
  LibraryHost& operator=(const LibraryHost&) = delete;

 private:
  IConfigurationScope* previousScope_;
};

}  // namespace kestro
