#include "kestro/template/library_host.h"

#include <array>
#include <cstdio>
#include <vector>

#include "kestro/common/device_image.h"
#include "kestro/model/device_model_table.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/model_context.h"
#include "kestro/resources/string_table.h"
#include "kestro/template/library_doc.h"

namespace kestro {
namespace {

// The one device the library serves.
constexpr DeviceModelInfo kLibraryModel = {
    0, "RC device", false, 8, kIdKeyNameFirst, 0x20001, 1, 219, false, true, false, nullptr, nullptr, nullptr,
    false, !kLibraryEarlierBuild, true, "", false, ""};

// Host text buffers hold this much (longer texts are cut).
constexpr int kTextBuffer = 4096;

HostStringTable g_provider = nullptr;
HostMessageBox g_messageBox = nullptr;

// Names of hard keys 0 to 7, loaded from the string table at first use.
bool g_keyNamesLoaded = false;
std::array<std::string, 8> g_keyNames;

class LibraryContext : public IModelContext {
 public:
  const CDeviceModelTable& ModelTable() const override { return table_; }
  int CurrentModelRow() const override { return 0; }
  int ReadingModelRow() const override { return -1; }
  const DeviceModelInfo& CurrentModel() const override { return kLibraryModel; }

  // Grey levels by luminance (colours are 0x00BBGGRR here).
  int ColorToIndex(uint32_t rgb) const override {
    return GetGreyLevel(MakeRgb(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
  }
  int PaletteIndexToGrey(int index) const override { return index >= 0 && index < 4 ? index : 0; }
  int GreyLevelColour(int level) const override { return GreyLevelCubeIndex(level); }

  // The writer asks this before it sets the factory-default flag.
  bool IsDeveloper() const override { return Settings().factoryDefaultPermission; }
  uint32_t MemoryLimit() const override { return Settings().memoryLimit ? Settings().memoryLimit : 1; }
  int FontCount() const override { return Settings().knownFonts; }

  std::string HardKeyName(int key) const override {
    if (key < 2 || key > 7) return std::string();
    if (!g_keyNamesLoaded) {
      for (unsigned i = 0; i < g_keyNames.size(); ++i) g_keyNames[i] = LibraryText(kIdKeyNameFirst + i);
      g_keyNamesLoaded = true;
    }
    return g_keyNames[static_cast<size_t>(key)];
  }

  // A template shows its name in brackets and ignores the timer flag; a timer group shows it in
  // angle brackets and ignores the read-only flag.
  bool DecorateGroupName(const CDovDevice& group, std::string* decorated) const override {
    const std::string& name = group.GetName();
    const std::string separator = group.HasSeparator() ? "-" : "";
    const std::string readOnly = group.IsReadOnly() ? "*" : "";
    if (group.IsTemplate()) {
      *decorated = readOnly + separator + "(" + name + ")";
    } else if (group.IsTimerGroup()) {
      *decorated = separator + "<" + name + ">";
    } else {
      *decorated = readOnly + separator + name;
    }
    return true;
  }

  bool IRNamesFollowFormat() const override { return true; }
  // A copy keeps the jump target as its own; the current build moves the targets of jump actions
  // to the copied panels, the earlier one (which has no jump actions) the list's own target.
  bool CopiesCarryJumpTargetAsAction() const override { return false; }
  int RemappedJumps() const override { return kLibraryEarlierBuild ? 2 : 1; }

 private:
  CDeviceModelTable table_;
};

class LibraryNotifier : public IModelNotifier {
 public:
  // The model's own messages (the fonts warning) come with the editor's text; the library shows
  // the host's text of the id instead.
  void ShowMessage(unsigned stringId, const std::string& text, Icon) override {
    const std::string own = LibraryText(stringId);
    ShowLibraryMessage(own.empty() && !g_provider ? text : own);
  }
};

LibraryContext g_context;
LibraryNotifier g_notifier;

bool IsLibraryId(unsigned id) {
  return (id >= kIdKeyNameFirst && id <= kIdNotAConfiguration) || id == kIdTooLarge || id == kIdSaveFailed ||
         id == kIdFontsMissing;
}

}  // namespace

LibrarySettings& Settings() {
  static LibrarySettings settings;
  return settings;
}

void SetHostStringTable(HostStringTable provider) {
  g_provider = provider;
  g_keyNamesLoaded = false;
}

void SetHostMessageBox(HostMessageBox show) { g_messageBox = show; }

std::string LibraryText(unsigned id) {
  if (g_provider) {
    std::vector<char> buffer(kTextBuffer, '\0');
    const int n = g_provider(id, buffer.data(), kTextBuffer);
    if (n <= 0) return std::string();
    buffer[kTextBuffer - 1] = '\0';
    return std::string(buffer.data());
  }
  if (!IsLibraryId(id)) return std::string();
  return StringText(id);
}

void ShowLibraryMessage(const std::string& text) {
  if (g_messageBox) {
    g_messageBox(text.c_str());
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}

std::string TooLargeText(uint32_t size) {
  const uint32_t limit = g_context.MemoryLimit();
  const int64_t excess = static_cast<int64_t>(size) - static_cast<int64_t>(limit);
  const int64_t percent = excess * 100 / static_cast<int64_t>(limit);
  // The text is the host's: its placeholders are filled as plain text, never as a format.
  const std::string values[4] = {"RC device", std::to_string(excess), std::to_string(percent), "RC device"};
  const std::string format = LibraryText(kIdTooLarge);
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == '%')) {
      if (format[i + 1] == '%') {
        out += '%';
      } else if (next < 4) {
        out += values[next++];
      }
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

void InstallLibraryModelHost() { SetModelHost(&g_context, &g_notifier); }

LibraryHost::LibraryHost(CKVFLibraryDoc* document) : previousScope_(ConfigurationScope()) {
  InstallLibraryModelHost();
  SetConfigurationScope(document);
}

LibraryHost::~LibraryHost() { SetConfigurationScope(previousScope_); }

}  // namespace kestro
