// The template configurations the build writes for each family's template folder: read back through
// the editor's template reader and the KVF reader with each family's model, taken up by the current
// model when a family is chosen, and carried into a new configuration.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fakes/fake_model_context.h"
#include "kestro/app/current_model.h"
#include "kestro/app/editor_core.h"
#include "kestro/app/gallery.h"
#include "kestro/app/palette.h"
#include "kestro/app/template_reader.h"
#include "kestro/common/bytes.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/kvf_data.h"
#include "kestro/platform/settings_store.h"
#include "support/test_support.h"

namespace kestro::app {
namespace {

const std::string kTemplateDir = KESTRO_TEMPLATE_DIR;

std::string ReadText(const std::string& path) {
  const std::vector<uint8_t> bytes = test::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

uint32_t BE32(const std::vector<uint8_t>& b, size_t at) {
  return at + 4 <= b.size() ? ReadBE32(b.data() + at) : 0;
}

// The model-switching host: records what the current model asks of the application.
class RecordingHost : public IModelHost {
 public:
  bool IsConfigurationOpen() const override { return false; }
  bool IsConfigurationModified() const override { return false; }
  bool SaveModifiedConfiguration() override { return true; }
  void CloseConfiguration() override {}
  void NewConfiguration() override {}
  void SetConfigurationFormat(uint32_t, uint32_t) override {}
  void EmptyBitmapPool() override {}
  bool IsGalleryVisible() const override { return false; }
  void ShowGallery(bool) override {}
  bool LoadGallery(const std::string& path) override {
    galleryPaths.push_back(path);
    return std::filesystem::exists(path);
  }
  std::optional<int> RunNewConfigDialog(const NewConfigRequest&) override {
    ++dialogs;
    return std::nullopt;
  }
  bool AskYesNo(unsigned id, const std::string&) override {
    messages.push_back(id);
    return false;
  }
  void ShowMessage(unsigned id, const std::string&, Icon) override { messages.push_back(id); }
  void RefreshTitle() override {}
  void WriteKvfSizeProfile(uint32_t) override {}

  std::vector<std::string> galleryPaths;
  std::vector<unsigned> messages;
  int dialogs = 0;
};

// The editor's application state with the real template reader over the built template folders and
// the font definitions the install step gives the editor; installed as the model's host.
class Editor {
 public:
  explicit Editor(const std::string& templateRoot = kTemplateDir) {
    std::map<std::string, platform::SettingValues> keys;
    std::string error;
    EXPECT_TRUE(platform::ParseSettingsDefaults(ReadText(KESTRO_EDITOR_DEFAULTS), &keys, &error)) << error;
    EXPECT_EQ(keys.size(), 1u);
    if (!keys.empty()) {
      key_ = keys.begin()->first;
      store_.Install(key_, keys.begin()->second);
    }
    CurrentModel::Services services;
    services.store = &store_;
    services.settingsKey = key_;
    services.host = &host;
    services.templates = &reader_;
    services.templateRoot = templateRoot;
    core = std::make_unique<EditorCore>(services);
    EXPECT_TRUE(core->settings().ReadFonts(store_, key_));
    SetModelHost(core.get(), &notifier);
    // Start-up: the "unknown" row, then questions may be asked.
    core->model().SelectModel(0);
    core->model().setOfferConversion(true);
  }
  ~Editor() {
    SetConfigurationScope(nullptr);
    core->model().ReleaseTemplates();
    SetModelHost(nullptr, nullptr);
  }
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  CurrentModel& model() { return core->model(); }

 private:
  platform::MemorySettingsStore store_;
  std::string key_;
  KVFTemplateReader reader_;

 public:
  RecordingHost host;
  test::RecordingNotifier notifier;
  std::unique_ptr<EditorCore> core;
};

// ---- Walking a panel ----

struct Placed {
  const CDovItem* item;
  const CDovFrame* parent;
  int x, y;  // in panel co-ordinates
};

void Collect(const CDovFrame* frame, int x0, int y0, std::vector<Placed>* out) {
  for (int z = 0; z < frame->GetChildCount(); ++z) {
    const int slot = frame->GetChildSlot(z);
    const CDovItem* child = frame->GetChild(slot);
    const int x = x0 + frame->GetChildX(slot), y = y0 + frame->GetChildY(slot);
    out->push_back({child, frame, x, y});
    if (child->GetKind() == kItemFrame) Collect(static_cast<const CDovFrame*>(child), x, y, out);
  }
}

std::vector<Placed> Elements(const CDovPanel* panel) {
  std::vector<Placed> out;
  Collect(panel, 0, 0, &out);
  return out;
}

std::multiset<std::string> ButtonLabels(const CDovPanel* panel) {
  std::multiset<std::string> labels;
  for (const Placed& p : Elements(panel))
    if (p.item->GetKind() == kItemButton) labels.insert(static_cast<const CDovButton*>(p.item)->GetLabel());
  return labels;
}

const CDovButton* FindButton(const CDovPanel* panel, const std::string& label) {
  for (const Placed& p : Elements(panel)) {
    if (p.item->GetKind() != kItemButton) continue;
    const auto* b = static_cast<const CDovButton*>(p.item);
    if (b->GetLabel() == label) return b;
  }
  return nullptr;
}

std::multiset<std::string> Labels(std::initializer_list<std::string> fixed, const std::string& prefix = "",
                                  int numbered = 0) {
  std::multiset<std::string> out(fixed);
  for (int i = 1; i <= numbered; ++i) out.insert(prefix + std::to_string(i));
  return out;
}

// What every template and gallery page must satisfy on the model it is read for: the page is
// 240 x screen height, every element lies inside its frame, no two elements of a frame overlap,
// every text has a font the editor has and can be read against its own fill, and every button
// stands out from the frame it sits on.
void ExpectSoundPage(const CDovPanel* panel, int screenHeight, int fontCount) {
  SCOPED_TRACE("page " + panel->GetName());
  EXPECT_EQ(panel->GetWidth(), 240);
  EXPECT_EQ(panel->GetHeight(), screenHeight);
  const std::vector<Placed> elements = Elements(panel);
  EXPECT_FALSE(elements.empty());
  std::map<const CDovFrame*, std::vector<const Placed*>> byParent;
  for (const Placed& p : elements) byParent[p.parent].push_back(&p);

  for (const Placed& p : elements) {
    const CDovFrame* parent = p.parent;
    int px = 0, py = 0;
    for (const Placed& q : elements) {
      if (q.item == parent) {
        px = q.x;
        py = q.y;
      }
    }
    EXPECT_GE(p.x, px);
    EXPECT_GE(p.y, py);
    EXPECT_LE(p.x + p.item->GetWidth(), px + parent->GetWidth());
    EXPECT_LE(p.y + p.item->GetHeight(), py + parent->GetHeight());

    if (p.item->GetKind() == kItemButton) {
      const auto* b = static_cast<const CDovButton*>(p.item);
      SCOPED_TRACE("button " + b->GetLabel());
      EXPECT_FALSE(b->GetLabel().empty());
      EXPECT_GE(b->GetFont(), 1);
      EXPECT_LE(b->GetFont(), fontCount);
      for (int state = 0; state < 4; ++state) {
        const bool active = state >= 2, selected = (state & 1) != 0;
        EXPECT_NE(b->GetColour(active, selected, kColourText), b->GetColour(active, selected, kColourFill));
      }
      const uint32_t ground = parent->GetColour(kColourFill);
      EXPECT_TRUE(b->GetColour(false, false, kColourFill) != ground ||
                  b->GetColour(false, false, kColourLight) != ground ||
                  b->GetColour(false, false, kColourDark) != ground);
    } else {
      const auto* f = static_cast<const CDovFrame*>(p.item);
      if (!f->GetLabel().empty()) {
        EXPECT_GE(f->GetFont(), 1);
        EXPECT_LE(f->GetFont(), fontCount);
        EXPECT_NE(f->GetColour(kColourText), f->GetColour(kColourFill));
      }
    }
  }
  for (const auto& [parent, children] : byParent) {
    for (size_t i = 0; i < children.size(); ++i) {
      for (size_t j = i + 1; j < children.size(); ++j) {
        const Placed& a = *children[i];
        const Placed& b = *children[j];
        const bool apart = a.x + a.item->GetWidth() <= b.x || b.x + b.item->GetWidth() <= a.x ||
                           a.y + a.item->GetHeight() <= b.y || b.y + b.item->GetHeight() <= a.y;
        EXPECT_TRUE(apart) << "elements at " << a.x << "," << a.y << " and " << b.x << "," << b.y << " overlap";
      }
    }
  }
}

// ---- Reading a whole file (the gallery's way) ----

struct ReadFile {
  int result = -1;
  std::vector<CDovDevice*> sections[3];
  ~ReadFile() {
    for (auto& s : sections)
      for (CDovDevice* g : s) delete g;
  }
};

// Reads a file as the gallery and the template loader do: no question may be asked meanwhile.
void Read(Editor& editor, const std::string& path, ReadFile* out) {
  editor.model().setOfferConversion(false);
  CKVFData data;
  out->result = data.ReadFile(path);
  for (int s = 0; s < 3; ++s) {
    data.ResetSection(s);
    while (CDovDevice* g = data.GetNextGroup(s)) out->sections[s].push_back(g);
  }
  editor.model().setOfferConversion(true);
}

// ---- Families ----

const CDeviceModelTable& Table() {
  static const CDeviceModelTable table;
  return table;
}

class FamilyTemplates : public ::testing::TestWithParam<int> {
 protected:
  const DeviceFamilyInfo& Family() const { return Table().GetFamilies()[GetParam()]; }
  const DeviceModelInfo& Model() const {
    return Table().GetModels()[Table().FindModelRowById(Family().modelId)];
  }
  std::string Folder() const { return kTemplateDir + "/" + Family().templateFolder; }
};

// Each family's folder holds the four files in the family's own file format, so that reading them
// for any family of the folder needs no conversion.
TEST_P(FamilyTemplates, FolderHoldsTheFourFilesInTheFamilyFormat) {
  for (const char* name : kTemplateFileNames) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = test::ReadFileBytes(Folder() + "/" + name);
    ASSERT_GE(bytes.size(), 64u);
    EXPECT_EQ(std::string(bytes.begin() + 32, bytes.begin() + 36), std::string("KVF\0", 4));
    EXPECT_EQ(BE32(bytes, 36), Model().formatId);
    EXPECT_EQ(BE32(bytes, 44), 64u) << "the capability word of the family asks for the long header";
    EXPECT_EQ(BE32(bytes, 52), 0u) << "no devices";
    EXPECT_EQ(BE32(bytes, 56), 0u) << "no macro groups";
    EXPECT_EQ(BE32(bytes, 64 + 4), 0u) << "a template carries no macro template of its own";
  }
}

// Choosing the family loads its three templates through the real reader and asks for its gallery;
// the "Cannot load macro.kvf" warning and the missing-font warning do not appear.
TEST_P(FamilyTemplates, ChoosingTheFamilyLoadsItsTemplates) {
  Editor editor;
  ASSERT_TRUE(editor.model().SelectModel(Family().modelId));
  EXPECT_EQ(editor.model().GetModelId(), Family().modelId);

  EXPECT_TRUE(editor.host.messages.empty()) << "first message " << editor.host.messages.front();
  EXPECT_TRUE(editor.notifier.messages.empty()) << editor.notifier.messages.front().text;
  EXPECT_EQ(editor.host.dialogs, 0);
  ASSERT_EQ(editor.host.galleryPaths.size(), 1u);
  EXPECT_EQ(editor.host.galleryPaths[0], Folder() + "/gallery.kvf");
  EXPECT_TRUE(editor.model().galleryLoaded());
  EXPECT_TRUE(editor.model().offerConversion());

  const int fonts = static_cast<int>(editor.core->settings().fonts.size());
  const char* const names[3] = {"home", "device", "macro"};
  for (int slot = 0; slot < 3; ++slot) {
    const ITemplatePanel* t = editor.model().templatePanel(slot);
    ASSERT_NE(t, nullptr) << names[slot];
    ASSERT_NE(t->panel(), nullptr);
    EXPECT_EQ(t->panel()->GetName(), names[slot]);
    EXPECT_EQ(t->panel()->GetGroup(), nullptr) << "the file's groups are let go";
    EXPECT_EQ(t->panel()->GetRefCount(), 1);
    ExpectSoundPage(t->panel(), Model().screenHeight, fonts);
  }
  EXPECT_EQ(ButtonLabels(editor.model().templatePanel(0)->panel()), Labels({}, "Device ", 6));
  EXPECT_EQ(ButtonLabels(editor.model().templatePanel(1)->panel()),
            Labels({"Power", "Mute", "Input", "-/--", "0", "Enter", "Vol+", "Vol-", "Ch+", "Ch-", "Menu", "Exit",
                    "Info"},
                   "", 9));
  EXPECT_EQ(ButtonLabels(editor.model().templatePanel(2)->panel()), Labels({}, "Macro ", 8));

  // The macro template is the one the editor writes into every configuration.
  EXPECT_EQ(editor.core->MacroTemplatePanel(), editor.model().templatePanel(2)->panel());
}

// Each template file read whole with the family's model: one home group with one page.
TEST_P(FamilyTemplates, TemplateFilesHoldOneHomeGroupWithOnePage) {
  Editor editor;
  ASSERT_TRUE(editor.model().SelectModel(Family().modelId));
  const char* const groups[3] = {"Home", "Device", "Macro"};
  for (int slot = 0; slot < 3; ++slot) {
    SCOPED_TRACE(kTemplateFileNames[slot]);
    ReadFile file;
    Read(editor, Folder() + "/" + kTemplateFileNames[slot], &file);
    ASSERT_EQ(file.result, kKVFOk);
    ASSERT_EQ(file.sections[0].size(), 1u);
    EXPECT_TRUE(file.sections[1].empty());
    EXPECT_TRUE(file.sections[2].empty());
    EXPECT_EQ(file.sections[0][0]->GetName(), groups[slot]);
    EXPECT_EQ(file.sections[0][0]->Panels().size(), 1u);
  }
  EXPECT_TRUE(editor.notifier.messages.empty());
  EXPECT_EQ(editor.host.dialogs, 0);
}

// The gallery: every page of its first home group, each a sound page of draggable elements.
TEST_P(FamilyTemplates, GalleryPagesReadWithTheFamilyModel) {
  Editor editor;
  ASSERT_TRUE(editor.model().SelectModel(Family().modelId));
  ReadFile file;
  Read(editor, Folder() + "/gallery.kvf", &file);
  ASSERT_EQ(file.result, kKVFOk);
  ASSERT_EQ(file.sections[0].size(), 1u);
  std::vector<std::string> names;
  for (const CDovPanel* page : file.sections[0][0]->Panels()) {
    names.push_back(page->GetName());
    EXPECT_FALSE(page->IsHidden());
    ExpectSoundPage(page, Model().screenHeight, static_cast<int>(editor.core->settings().fonts.size()));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Buttons", "Colour keys", "Cursor", "Frames", "Number pad",
                                             "Power and input", "Transport", "Volume and channel"}));
  const std::vector<CDovPanel*>& pages = file.sections[0][0]->Panels();
  auto page = [&](const std::string& name) {
    return *std::find_if(pages.begin(), pages.end(), [&](const CDovPanel* p) { return p->GetName() == name; });
  };
  EXPECT_EQ(ButtonLabels(page("Number pad")), Labels({"-/--", "0", "Enter"}, "", 9));
  EXPECT_EQ(ButtonLabels(page("Transport")), Labels({"Rew", "Play", "FF", "Rec", "Prev", "Stop", "Pause", "Next"}));
  EXPECT_EQ(ButtonLabels(page("Colour keys")), Labels({"Red", "Green", "Yellow", "Blue"}));
  // A plain click in the gallery drags a whole top-level group: the keys of a pad come together.
  EXPECT_EQ(page("Number pad")->GetChildCount(), 1);
  EXPECT_EQ(page("Transport")->GetChildCount(), 1);
  EXPECT_TRUE(editor.notifier.messages.empty());
  EXPECT_EQ(editor.host.dialogs, 0);

