// Writes the editor's template configurations:
//
//   kestro-make-templates <output folder>
//
// For every template folder of the device-model table's families it writes
// <output folder>/<template folder>/ home.kvf, device.kvf and macro.kvf (the pages that new panels of
// home groups, devices and macro groups start from; the editor takes the first panel of the first
// home group of each) and gallery.kvf (the gallery: every panel of its first home group). A folder is
// written in the file format of the first family that names it; the other families of the folder
// share that format. Grey families get the four grey levels, colour families palette colours.
//
// The build runs this program and installs its output to share/kestro/templates. The output depends
// only on this program: the header's date and time are fixed.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "kestro/app/current_model.h"
#include "kestro/app/editor_core.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/kvf_data.h"
#include "kestro/model/model_context.h"

namespace kestro {
namespace {

constexpr int kPanelWidth = 240;

// Label fonts: font numbers count the editor's font definitions from 1.
constexpr int kFontSmall = 1;
constexpr int kFontNormal = 2;
constexpr int kFontLarge = 3;

// The four colour entries of a frame or one look of a button: fill, light edge, dark edge, text.
struct Colours {
  uint32_t fill, light, dark, text;
};

// A button's looks: [active][selected]. Template buttons do nothing yet, so they show the inactive
// looks until the user gives them actions.
struct ButtonLook {
  Colours inactive, inactivePressed, active, activePressed;
};

// Pages themselves carry no colours in the file: they are white on every model.
struct Scheme {
  Colours title;    // title and bottom bars
  Colours box;      // frames that hold a group of buttons
  Colours label;    // frames that only show a text
  Colours divider;  // thin lines
  ButtonLook standard;
  ButtonLook strong;  // power and record
  ButtonLook red, green, yellow, blue;
};

// ---- Grey families: levels 0 black, 1 dark grey, 2 light grey, 3 white ----

Scheme GreyScheme() {
  Scheme s{};
  s.title = {0, 1, 0, 3};
  s.box = {2, 3, 1, 0};
  s.label = {3, 3, 3, 0};
  s.divider = {0, 0, 0, 0};
  s.standard = {{3, 1, 1, 0}, {1, 0, 0, 3}, {2, 3, 0, 0}, {0, 0, 2, 3}};
  s.strong = {{0, 1, 1, 3}, {3, 1, 1, 0}, {0, 2, 1, 3}, {3, 0, 2, 0}};
  s.red = s.green = s.yellow = s.blue = s.standard;
  return s;
}

// ---- Colour families: indices of the 6 x 6 x 6 colour cube, red varying fastest ----

uint32_t Cube(int r, int g, int b) { return static_cast<uint32_t>(r + 6 * g + 36 * b); }

int Lighter(int level) { return level + 2 > 5 ? 5 : level + 2; }
int Darker(int level) { return level - 2 < 0 ? 0 : level - 2; }

// Looks built around one colour: raised in that colour when active, a darker shade when inactive,
// sunk into the dark shade when pressed.
ButtonLook Accent(int r, int g, int b, uint32_t text, uint32_t pressedText) {
  const uint32_t base = Cube(r, g, b);
  const uint32_t light = Cube(Lighter(r), Lighter(g), Lighter(b));
  const uint32_t dark = Cube(Darker(r), Darker(g), Darker(b));
  const uint32_t muted = Cube((r + 1) / 2, (g + 1) / 2, (b + 1) / 2);
  ButtonLook look{};
  look.inactive = {muted, base, Cube(0, 0, 0), text};
  look.inactivePressed = {dark, Cube(0, 0, 0), base, pressedText};
  look.active = {base, light, dark, text};
  look.activePressed = {dark, dark, light, pressedText};
  return look;
}

Scheme ColourScheme() {
  const uint32_t white = Cube(5, 5, 5), black = Cube(0, 0, 0), yellow = Cube(5, 5, 0);
  Scheme s{};
  s.title = {Cube(0, 1, 3), Cube(1, 2, 4), Cube(0, 0, 2), white};
  s.box = {Cube(0, 0, 2), Cube(1, 1, 3), black, white};
  s.label = {white, white, white, Cube(0, 0, 2)};
  s.divider = {Cube(1, 2, 4), Cube(1, 2, 4), Cube(1, 2, 4), white};
  s.standard = Accent(0, 2, 4, white, yellow);
  s.strong = Accent(4, 0, 0, white, yellow);
  s.red = Accent(4, 0, 0, white, yellow);
  s.green = Accent(0, 3, 0, white, yellow);
  s.yellow = Accent(5, 5, 0, black, white);
  s.blue = Accent(0, 1, 5, white, yellow);
  return s;
}

// ---- Building elements ----

class Designer {
 public:
  Designer(const Scheme& scheme, int height) : s_(scheme), height_(height) {}

