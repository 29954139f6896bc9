/*
 * Supplies the fixed window data and the stored settings that the grey emulator starts with.
 * GreyLayout builds one table on its first call and returns a reference to that same table
 * afterwards. ReadGreyShellSettings takes two values from the profile text and the outline flag
 * from the settings store. WriteGreyTransparent saves that flag under the same key and value name,
 * so both must keep 0 as "no outline".
 */
#include "kestro/emugrey/grey_shell.h"

#include "kestro/firmware/grey_settings.h"
#include "kestro/platform/settings_store.h"

namespace kestro::emugrey {

namespace {

constexpr const char* kGreyHelpText =
    "The KestroEmulator 'hard keys' can be used by clicking on them or by using one of the following keys "
    "from your keyboard's numeric pad:\n\n"
    "\t.\tvolume -\n"
    "\t1\tleft\n"
    "\t2\tright\n"
    "\t3\tvolume +\n"
    "\t6\tchannel -\n"
    "\t7\tbacklight\n"
    "\t9\tchannel +\n"
    "\t*\tmute";

}  // namespace

const emushell::ShellLayout& GreyLayout() {
  using emushell::HardKey;
  static const emushell::ShellLayout layout{
      kGreyWindowClass, 378, 566, 70, 94,
      {
          HardKey{0, "left", 1000, 122, 442, 188, 496, 0x61, 0x23, "1"},
          HardKey{1, "right", 1001, 190, 442, 257, 496, 0x62, 0x28, "2"},
          HardKey{2, "vol-", 1002, 331, 264, 361, 294, 0x6E, 0x2E, "."},
          HardKey{3, "vol+", 1003, 334, 226, 364, 256, 0x63, 0x22, "3"},
          HardKey{4, "chan-", 1004, 335, 172, 365, 202, 0x66, 0x27, "6"},
          HardKey{5, "chan+", 1005, 335, 135, 365, 165, 0x69, 0x21, "9"},
          HardKey{6, "mute", 1006, 335, 81, 365, 111, 0x6A, 0x6A, "*"},
          HardKey{7, "light", 1007, 0, 151, 19, 185, 0x67, 0x24, "7"},
      },
      kGreyCmdWindowMode, "grey_",
      // left, right, vol-, vol+, chan-, chan+, mute, light
      {{3, 73}, {55, 73}, {109, 73}, {109, 55}, {109, 35}, {109, 19}, {109, 3}, {3, 3}},
      kGreyVersionText, std::string(kGreyShellBuildDate) + "/" + kGreyShellBuildTime, kGreyHelpText, true};
  return layout;
}

GreyShellSettings ReadGreyShellSettings(const std::string& profileText, platform::ISettingsStore& store) {
  GreyShellSettings s;
  s.developer = firmware::GreyDeveloper(profileText);
  s.dpi = firmware::GreyDpi(profileText);
  if (store.KeyExists(kGreyShapeKey)) {
    const auto v = store.Get(kGreyShapeKey, "Transparent");
    // Only a Dword of 0 turns the outline off: a missing key, a missing value, another type or a
    // number such as 2 leaves the struct's default.
    if (v && v->type == platform::SettingType::Dword && v->number == 0) s.outline = false;
  }
  return s;
}

bool WriteGreyTransparent(platform::ISettingsStore& store, bool outline) {
  // The key is created only when absent; if that fails, nothing is written and the caller gets
  // false.
  if (!store.KeyExists(kGreyShapeKey) && !store.CreateKey(kGreyShapeKey)) return false;
  return store.SetDword(kGreyShapeKey, "Transparent", outline ? 1 : 0);
}

}  // namespace kestro::emugrey