  // Colour families show the colour keys in their colours; grey ones in greys.
  const EditorPalette palette;
  struct Key {
    const char* label;
    int channel;  // 0 red, 1 green, 2 blue, 3 red and green
  };
  for (const Key& key : {Key{"Red", 0}, Key{"Green", 1}, Key{"Yellow", 3}, Key{"Blue", 2}}) {
    SCOPED_TRACE(key.label);
    const CDovButton* b = FindButton(page("Colour keys"), key.label);
    ASSERT_NE(b, nullptr);
    const uint32_t fill = b->GetColour(true, false, kColourFill);
    if (!Model().isColour) {
      EXPECT_LT(fill, 4u);
      continue;
    }
    const uint32_t rgb = palette.GetPaletteColor(static_cast<int>(fill), true);
    const int r = RedOf(rgb), g = GreenOf(rgb), bl = BlueOf(rgb);
    switch (key.channel) {
      case 0: EXPECT_TRUE(r > g && r > bl); break;
      case 1: EXPECT_TRUE(g > r && g > bl); break;
      case 2: EXPECT_TRUE(bl > r && bl > g); break;
      default: EXPECT_TRUE(r > bl && g > bl); break;
    }
  }
}

// The gallery window's reader takes every page of the installed gallery, listed by name.
TEST_P(FamilyTemplates, InstalledGalleryLoadsIntoTheGallery) {
  Editor editor;
  ASSERT_TRUE(editor.model().SelectModel(Family().modelId));
  app::GalleryPanels gallery;
  ASSERT_TRUE(gallery.Load(Folder() + "/gallery.kvf", &editor.model()));
  EXPECT_TRUE(editor.model().offerConversion());
  ASSERT_EQ(gallery.Count(), 8);
  EXPECT_EQ(gallery.At(0)->GetName(), "Buttons");
  EXPECT_EQ(gallery.At(7)->GetName(), "Volume and channel");
  EXPECT_EQ(gallery.At(0)->GetRefCount(), 1);
  EXPECT_TRUE(editor.notifier.messages.empty());
  EXPECT_EQ(editor.host.dialogs, 0);
}