  const Scheme& scheme() const { return s_; }
  int height() const { return height_; }

  CDovPanel* Panel(const std::string& name) const {
    auto* panel = new CDovPanel(kPanelWidth, height_);
    panel->SetName(name);
    return panel;
  }

  CDovFrame* Frame(int width, int height, const Colours& colours, const std::string& label = "",
                   int font = kFontLarge) const {
    auto* frame = new CDovFrame(width, height);
    SetColours(frame, colours);
    if (!label.empty()) {
      frame->SetLabel(label);
      frame->SetFont(font);
    }
    return frame;
  }

  CDovButton* Button(int width, int height, const std::string& label, const ButtonLook& look,
                     int font = kFontNormal) const {
    auto* button = new CDovButton(width, height);
    const Colours* looks[2][2] = {{&look.inactive, &look.inactivePressed}, {&look.active, &look.activePressed}};
    for (int a = 0; a < 2; ++a) {
      for (int p = 0; p < 2; ++p) {
        const Colours& c = *looks[a][p];
        button->SetColour(a != 0, p != 0, kColourFill, c.fill);
        button->SetColour(a != 0, p != 0, kColourLight, c.light);
        button->SetColour(a != 0, p != 0, kColourDark, c.dark);
        button->SetColour(a != 0, p != 0, kColourText, c.text);
      }
    }
    button->SetLabel(label);
    button->SetFont(font);
    return button;
  }

  // The bar across the top of a page.
  CDovFrame* TitleBar(const std::string& label) const { return Frame(kPanelWidth, 22, s_.title, label); }

  // Buttons placed in a row inside a box frame, `gap` pixels apart, 3 pixels from its edges.
  CDovFrame* ButtonRow(const std::vector<std::string>& labels, int buttonWidth, int buttonHeight,
                       const std::vector<const ButtonLook*>& looks = {}) const {
    const int n = static_cast<int>(labels.size());
    const int gap = 2;
    CDovFrame* box = Frame(3 + n * buttonWidth + (n - 1) * gap + 3, buttonHeight + 6, s_.box);
    for (int i = 0; i < n; ++i) {
      const ButtonLook& look = i < static_cast<int>(looks.size()) && looks[i] ? *looks[i] : s_.standard;
      box->AddChild(Button(buttonWidth, buttonHeight, labels[i], look), 3 + i * (buttonWidth + gap), 3);
    }
    return box;
  }

  // Digits 1 to 9, then "-/--", "0" and "Enter", three to a row: 138 x 119.
  CDovFrame* NumberPad() const {
    static const char* const kKeys[12] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "-/--", "0", "Enter"};
    CDovFrame* box = Frame(138, 119, s_.box);
    for (int i = 0; i < 12; ++i) box->AddChild(Button(42, 26, kKeys[i], s_.standard), 3 + (i % 3) * 45, 3 + (i / 3) * 29);
    return box;
  }

  // Volume up and down, channel up and down: 84 x 119.
  CDovFrame* VolumeChannel() const {
    CDovFrame* box = Frame(84, 119, s_.box);
    box->AddChild(Button(38, 55, "Vol+", s_.standard), 3, 3);
    box->AddChild(Button(38, 55, "Vol-", s_.standard), 3, 61);
    box->AddChild(Button(38, 55, "Ch+", s_.standard), 43, 3);
    box->AddChild(Button(38, 55, "Ch-", s_.standard), 43, 61);
    return box;
  }

 private:
  static void SetColours(CDovFrame* frame, const Colours& c) {
    frame->SetColour(kColourFill, c.fill);
    frame->SetColour(kColourLight, c.light);
    frame->SetColour(kColourDark, c.dark);
    frame->SetColour(kColourText, c.text);
  }

