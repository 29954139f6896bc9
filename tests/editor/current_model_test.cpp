/*
 * Runs the editor's model selection against fakes for the window, the templates, the remote and
 * the settings. CurrentModel reaches them through the pointers in Services, and the fakes record
 * calls so that a test can compare what was asked for. Tests that need a model in place call
 * Start, which also forgets what the host and the template reader recorded. Three numberings run
 * side by side: table rows, the model ids given to SelectModel, and the family rows used by the
 * dialog and the default. The last test works on an EditorCore and a real configuration write
 * instead.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "kestro/app/current_model.h"
#include "kestro/app/editor_core.h"
#include "kestro/app/settings.h"
#include "kestro/app/text_format.h"
#include "kestro/model/binary_stream.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/kvf_data.h"
#include "kestro/model/kvf_format.h"

namespace kestro::app {
namespace {

const std::string kKey = "Software\\Valdane Electronics N.V.\\KestroEdit\\1.4.2\\Settings";

// Rows of the model table used below.
constexpr int kQuorinRow = 1, kVelmarRow = 2, kZandorRow = 3, kHesketRow = 4, kTeskelRow = 5, kOmbrinRow = 6,
              kGantorRow = 7, kRedidurRow = 9, kFarvelRow = 10;
// Family rows.
constexpr int kQuorinFamily = 0, kVelmarFamily = 1, kZandorFamily = 2, kTeskelFamily = 4, kOmbrinFamily = 5;

// Answers from plain fields and records what it is asked. Formats, gallery paths, dialogs,
// questions and messages have lists of their own, so their order against the entries in log is not
// checked. Nothing here clears modified, so a test that wants a saved configuration resets it
// itself.
class FakeHost : public IModelHost {
 public:
  bool IsConfigurationOpen() const override { return open; }
  bool IsConfigurationModified() const override { return modified; }
  bool SaveModifiedConfiguration() override {
    log.push_back("save?");
    return saveAnswer;
  }
  void CloseConfiguration() override {
    log.push_back("close");
    open = false;
  }
  void NewConfiguration() override {
    log.push_back("new");
    open = true;
  }
  void SetConfigurationFormat(uint32_t formatId, uint32_t caps) override {
    formats.push_back({formatId, caps});
  }
  void EmptyBitmapPool() override { log.push_back("pool"); }
  bool IsGalleryVisible() const override { return galleryVisible; }
  void ShowGallery(bool show) override {
    log.push_back(show ? "gallery+" : "gallery-");
    galleryVisible = show;
  }
  bool LoadGallery(const std::string& path) override {
    galleryPaths.push_back(path);
    return !path.empty();
  }
  std::optional<int> RunNewConfigDialog(const NewConfigRequest& r) override {
    dialogs.push_back(r);
    return dialogAnswer;
  }
  bool AskYesNo(unsigned id, const std::string& text) override {
    questions.push_back({id, text});
    return yes;
  }
  void ShowMessage(unsigned id, const std::string&, Icon icon) override {
    messages.push_back(id);
    EXPECT_EQ(icon, Icon::Warning);
  }
  void RefreshTitle() override { ++titleRefreshes; }
  void WriteKvfSizeProfile(uint32_t kb) override { profileSizes.push_back(kb); }

  bool open = false, modified = false, saveAnswer = true, galleryVisible = false, yes = false;
  std::optional<int> dialogAnswer;
  std::vector<std::string> log;
  std::vector<std::pair<uint32_t, uint32_t>> formats;
  std::vector<std::string> galleryPaths;
  std::vector<NewConfigRequest> dialogs;
  std::vector<std::pair<unsigned, std::string>> questions;
  std::vector<unsigned> messages;
  std::vector<uint32_t> profileSizes;
  int titleRefreshes = 0;
};

class FakePanel : public ITemplatePanel {
 public:
  CDovPanel* panel() const override { return nullptr; }
};

class FakeTemplates : public ITemplateReader {
 public:
  std::unique_ptr<ITemplatePanel> ReadTemplatePanel(const std::string& path) override {
    reads.push_back(path);
    if (present.count(path)) return std::make_unique<FakePanel>();
    return nullptr;
  }
  std::set<std::string> present;
  std::vector<std::string> reads;
};

class FakeProbe : public ICapabilityProbe {
 public:
  // Both words are in and out parameters: the model must pass in 0 and 1, and they are written
  // back only when the answer is 0. Another answer stands for a remote that does not reply.
  int GetCapabilities(const char* item, uint32_t* first, uint32_t* second) override {
    EXPECT_STREQ(item, "kvf");
    EXPECT_EQ(*first, 0u);
    EXPECT_EQ(*second, 1u);
    ++calls;
    if (answer == 0) {
      *first = word;
      *second = 0x20001;
    }
    return answer;
  }
  int answer = 1;
  uint32_t word = 0;
  int calls = 0;
};

class CurrentModelTest : public ::testing::Test {
 protected:
  CurrentModelTest() : model(CurrentModel::Services{&store, kKey, &host, &templates, &probe, "/tpl"}) {
    store.CreateKey(kKey);
    // Row 0 is the state before a real model is chosen. Offering conversion is then switched on,
    // because MatchModelToFile returns false and keeps the current model while it is off.
    model.SelectModel(0);
    model.setOfferConversion(true);
  }
  // Makes a model current as the running editor would have it, and forgets what that did.
  void Start(int row) {
    // SelectModel takes a model id, not a row, and the two can differ: id 10 is row 4 and id 4 is
    // row 10. The table turns one into the other.
    model.SelectModel(model.table().GetModels()[row].modelId);
    // Assigning a fresh value keeps the object's address, so the pointer the model was given stays
    // good. The default family, the store and the probe are not reset here; a test that calls
    // Start repeatedly sets what it relies on.
    host = FakeHost{};
    templates.reads.clear();
    g_bModelChanged = false;
  }

  platform::MemorySettingsStore store;
  FakeHost host;
  FakeTemplates templates;
  FakeProbe probe;
  // Declared last, since members are built in this order and destroyed in reverse: the services
  // whose addresses it receives exist before it and outlast it.
  CurrentModel model;
};

TEST_F(CurrentModelTest, StartUpRowZeroLoadsNothing) {
  CurrentModel fresh(CurrentModel::Services{&store, kKey, &host, &templates, &probe, "/tpl"});
  EXPECT_EQ(fresh.modelRow(), -1);
  host = FakeHost{};
  EXPECT_TRUE(fresh.SelectModel(0));
  EXPECT_EQ(fresh.modelRow(), 0);
  EXPECT_TRUE(templates.reads.empty());
  EXPECT_TRUE(host.galleryPaths.empty());
  EXPECT_EQ(fresh.GetModelName(), "");
  EXPECT_EQ(fresh.memoryLimit(), CurrentModel::kDefaultMemoryBytes);
}

// A full switch from row 0 to Quorin. The templates fill slots 0 to 2 in the order they are read;
// a missing one leaves its slot null and costs one message, and the switch still succeeds.
TEST_F(CurrentModelTest, SwitchingFamiliesLoadsTemplatesAndGallery) {
  templates.present = {"/tpl/Quorin/home.kvf", "/tpl/Quorin/device.kvf"};
  host.open = true;
  host.galleryVisible = true;
  g_bModelChanged = false;
  ASSERT_TRUE(model.SelectModel(1));
  EXPECT_EQ(model.modelRow(), kQuorinRow);
  EXPECT_TRUE(g_bModelChanged);
  EXPECT_EQ(templates.reads, (std::vector<std::string>{"/tpl/Quorin/home.kvf", "/tpl/Quorin/device.kvf",
                                                       "/tpl/Quorin/macro.kvf"}));
  EXPECT_NE(model.templatePanel(0), nullptr);
  EXPECT_NE(model.templatePanel(1), nullptr);
  EXPECT_EQ(model.templatePanel(2), nullptr);
  EXPECT_EQ(host.messages, (std::vector<unsigned>{32801}));  // no macro template
  EXPECT_EQ(host.galleryPaths, (std::vector<std::string>{"/tpl/Quorin/gallery.kvf"}));
  EXPECT_EQ(host.log, (std::vector<std::string>{"gallery-", "gallery+"}));
  EXPECT_TRUE(model.galleryLoaded());
  EXPECT_TRUE(model.offerConversion());
  EXPECT_EQ(host.formats, (std::vector<std::pair<uint32_t, uint32_t>>{{0x20001, 0x20001}}));
  EXPECT_EQ(host.titleRefreshes, 1);
  // The size is stored in the settings in KB and used in bytes: 1404 * 1024 = 1437696.
  EXPECT_EQ(model.memoryLimit(), 1404u * 1024u);
  EXPECT_EQ(*store.GetDword(kKey, "Quorin_size"), 1404u);
  EXPECT_FALSE(store.GetDword(kKey, "Default_Type"));  // no default family: nothing written

  // Hesket shares Quorin's template folder but is another model id: everything reloads.
  templates.reads.clear();
  host.messages.clear();
  ASSERT_TRUE(model.SelectModel(10));
  EXPECT_EQ(model.modelRow(), kHesketRow);
  EXPECT_EQ(templates.reads.size(), 3u);
  EXPECT_EQ(templates.reads[0], "/tpl/Quorin/home.kvf");
}

// A failed read at start-up gives row 0 back: it has no family, so no templates are loaded and none
// is missed; the previous family's templates go.
TEST_F(CurrentModelTest, BackToRowZeroLoadsNoTemplatesAndSaysNothing) {
  templates.present = {"/tpl/Zandor/home.kvf", "/tpl/Zandor/device.kvf", "/tpl/Zandor/macro.kvf"};
  Start(kZandorRow);
  ASSERT_NE(model.templatePanel(2), nullptr);
  ASSERT_TRUE(model.SelectModel(0));
  EXPECT_EQ(model.modelRow(), 0);
  EXPECT_TRUE(g_bModelChanged);
  EXPECT_TRUE(templates.reads.empty());
  EXPECT_TRUE(host.messages.empty());
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(model.templatePanel(slot), nullptr) << slot;
}

TEST_F(CurrentModelTest, SameModelIdReloadsNothing) {
  Start(kFarvelRow);
  // Selecting the id already current returns true without a reload, but the memory size is still
  // worked out again, which is why one profile size is recorded after Start emptied the list.
  EXPECT_TRUE(model.SelectModel(4));
  EXPECT_EQ(model.modelRow(), kFarvelRow);
  EXPECT_FALSE(g_bModelChanged);
  EXPECT_TRUE(templates.reads.empty());
  EXPECT_TRUE(host.galleryPaths.empty());
  // A Farvel model's memory size goes to the profile file too.
  EXPECT_EQ(host.profileSizes, (std::vector<uint32_t>{1404}));
  EXPECT_FALSE(model.SelectModel(99));
  EXPECT_EQ(model.modelRow(), kFarvelRow);
}

TEST_F(CurrentModelTest, DefaultFamilyIsWrittenOnEverySelection) {
  Start(kQuorinRow);
  model.setDefaultType(kQuorinFamily);
  // With a default family set, a selection overwrites it in the settings with the new model's
  // family: 0 was set and 2 is stored.
  model.SelectModel(3);
  EXPECT_EQ(*store.GetDword(kKey, "Default_Type"), static_cast<uint32_t>(kZandorFamily));
  model.SelectModel(7);  // a partner model: the family count, which reads back as "none"
  EXPECT_EQ(*store.GetDword(kKey, "Default_Type"), 6u);
  EXPECT_EQ(model.GetFamilyIndex(kGantorRow), 6);
}

TEST_F(CurrentModelTest, ChooseModel) {
  Start(kOmbrinRow);
  host.open = true;
  host.modified = true;
  host.saveAnswer = false;
  model.ChooseModel("Create New Configuration", true, false);
  EXPECT_EQ(host.log, (std::vector<std::string>{"save?"}));
  EXPECT_TRUE(host.dialogs.empty());

  host.saveAnswer = true;
  host.log.clear();
  host.dialogAnswer.reset();  // cancelled
  model.ChooseModel("Create New Configuration", true, false);
  ASSERT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(host.dialogs[0].caption, "Create New Configuration");
  EXPECT_TRUE(host.dialogs[0].allowCancel);
  EXPECT_EQ(host.dialogs[0].initialFamily, kOmbrinFamily);
  EXPECT_EQ(host.log, (std::vector<std::string>{"save?"}));
  EXPECT_EQ(model.modelRow(), kOmbrinRow);

  host.log.clear();
  host.dialogAnswer = kVelmarFamily;
  model.setDefaultType(kOmbrinFamily);
  // The default family moves with the choice, from 5 to 1. The old configuration is closed before
  // the pool is emptied, and the new one is made last. The save question comes first again because
  // modified is still true.
  model.ChooseModel("Create New Configuration", true, false);
  EXPECT_EQ(model.modelRow(), kVelmarRow);
  EXPECT_EQ(model.defaultType(), kVelmarFamily);
  EXPECT_EQ(host.log, (std::vector<std::string>{"save?", "close", "pool", "new"}));

  // Keeping the document: neither closed nor replaced, the bitmap pool still emptied.
  host.log.clear();
  host.modified = false;
  host.dialogAnswer = kTeskelFamily;
  model.ChooseModel("Select Configuration", false, true);
  EXPECT_EQ(model.modelRow(), kTeskelRow);
  EXPECT_EQ(host.log, (std::vector<std::string>{"pool"}));
  EXPECT_EQ(host.dialogs.back().initialFamily, kVelmarFamily);
}

TEST_F(CurrentModelTest, MatchNothingWhileTemplatesAreRead) {
  Start(kQuorinRow);
  model.setOfferConversion(false);
  // Format 0x60301 belongs to rows 3 and 6. With conversion not offered, the call notes the lower
  // row as the load model and returns false, leaving the current model as it is and the user
  // unasked.
  EXPECT_FALSE(model.MatchModelToFile(0x60301));
  EXPECT_EQ(model.loadModelRow(), kZandorRow);  // the lowest matching row
  EXPECT_TRUE(host.dialogs.empty());
  EXPECT_TRUE(host.questions.empty());
  EXPECT_EQ(model.modelRow(), kQuorinRow);
}

TEST_F(CurrentModelTest, MatchFormatWithoutFamily) {
  // Format 1 belongs to the Farvel models only, which have no family.
  Start(kQuorinRow);
  host.open = true;
  host.dialogAnswer = kVelmarFamily;
  EXPECT_TRUE(model.MatchModelToFile(1));
  EXPECT_EQ(model.loadModelRow(), kRedidurRow);
  ASSERT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(host.dialogs[0].caption, "Select Configuration");
  EXPECT_FALSE(host.dialogs[0].allowCancel);
  EXPECT_EQ(model.modelRow(), kVelmarRow);
  EXPECT_EQ(host.log, (std::vector<std::string>{"pool"}));  // the document being read stays

  // With a default family its model is taken without asking.
  Start(kQuorinRow);
  // Zandor's own format is 0x60301, not 1, yet the default is accepted, because no family has the
  // file's format. When some families do have it, a default with another format is passed over, as
  // MatchSeveralFamilies shows.
  model.setDefaultType(kZandorFamily);
  EXPECT_TRUE(model.MatchModelToFile(1));
  EXPECT_TRUE(host.dialogs.empty());
  EXPECT_EQ(model.modelRow(), kZandorRow);
}

TEST_F(CurrentModelTest, MatchOneFamilyAsksBeforeConverting) {
  struct Case {
    int current;
    bool yes;
    bool asked;
    int result;
  };
  const Case cases[] = {
      {kQuorinRow, false, true, kVelmarRow},  // No: switch to the file's model
      {kQuorinRow, true, true, kQuorinRow},   // Yes: convert to the current model
      {kVelmarRow, false, false, kVelmarRow},
      {0, false, false, kVelmarRow},          // no real model yet: take the file's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    // Row 0 gets a model of its own, set up as the fixture does it. The host is replaced after
    // that, so what the selection recorded does not count.
    if (c.current == 0) {
      CurrentModel fresh(CurrentModel::Services{&store, kKey, &host, &templates, &probe, "/tpl"});
      fresh.SelectModel(0);
      fresh.setOfferConversion(true);
      host = FakeHost{};
      EXPECT_TRUE(fresh.MatchModelToFile(0x60001));
      EXPECT_TRUE(host.questions.empty());
      EXPECT_EQ(fresh.modelRow(), c.result);
      continue;
    }
    Start(c.current);
    host.yes = c.yes;
    EXPECT_TRUE(model.MatchModelToFile(0x60001));
    // The load model is the file's row whichever way the question is answered.
    EXPECT_EQ(model.loadModelRow(), kVelmarRow);
    if (c.asked) {
      ASSERT_EQ(host.questions.size(), 1u);
      EXPECT_EQ(host.questions[0].first, 125u);
      EXPECT_EQ(host.questions[0].second,
                "You are loading a kvf of type Velmar.\nWould you like to convert this to a kvf of type Quorin.");
    } else {
      EXPECT_TRUE(host.questions.empty());
    }
    EXPECT_EQ(model.modelRow(), c.result);
    EXPECT_TRUE(host.dialogs.empty());
  }
}

TEST_F(CurrentModelTest, MatchSeveralFamilies) {
  // "Select Configuration" preselects a family of the file's own format: the current one when it
  // has that format, else the first that has it.
  struct Case {
    uint32_t format;
    int start;
    int defaultFamily;
    bool dialog;
    int initial;
    int result;
    int loadRow;
  };
  // In the first case the default, Zandor, has format 0x60301 itself, so row 3 is taken with no
  // dialog. In the third, Quorin's format is 0x20001, so the dialog opens; the current Gantor
  // lacks the format too, and family 2 is preselected as the first that has it. The dialog's
  // answer is Velmar, format 0x60001: the choice is taken even though it does not match the file.
  const Case cases[] = {
      {0x60301, kGantorRow, kZandorFamily, false, 0, kZandorRow, kZandorRow},
      {0x60301, kGantorRow, kOmbrinFamily, false, 0, kOmbrinRow, kZandorRow},
      {0x60301, kGantorRow, kQuorinFamily, true, kZandorFamily, kVelmarRow, kZandorRow},  // the default's format differs
      {0x60301, kGantorRow, -1, true, kZandorFamily, kVelmarRow, kZandorRow},
      {0x60301, kQuorinRow, -1, true, kZandorFamily, kVelmarRow, kZandorRow},
      {0x60301, kOmbrinRow, -1, true, kOmbrinFamily, kVelmarRow, kZandorRow},
      {0x20001, kGantorRow, kTeskelFamily, false, 0, kTeskelRow, kQuorinRow},
      {0x20001, kGantorRow, -1, true, kQuorinFamily, kVelmarRow, kQuorinRow},
      {0x20001, kTeskelRow, -1, true, kTeskelFamily, kVelmarRow, kQuorinRow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.format) + "/" + std::to_string(c.start) + "/" + std::to_string(c.defaultFamily));
    Start(c.start);
    // Start leaves the default family of the previous case in place, so each case sets its own; -1
    // means none.
    model.setDefaultType(c.defaultFamily);
    host.dialogAnswer = kVelmarFamily;
    EXPECT_TRUE(model.MatchModelToFile(c.format));
    EXPECT_EQ(host.dialogs.size(), c.dialog ? 1u : 0u);
    if (c.dialog) {
      EXPECT_FALSE(host.dialogs[0].allowCancel);
      EXPECT_EQ(host.dialogs[0].initialFamily, c.initial);
    }
    // No conversion question is asked when several families match, even where the current model's
    // format differs, as with Quorin and 0x60301.
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(model.modelRow(), c.result);
    if (!c.dialog) {
      EXPECT_EQ(model.loadModelRow(), c.loadRow);
    }
  }
}

TEST_F(CurrentModelTest, ConversionTargetAndDetection) {
  Start(kQuorinRow);
  host.open = true;
  // While a target is set, the format and capability queries answer for Gantor and not for the
  // current Quorin. The format id and the capability word are separate values here, 0xB01 and
  // 0x20B01. Setting the target also stores its memory size.
  EXPECT_TRUE(model.SetConversionTarget(kGantorRow));
  EXPECT_EQ(model.GetFormatId(), 0xB01u);
  EXPECT_EQ(model.GetCapabilityWord(), 0x20B01u);
  EXPECT_TRUE(model.SupportsJumpActions());
  EXPECT_FALSE(model.StoresChainOffset());
  EXPECT_TRUE(store.GetDword(kKey, "Gantor_size"));
  EXPECT_TRUE(model.UsesColourMapping());  // a colour target
  // Row 0 means no target, so the result is false although the call has done its work: the format
  // goes back to Quorin's and the open configuration is told.
  EXPECT_FALSE(model.SetConversionTarget(0));
  EXPECT_EQ(model.targetModelRow(), 0);
  EXPECT_EQ(model.GetFormatId(), 0x20001u);
  EXPECT_EQ(host.formats, (std::vector<std::pair<uint32_t, uint32_t>>{{0xB01, 0x20B01}, {0x20001, 0x20001}}));

  // No remote: three calls, row 0.
  EXPECT_EQ(model.DetectDeviceModel(0), 0);
  EXPECT_EQ(probe.calls, 3);
  probe.calls = 0;
  probe.answer = 0;
  probe.word = 0x60301;
  // With a reply one call is enough, and 0x60301 gives the lowest row that has it, row 3. A row
  // passed in is returned whatever the remote would report, as with Teskel below.
  EXPECT_EQ(model.DetectDeviceModel(0), kZandorRow);
  EXPECT_EQ(probe.calls, 1);
  EXPECT_EQ(model.DetectDeviceModel(kTeskelRow), kTeskelRow);

  // Format 0 finds row 0: the target is cleared and the remote asked again.
  model.SetConversionTarget(kGantorRow);
  probe.calls = 0;
  EXPECT_TRUE(model.SelectModelByFormat(0));
  EXPECT_EQ(model.targetModelRow(), 0);
  EXPECT_EQ(probe.calls, 1);
  EXPECT_TRUE(model.SelectModelByFormat(0xA01));
  EXPECT_EQ(model.targetModelRow(), 8);
  EXPECT_EQ(model.deviceModelRow(), 8);
  EXPECT_FALSE(model.SelectModelByFormat(0x12345));
}

TEST_F(CurrentModelTest, FiltersAndExportMapping) {
  Start(kQuorinRow);
  EXPECT_EQ(model.GetOpenFilter(), "Quorin (no db) Configuration Files (*.kvf)|*.kvf||");
  const std::string other = model.GetOtherModelsFilter();
  EXPECT_EQ(other,
            "Velmar Configuration Files (*.kvf)|*.kvf|"
            "Zandor (color) Configuration Files (*.kvf)|*.kvf|"
            "Hesket (no db) Configuration Files (*.kvf)|*.kvf|"
            "Teskel Configuration Files (*.kvf)|*.kvf|"
            "Ombrin (color) Configuration Files (*.kvf)|*.kvf||");
  EXPECT_EQ(CountFilterEntries(other), 5);
  // Entries count from 1 in the order of the filter, with the current model left out: entry 1 is
  // Velmar and not Quorin. Entry 0 and entries past the fifth give row 0.
  const int rows[] = {0, kVelmarRow, kZandorRow, kHesketRow, kTeskelRow, kOmbrinRow, 0, 0};
  for (int entry = 0; entry < 8; ++entry) EXPECT_EQ(model.GetExportModelRow(entry), rows[entry]) << entry;
  EXPECT_EQ(model.GetExportModelRow(-1), 0);
  EXPECT_EQ(model.GetExportModelRow(99), 0);

  // A partner model is not an export target itself; every family model is offered.
  Start(kGantorRow);
  EXPECT_EQ(CountFilterEntries(model.GetOtherModelsFilter()), 6);
  EXPECT_EQ(model.GetExportModelRow(1), kQuorinRow);
  EXPECT_EQ(ToDialogWildcard(model.GetOpenFilter()), "Gantor (color) Configuration Files (*.kvf)|*.kvf");
}

TEST_F(CurrentModelTest, Queries) {
  Start(kZandorRow);
  EXPECT_EQ(model.GetModelName(), "Zandor");
  EXPECT_TRUE(model.IsColorModel());
  EXPECT_EQ(model.GetScreenHeight(), 219);
  EXPECT_TRUE(model.HasRFSettings());
  EXPECT_EQ(model.GetHardKeyCount(), 9);
  EXPECT_TRUE(model.UsesUDBDatabase());
  EXPECT_EQ(model.GetTemplateFolder(), "Zandor");
  EXPECT_EQ(model.TemplatePath("gallery.kvf"), "/tpl/Zandor/gallery.kvf");
  EXPECT_EQ(model.GetEmulatorPath(), "Zandor\\kestroemulator.exe");
  int icon = 0, tab = 0;
  EXPECT_EQ(model.GetFamilyInfo(kOmbrinFamily, &icon, &tab), "Ombrin");
  EXPECT_EQ(icon, 519);
  EXPECT_EQ(tab, 3);
  EXPECT_EQ(model.GetTemplateSetName(0), "USA B&&W");
  EXPECT_TRUE(model.IsKnownFormat(0x80001));
  // Format 0 is not a known format, although SelectModelByFormat accepts it to clear the target.
  EXPECT_FALSE(model.IsKnownFormat(0));
  EXPECT_FALSE(model.IsLoadModelKnown());
  EXPECT_TRUE(model.SetLoadModel(6));
  EXPECT_EQ(model.loadModelRow(), 8);
  EXPECT_TRUE(model.IsLoadModelGrey());
  EXPECT_EQ(model.GetLoadModelScreenHeight(), 270);
  EXPECT_FALSE(model.SetLoadModel(42));

  Start(12);  // Yondel: no family, no template folder
  EXPECT_EQ(model.GetTemplateFolder(), "");
  EXPECT_EQ(model.TemplatePath("home.kvf"), "");
  EXPECT_EQ(model.GetEmulatorArguments(), "");
  Start(13);
  EXPECT_EQ(model.GetEmulatorArguments(), " -c:RF");
  EXPECT_FALSE(model.AllowsAdvancedCodes());
}

TEST_F(CurrentModelTest, TooLargeMessage) {
  Start(kQuorinRow);
  const uint32_t limit = 1404 * 1024;
  // The percentage is cut down to a whole number: the limit is 1437696 bytes, and 14377 * 100 /
  // 1437696 is just over 1. One byte less would show 0%.
  EXPECT_EQ(model.TooLargeText(kQuorinRow, limit + 14377, limit),
            "Error saving Quorin configuration: file is 14377 bytes (1%) too large to fit in Quorin");
  model.SetConversionTarget(kGantorRow);
  store.SetDword(kKey, "Gantor_size", 1000);
  // The limit is read from the settings when the target is set, so the call is repeated to pick up
  // 1000 KB. That is 1024000 bytes; 1536000 is 512000 more, or 50%.
  model.SetConversionTarget(kGantorRow);
  EXPECT_EQ(model.TooLargeText(model.targetModelRow(), 1536000, model.memoryLimit()),
            "Error saving Gantor configuration: file is 512000 bytes (50%) too large to fit in Gantor");
}

// A download writes for the remote's model (format id 1 when the remote is silent) and then gives
// the conversion target back, which reads the current model's memory limit from the settings again.
// The message about the refused write names the model the write was for and shows the size and the
// limit that write compared, not the model and limit current by the time the message shows.
TEST(CurrentModelTooLarge, MessageShowsWhatTheWriteCompared) {
  platform::MemorySettingsStore store;
  store.CreateKey(kKey);
  store.SetDword(kKey, "Zandor_size", 400000);
  store.SetDword(kKey, "Redidur_size", 1);  // 1 KB
  EditorCore core(CurrentModel::Services{&store, kKey, nullptr, nullptr, nullptr, ""});
  // This registration is not tied to the lifetime of core, so the last line of the test sets it
  // back to null before core goes away.
  SetModelHost(&core, nullptr);
  core.model().SelectModel(0);
  core.model().SelectModel(3);  // Zandor
  ASSERT_TRUE(core.model().SelectModelByFormat(1));  // Redidur, the first row of format id 1
  ASSERT_EQ(core.model().targetModelRow(), kRedidurRow);
  ASSERT_EQ(core.MemoryLimit(), 1024u);

  std::vector<std::unique_ptr<CDovDevice>> groups;
  CKVFData data;
  data.SetFormatId(core.TargetOrCurrentModel().formatId);
  for (int n = 0; n < 40; ++n) {
    groups.push_back(std::make_unique<CDovDevice>());
    groups.back()->SetName("Device " + std::to_string(n));
    data.AddGroup(1, groups.back().get());
  }
  CMemoryStream memory;
  // The refused write still leaves the size it compared in g_nConfigurationSize, where the test
  // and the message find it afterwards.
  ASSERT_EQ(data.Write(memory), kKVFTooLarge);
  data.Clear();
  const uint32_t size = g_nConfigurationSize.load();
  ASSERT_GT(size, 1024u);

  // The target goes back to the configuration's own model, and with it the limit.
  core.model().SelectModelByFormat(0);
  ASSERT_EQ(core.model().targetModelRow(), 0);
  ASSERT_EQ(core.MemoryLimit(), 400000u * 1024u);

  // Worked out against the 1024 bytes in force during the write, not the 409600000 that are
  // current by now. The 64-bit type leaves room for the multiplication by 100.
  const int64_t over = static_cast<int64_t>(size) - 1024;
  EXPECT_EQ(core.model().TooLargeText(),
            "Error saving Redidur configuration: file is " + std::to_string(over) + " bytes (" +
                std::to_string(over * 100 / 1024) + "%) too large to fit in Redidur");
  SetModelHost(nullptr, nullptr);
}

}  // namespace
}  // namespace kestro::app