// A new configuration of the family: its first panel, added without Shift, is a copy of the home
// template, and the file written carries the macro template for the remote.
TEST_P(FamilyTemplates, NewConfigurationTakesTheTemplates) {
  Editor editor;
  ASSERT_TRUE(editor.model().SelectModel(Family().modelId));
  const CDovPanel* homeTemplate = editor.model().templatePanel(0)->panel();
  const CDovPanel* macroTemplate = editor.model().templatePanel(2)->panel();

  auto* home = new CDovDevice(0);
  home->SetName("HOME");
  auto* panel = static_cast<CDovPanel*>(homeTemplate->Clone());
  panel->SetName("panel");
  home->AddPanel(panel, nullptr, false);
  test::FakeScope scope;
  scope.home = {home};
  SetConfigurationScope(&scope);

  std::vector<uint8_t> bytes;
  {
    CKVFData data;
    data.SetFormatId(editor.model().GetFormatId());
    data.SetCapability(editor.model().GetCapabilityWord());
    data.AddGroup(0, home);
    CMemoryStream stream;
    ASSERT_EQ(data.Write(stream), kKVFOk);
    bytes = stream.TakeBytes();
  }
  SetConfigurationScope(nullptr);
  delete home;

  // System record: flags, then the macro template's panel record: next, name, child count.
  const uint32_t system = BE32(bytes, 44);
  const uint32_t record = BE32(bytes, system + 4);
  ASSERT_NE(record, 0u);
  ASSERT_LT(record + 10, bytes.size());
  EXPECT_EQ(BE32(bytes, record), 0u) << "the macro template is a single page";
  const uint32_t name = BE32(bytes, record + 4);
  ASSERT_LT(name + 6, bytes.size());
  EXPECT_EQ(std::string(bytes.begin() + name, bytes.begin() + name + 1 + bytes[name]), std::string("\x05macro"));
  EXPECT_EQ(bytes[record + 8], macroTemplate->GetChildCount());

  // Read back: the home group's page is the home template under its new name.
  const std::string path = ::testing::TempDir() + "/new_" + std::to_string(GetParam()) + ".kvf";
  test::WriteFileBytes(path, bytes);
  ReadFile file;
  Read(editor, path, &file);
  std::filesystem::remove(path);
  ASSERT_EQ(file.result, kKVFOk);
  ASSERT_EQ(file.sections[0].size(), 1u);
  EXPECT_EQ(file.sections[0][0]->GetName(), "HOME");
  ASSERT_EQ(file.sections[0][0]->Panels().size(), 1u);
  const CDovPanel* read = file.sections[0][0]->Panels()[0];
  EXPECT_EQ(read->GetName(), "panel");
  EXPECT_EQ(ButtonLabels(read), ButtonLabels(homeTemplate));
  EXPECT_EQ(read->GetChildCount(), homeTemplate->GetChildCount());
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyTemplates, ::testing::Range(0, 6),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return std::string(Table().GetFamilies()[param.param].name);
                         });