  Scheme s_;
  int height_;
};

// ---- The pages ----

// New home panels: a title and six device buttons.
CDovPanel* HomePage(const Designer& d) {
  CDovPanel* panel = d.Panel("home");
  panel->AddChild(d.TitleBar("Home"), 0, 0);
  for (int i = 0; i < 6; ++i) {
    panel->AddChild(d.Button(110, 52, "Device " + std::to_string(i + 1), d.scheme().standard, kFontLarge),
                    6 + (i % 2) * 118, 30 + (i / 2) * 60);
  }
  return panel;
}

// New device panels: power, mute and input, the number pad, volume and channel, menu keys.
CDovPanel* DevicePage(const Designer& d) {
  const Scheme& s = d.scheme();
  CDovPanel* panel = d.Panel("device");
  panel->AddChild(d.TitleBar("Device"), 0, 0);
  panel->AddChild(d.Button(72, 26, "Power", s.strong), 6, 28);
  panel->AddChild(d.Button(72, 26, "Mute", s.standard), 84, 28);
  panel->AddChild(d.Button(72, 26, "Input", s.standard), 162, 28);
  panel->AddChild(d.NumberPad(), 6, 60);
  panel->AddChild(d.VolumeChannel(), 150, 60);
  panel->AddChild(d.Button(72, 26, "Menu", s.standard), 6, 186);
  panel->AddChild(d.Button(72, 26, "Exit", s.standard), 84, 186);
  panel->AddChild(d.Button(72, 26, "Info", s.standard), 162, 186);
  return panel;
}

// New macro panels (the remote also makes the pages of macro groups created on it from this one):
// a title and eight macro buttons.
CDovPanel* MacroPage(const Designer& d) {
  CDovPanel* panel = d.Panel("macro");
  panel->AddChild(d.TitleBar("Macro"), 0, 0);
  for (int i = 0; i < 8; ++i) {
    panel->AddChild(d.Button(110, 40, "Macro " + std::to_string(i + 1), d.scheme().standard),
                    6 + (i % 2) * 118, 30 + (i / 2) * 46);
  }
  return panel;
}

// The gallery's pages; the gallery lists them by name.
std::vector<CDovPanel*> GalleryPages(const Designer& d) {
  const Scheme& s = d.scheme();
  std::vector<CDovPanel*> pages;

  CDovPanel* buttons = d.Panel("Buttons");
  buttons->AddChild(d.Button(110, 40, "Button", s.standard, kFontLarge), 6, 6);
  buttons->AddChild(d.Button(110, 40, "Button", s.strong, kFontLarge), 124, 6);
  for (int i = 0; i < 3; ++i) buttons->AddChild(d.Button(72, 28, "Button", s.standard), 6 + i * 78, 54);
  for (int i = 0; i < 4; ++i) buttons->AddChild(d.Button(54, 24, "Button", s.standard, kFontSmall), 6 + i * 58, 90);
  static const char* const kSquare[5] = {"+", "-", "<", ">", "OK"};
  for (int i = 0; i < 5; ++i) buttons->AddChild(d.Button(40, 40, kSquare[i], s.standard, kFontLarge), 6 + i * 48, 122);
  buttons->AddChild(d.Button(228, 30, "Wide button", s.standard), 6, 170);
  pages.push_back(buttons);

  CDovPanel* colourKeys = d.Panel("Colour keys");
  colourKeys->AddChild(d.ButtonRow({"Red", "Green", "Yellow", "Blue"}, 54, 24, {&s.red, &s.green, &s.yellow, &s.blue}),
                       6, 10);
  pages.push_back(colourKeys);

  CDovPanel* cursor = d.Panel("Cursor");
  CDovFrame* pad = d.Frame(150, 120, s.box);
  pad->AddChild(d.Button(40, 34, "Up", s.standard), 55, 4);
  pad->AddChild(d.Button(48, 34, "Left", s.standard), 4, 43);
  pad->AddChild(d.Button(40, 34, "OK", s.strong), 55, 43);
  pad->AddChild(d.Button(48, 34, "Right", s.standard), 98, 43);
  pad->AddChild(d.Button(40, 34, "Down", s.standard), 55, 82);
  cursor->AddChild(pad, 45, 10);
  cursor->AddChild(d.ButtonRow({"Menu", "Exit", "Info", "Guide"}, 54, 24), 6, 140);
  pages.push_back(cursor);

  CDovPanel* frames = d.Panel("Frames");
  frames->AddChild(d.TitleBar("Title"), 0, 0);
  frames->AddChild(d.Frame(110, 70, s.box), 6, 30);
  frames->AddChild(d.Frame(110, 70, s.title), 124, 30);
  frames->AddChild(d.Frame(110, 24, s.label, "Label", kFontNormal), 6, 108);
  frames->AddChild(d.Frame(110, 24, s.box, "Label", kFontNormal), 124, 108);
  frames->AddChild(d.Frame(228, 2, s.divider), 6, 140);
  frames->AddChild(d.Frame(kPanelWidth, 22, s.title), 0, d.height() - 22);
  pages.push_back(frames);

  CDovPanel* numbers = d.Panel("Number pad");
  numbers->AddChild(d.NumberPad(), 51, 20);
  pages.push_back(numbers);

  CDovPanel* power = d.Panel("Power and input");
  power->AddChild(d.Button(72, 28, "Power", s.strong), 6, 10);
  power->AddChild(d.Button(72, 28, "On", s.standard), 84, 10);
  power->AddChild(d.Button(72, 28, "Off", s.standard), 162, 10);
  power->AddChild(d.Button(72, 28, "Input", s.standard), 6, 46);
  power->AddChild(d.Button(72, 28, "TV", s.standard), 84, 46);
  power->AddChild(d.Button(72, 28, "AV", s.standard), 162, 46);
  pages.push_back(power);

  CDovPanel* transport = d.Panel("Transport");
  CDovFrame* keys = d.Frame(228, 64, s.box);
  static const char* const kTransport[8] = {"Rew", "Play", "FF", "Rec", "Prev", "Stop", "Pause", "Next"};
  for (int i = 0; i < 8; ++i) {
    keys->AddChild(d.Button(54, 28, kTransport[i], i == 3 ? s.strong : s.standard), 3 + (i % 4) * 56, 3 + (i / 4) * 30);
  }
  transport->AddChild(keys, 6, 10);
  pages.push_back(transport);

  CDovPanel* volume = d.Panel("Volume and channel");
  volume->AddChild(d.VolumeChannel(), 20, 10);
  CDovFrame* mute = d.Frame(84, 60, s.box);
  mute->AddChild(d.Button(78, 26, "Mute", s.standard), 3, 3);
  mute->AddChild(d.Button(78, 26, "Last", s.standard), 3, 31);
  volume->AddChild(mute, 120, 10);
  pages.push_back(volume);

  return pages;
}

// ---- Writing ----

// The configuration being written: the writer asks its scope which groups it holds.
class TemplateScope : public IConfigurationScope {
 public:
  std::vector<CDovDevice*> HomeGroups() const override { return home; }
  std::vector<CDovDevice*> Devices() const override { return {}; }
  std::vector<CDovDevice*> MacroGroups() const override { return {}; }
  bool UsesAutoDeviceAliases() const override { return false; }
  void MarkModified() override {}
  std::vector<CDovDevice*> home;
};

class StderrNotifier : public IModelNotifier {
 public:
  void ShowMessage(unsigned stringId, const std::string& text, Icon) override {
    std::fprintf(stderr, "kestro-make-templates: message %u: %s\n", stringId, text.c_str());
    ++count;
  }
  int count = 0;
};

KVFDateTime FixedTime() {
  KVFDateTime t;
  t.year = 2024;
  t.month = 1;
  t.day = 1;
  return t;
}

// Writes one configuration whose single home group holds `pages`; false after a message.
bool WriteConfiguration(const std::string& path, const std::string& groupName, const std::vector<CDovPanel*>& pages,
                        const DeviceModelInfo& model) {
  auto* group = new CDovDevice(0);
  group->SetName(groupName);
  for (CDovPanel* page : pages) group->AddPanel(page, nullptr, false);

  TemplateScope scope;
  scope.home = {group};
  SetConfigurationScope(&scope);
  int result;
  {
    CKVFData data;
    data.SetFormatId(model.formatId);
    data.SetCapability(model.capabilities);
    data.SetClock(FixedTime);
    data.AddGroup(0, group);
    result = data.WriteFile(path);
  }
  SetConfigurationScope(nullptr);
  delete group;
  if (result != kKVFOk) {
    std::fprintf(stderr, "kestro-make-templates: cannot write %s (result %d)\n", path.c_str(), result);
    return false;
  }
  return true;
}

bool WriteFolder(const std::string& folder, int32_t modelId) {
  app::EditorCore core(app::CurrentModel::Services{});
  StderrNotifier notifier;
  SetModelHost(&core, &notifier);
  bool ok = core.model().SelectModel(modelId);
  if (!ok) std::fprintf(stderr, "kestro-make-templates: no model %d\n", static_cast<int>(modelId));
  const DeviceModelInfo& model = core.CurrentModel();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (ok && error) {
    std::fprintf(stderr, "kestro-make-templates: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
    ok = false;
  }
  if (ok) {
    const Designer d(model.isColour ? ColourScheme() : GreyScheme(), model.screenHeight);
    const std::string dir = folder + "/";
    ok = WriteConfiguration(dir + app::kTemplateFileNames[0], "Home", {HomePage(d)}, model) &&
         WriteConfiguration(dir + app::kTemplateFileNames[1], "Device", {DevicePage(d)}, model) &&
         WriteConfiguration(dir + app::kTemplateFileNames[2], "Macro", {MacroPage(d)}, model) &&
         WriteConfiguration(dir + app::kTemplateFileNames[3], "Gallery", GalleryPages(d), model);
  }
  SetModelHost(nullptr, nullptr);
  return ok && notifier.count == 0;
}

}  // namespace
}  // namespace kestro

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: kestro-make-templates <output folder>\n");
    return 2;
  }
  const std::string root = argv[1];
  const kestro::CDeviceModelTable table;
  std::set<std::string> written;
  for (int f = 0; f < table.GetFamilyCount(); ++f) {
    const kestro::DeviceFamilyInfo& family = table.GetFamilies()[f];
    if (!written.insert(family.templateFolder).second) continue;
    if (!kestro::WriteFolder(root + "/" + family.templateFolder, family.modelId)) return 1;
  }
  return 0;
}