// A configuration of no groups written for the model the editor writes for now (the conversion
// target, else the current model), at a fixed date: it carries nothing but the macro template the
// editor writes into every configuration.
std::vector<uint8_t> TemplateOnlyFile(Editor& editor) {
  test::FakeScope scope;
  SetConfigurationScope(&scope);
  CKVFData data;
  data.SetFormatId(editor.model().GetFormatId());
  data.SetCapability(editor.model().GetCapabilityWord());
  data.SetClock([] { return KVFDateTime{}; });
  CMemoryStream stream;
  EXPECT_EQ(data.Write(stream), kKVFOk);
  SetConfigurationScope(nullptr);
  return stream.TakeBytes();
}

// Every element of a panel: its label, place and size.
std::vector<std::string> Layout(const CDovPanel* panel) {
  std::vector<std::string> out{panel->GetName() + " " + std::to_string(panel->GetWidth()) + "x" +
                               std::to_string(panel->GetHeight())};
  for (const Placed& p : Elements(panel)) {
    const std::string label = p.item->GetKind() == kItemButton ? static_cast<const CDovButton*>(p.item)->GetLabel()
                                                                : static_cast<const CDovFrame*>(p.item)->GetLabel();
    out.push_back(label + " " + std::to_string(p.x) + "," + std::to_string(p.y) + " " +
                  std::to_string(p.item->GetWidth()) + "x" + std::to_string(p.item->GetHeight()));
  }
  return out;
}

int FamilyModelId(const std::string& name) {
  for (int f = 0; f < Table().GetFamilyCount(); ++f)
    if (name == Table().GetFamilies()[f].name) return Table().GetFamilies()[f].modelId;
  ADD_FAILURE() << "no family " << name;
  return 0;
}

// A configuration written for another family than the current one (an export or a Pack-and-Go to
// another type) carries that family's macro template: the same bytes as that family, current,
// writes from its own template file (a grey family writing for a colour one: the same page, its
// colours through grey levels). A family of the current one's template folder, and a write
// without a target, carry the current family's.
TEST(Templates, AWriteForAnotherFamilyCarriesThatFamilysMacroTemplate) {
  struct Row {
    const char* current;
    const char* target;   // nullptr: no conversion target
    const char* written;  // the family whose template file the write carries
    bool sameBytes;       // false: grey current, colour written
  };
  const Row rows[] = {
      {"Zandor", "Velmar", "Velmar", true}, {"Zandor", "Quorin", "Quorin", true},
      {"Velmar", "Zandor", "Zandor", false}, {"Velmar", "Quorin", "Quorin", true},
      {"Quorin", "Velmar", "Velmar", true}, {"Zandor", "Ombrin", "Zandor", true},
      {"Zandor", nullptr, "Zandor", true},   {"Velmar", nullptr, "Velmar", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.current) + " writing for " + (row.target ? row.target : "itself"));
    std::vector<uint8_t> written, expected;
    {
      Editor editor;
      ASSERT_TRUE(editor.model().SelectModel(FamilyModelId(row.current)));
      if (row.target) {
        ASSERT_TRUE(editor.model().SetConversionTarget(Table().FindModelRowById(FamilyModelId(row.target))));
      }
      written = TemplateOnlyFile(editor);
      editor.model().SetConversionTarget(0);
      // The target's template is the write's only: the current family's is written again after it.
      EXPECT_EQ(editor.core->MacroTemplatePanel(), editor.model().templatePanel(2)->panel());
    }
    Editor editor;
    ASSERT_TRUE(editor.model().SelectModel(FamilyModelId(row.written)));
    expected = TemplateOnlyFile(editor);
    ASSERT_GT(written.size(), 100u);
    EXPECT_EQ(BE32(written, 36), BE32(expected, 36)) << "the format";
    if (row.sameBytes) {
      EXPECT_TRUE(written == expected) << written.size() << " bytes written, " << expected.size() << " expected";
    }
    // Read back by that family: its template page, element for element.
    const std::string path = ::testing::TempDir() + "/template_only.kvf";
    test::WriteFileBytes(path, written);
    editor.model().setOfferConversion(false);
    CKVFData data;
    ASSERT_EQ(data.ReadFile(path), kKVFOk);
    std::filesystem::remove(path);
    ASSERT_NE(data.GetMacroTemplatePanel(), nullptr);
    EXPECT_EQ(Layout(data.GetMacroTemplatePanel()), Layout(editor.model().templatePanel(2)->panel()));
  }
}

// Without the template folders the editor still warns that new macro groups cannot be made on the
// remote, and has no templates: the tests above would notice templates that do not load.
TEST(Templates, MissingFolderWarnsAboutTheMacroTemplate) {
  test::TempDir empty;
  Editor editor(empty.path());
  ASSERT_TRUE(editor.model().SelectModel(Table().GetFamilies()[0].modelId));
  EXPECT_EQ(editor.host.messages, std::vector<unsigned>{32801});
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(editor.model().templatePanel(slot), nullptr);
  EXPECT_FALSE(editor.model().galleryLoaded());
}

// The generator writes the same bytes every time (the installed files do not change from build to
// build), and the build folder holds its current output. It refuses a missing or unusable folder.
TEST(Templates, GeneratorIsReproducibleAndReportsFailures) {
  test::TempDir out;
  std::string output;
  ASSERT_EQ(test::RunProgram({KESTRO_MAKE_TEMPLATES, out.path()}, "", &output), 0);
  std::set<std::string> folders;
  for (int f = 0; f < Table().GetFamilyCount(); ++f) folders.insert(Table().GetFamilies()[f].templateFolder);
  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(out.path()))
    if (entry.is_regular_file()) ++files;
  EXPECT_EQ(files, 4 * folders.size());
  for (const std::string& folder : folders) {
    for (const char* name : kTemplateFileNames) {
      SCOPED_TRACE(folder + "/" + name);
      const std::vector<uint8_t> fresh = test::ReadFileBytes(out.path() + "/" + folder + "/" + name);
      EXPECT_FALSE(fresh.empty());
      EXPECT_EQ(fresh, test::ReadFileBytes(kTemplateDir + "/" + folder + "/" + name));
    }
  }

  EXPECT_EQ(test::RunProgram({KESTRO_MAKE_TEMPLATES}, "", &output), 2);
  test::WriteFileBytes(out.File("plain"), {1});
  EXPECT_EQ(test::RunProgram({KESTRO_MAKE_TEMPLATES, out.File("plain")}, "", &output), 1);
}

// A template file that is a symbolic link (a user's home.kvf kept elsewhere): the file it leads to is
// written and the link stays.
TEST(Templates, GeneratorWritesThroughALinkedFile) {
  test::TempDir out, elsewhere;
  std::string output;
  ASSERT_EQ(test::RunProgram({KESTRO_MAKE_TEMPLATES, out.path()}, "", &output), 0);
  const std::string folder = Table().GetFamilies()[0].templateFolder;
  const std::string home = out.path() + "/" + folder + "/" + kTemplateFileNames[0];
  const std::vector<uint8_t> expected = test::ReadFileBytes(home);
  const std::string real = elsewhere.File("my-home.kvf");
  test::WriteFileBytes(real, {1, 2, 3});
  std::filesystem::remove(home);
  std::filesystem::create_symlink(real, home);
  ASSERT_EQ(test::RunProgram({KESTRO_MAKE_TEMPLATES, out.path()}, "", &output), 0) << output;
  EXPECT_TRUE(std::filesystem::is_symlink(home));
  EXPECT_EQ(std::filesystem::read_symlink(home).string(), real);
  EXPECT_EQ(test::ReadFileBytes(real), expected);
}

}  // namespace
}  // namespace kestro::app
