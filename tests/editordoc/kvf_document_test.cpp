// The configuration document with the real KVF codecs: opening, merging, reverting and replacing,
// saving, Save As and export of the golden files, the messages of the worker's results, and the
// cases where the old way of saving or replacing lost data.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include <gtest/gtest.h>

#include "editordoc/doc_fixture.h"
#include "editordoc/tree_fixture.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"

namespace kestro::test {
namespace {

using Answer = IDocumentHost::MergeAnswer;
using Save = IDocumentHost::SaveAnswer;

std::vector<std::string> FolderListing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Names(const std::vector<CDovDevice*>& groups) {
  std::vector<std::string> names;
  for (const CDovDevice* g : groups) names.push_back(g->GetDisplayName());
  return names;
}

std::vector<std::string> PanelNames(const CDovDevice* group) {
  std::vector<std::string> names;
  for (const CDovPanel* p : group->Panels()) names.push_back(p->GetName());
  return names;
}

// ---- The golden files through the document ----

struct Golden {
  int row;
  const char* file;
  int exportRow;  // a model of the same format and capability word, or 0
  bool rich;      // the rich configuration (with its macro template panel and home alias)
};
std::ostream& operator<<(std::ostream& os, const Golden& g) { return os << g.file; }

class DocumentGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(DocumentGolden, OpenSaveAsSaveAndExportGiveTheFileByteForByte) {
  const Golden& g = GetParam();
  DocWorld world(g.row, g.rich);
  TestDocument::aliasesAsWritten = g.rich;
  const std::vector<uint8_t> golden = ReadFileBytes(Fixture(std::string("kvf/") + g.file));
  const std::string path = CopyFixture(world, g.file);

  TestDocument* doc = world.Open(path);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(KVFDocument::GetCurrentDocument(), doc);
  EXPECT_EQ(ConfigurationScope(), doc);
  EXPECT_EQ(doc->title, g.file);
  EXPECT_FALSE(doc->modified);
  EXPECT_TRUE(doc->m_bReadOk);
  ASSERT_EQ(world.host.runs.size(), 1u);
  EXPECT_EQ(world.host.runs[0].caption, app::kCaptionLoading);
  EXPECT_TRUE(world.host.messages.empty());

  // Save As: a new file, the document takes its path and name.
  const std::string copy = world.dir.File("copy.kvf");
  world.host.fileAnswers.push_back({copy, 1});
  doc->MarkModified(true);
  ASSERT_TRUE(doc->FileSaveAs());
  EXPECT_EQ(HexDump(ReadFileBytes(copy)), HexDump(golden));
  EXPECT_EQ(doc->GetPathName(), copy);
  EXPECT_EQ(doc->title, "copy.kvf");
  EXPECT_FALSE(doc->modified);
  EXPECT_EQ(world.host.fileRequests.back().title, "Save as");
  EXPECT_EQ(world.host.fileRequests.back().initialPath, path);
  EXPECT_EQ(world.host.fileRequests.back().defaultExtension, "kvf");

  // Save in place over an older copy.
  WriteFileBytes(copy, {1, 2, 3});
  ASSERT_TRUE(doc->FileSave());
  EXPECT_EQ(HexDump(ReadFileBytes(copy)), HexDump(golden));
  EXPECT_EQ(world.host.runs.back().caption, app::kCaptionSaving);
  EXPECT_EQ(world.host.defaultTypeUpdates, 2);

  if (g.exportRow) {
    // Export into a model of the same format: the other model's file, the document stays as it was.
    const std::string exported = world.dir.File("exported.kvf");
    world.host.exportRows = {g.exportRow};
    world.host.fileAnswers.push_back({exported, 1});
    doc->MarkModified(true);
    ASSERT_TRUE(doc->ExportConfiguration());
    EXPECT_EQ(HexDump(ReadFileBytes(exported)), HexDump(golden));
    EXPECT_EQ(world.host.targets, (std::vector<int>{g.exportRow, 0}));
    EXPECT_EQ(world.model.context.target, 0);
    EXPECT_EQ(doc->GetPathName(), copy);
    EXPECT_EQ(doc->title, "copy.kvf");
    EXPECT_TRUE(doc->modified) << "an export does not save the configuration's own file";
    EXPECT_EQ(world.host.fileRequests.back().title, "Export File");
    EXPECT_EQ(world.host.fileRequests.back().filter, world.host.OtherModelsFilter());
  }
  EXPECT_TRUE(world.host.messages.empty()) << world.host.MessageTexts()[0];
}

INSTANTIATE_TEST_SUITE_P(Formats, DocumentGolden,
                         ::testing::Values(Golden{kRowQuorin, "rich_20001.kvf", 4, true},
                                           Golden{kRowVelmar, "rich_60001.kvf", 0, true},
                                           Golden{kRowZandor, "rich_60301.kvf", 6, true},
                                           Golden{kRowGantor, "rich_b01.kvf", 0, true},
                                           Golden{kRowBrisel, "rich_a01.kvf", 0, true},
                                           Golden{kRowRedidur, "rich_1.kvf", 0, true},
                                           Golden{kRowFarvelOld, "rich_80001.kvf", 0, true},
                                           Golden{kRowYondel, "rich_60201.kvf", 0, true},
                                           Golden{kRowZandor, "full_60301.kvf", 6, false},
                                           Golden{kRowVelmar, "full_60001.kvf", 0, false}),
                         [](const ::testing::TestParamInfo<Golden>& p) {
                           std::string name = p.param.file;
                           name = name.substr(0, name.size() - 4);
                           return name;
                         });

// A configuration the remote holds at the default memory size saves back unchanged, whatever the
// editor's own macro template is: the file's template panel (the one the remote copies into new
// macro groups; the full files hold none, the rich one its "Template") is written back, not replaced
// by the application's, which would not fit in the room the full file leaves. A new configuration
// gets the application's.
TEST(Document, AFullConfigurationSavesBackUnchanged) {
  for (const Golden& g : {Golden{kRowZandor, "full_60301.kvf", 0, false}, Golden{kRowVelmar, "full_60001.kvf", 0, false},
                          Golden{kRowZandor, "rich_60301.kvf", 0, true}}) {
    SCOPED_TRACE(g.file);
    DocWorld world(g.row, false);
    TestDocument::aliasesAsWritten = g.rich;
    // The application's template: a panel of ten labelled buttons, some hundreds of bytes.
    RefPtr<CDovPanel> own(new CDovPanel(240, world.model.context.GetScreenHeight()));
    own->SetName("Template of the editor");
    for (int i = 0; i < 10; ++i) {
      auto* button = new CDovButton(40, 30);
      button->SetLabel("Button number " + std::to_string(i));
      own->AddChild(button, 10 + 20 * i, 10);
    }
    world.model.context.macroTemplate = own.get();
    const std::vector<uint8_t> golden = ReadFileBytes(Fixture(std::string("kvf/") + g.file));
    const std::string path = CopyFixture(world, g.file);
    TestDocument* doc = world.Open(path);
    ASSERT_NE(doc, nullptr);
    doc->MarkModified(true);
    ASSERT_TRUE(doc->FileSave()) << (world.host.messages.empty() ? "" : world.host.MessageTexts().back());
    EXPECT_TRUE(world.host.messages.empty());
    EXPECT_FALSE(doc->modified);
    // The fixed clock gives the fixture's date, so the file is the fixture, checksum and all.
    EXPECT_EQ(ReadFileBytes(path).size(), golden.size());
    EXPECT_TRUE(ReadFileBytes(path) == golden);
    delete doc;  // the world ends only the current document

    // A new configuration carries the application's template: it names the editor's panel.
    TestDocument* fresh = world.New();
    fresh->NewDevice(1)->SetName("TV");
    const std::string made = world.dir.File("new.kvf");
    world.host.fileAnswers.push_back({made, 1});
    ASSERT_TRUE(fresh->FileSave());
    const std::vector<uint8_t> bytes = ReadFileBytes(made);
    const std::string name = "Template of the editor";
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), name.begin(), name.end()), bytes.end());
    world.model.context.macroTemplate = nullptr;
  }
}

// At start-up no configuration is open and row 0 (no format id, no capability word) is current: the
// document made for a file named on the command line is made for that row. Its read settles the
// file's model, and the document must then be written for that model (64-byte header, word 60 the
// last timer), as the same file opened into a running editor is.
TEST(Document, AFileReadWithoutAModelIsWrittenForTheModelItsReadSettledOn) {
  for (const Golden& g : {Golden{kRowQuorin, "rich_20001.kvf", 0, true}, Golden{kRowVelmar, "rich_60001.kvf", 0, true},
                          Golden{kRowZandor, "rich_60301.kvf", 0, true}}) {
    SCOPED_TRACE(g.file);
    DocWorld world(g.row);
    TestDocument::aliasesAsWritten = true;
    world.model.context.SetModelRow(0);
    world.model.context.switchToFileModel = true;
    TestDocument* doc = world.Open(CopyFixture(world, g.file));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(world.model.context.CurrentModelRow(), g.row);
    const std::string saved = world.dir.File("saved.kvf");
    world.host.fileAnswers.push_back({saved, 1});
    ASSERT_TRUE(doc->FileSaveAs());
    EXPECT_EQ(HexDump(ReadFileBytes(saved)), HexDump(ReadFileBytes(Fixture(std::string("kvf/") + g.file))));
  }
}

// The rich files hold a button alias into the first home group while the home panels are
// write-protected and the first one is named "home": a configuration that takes its home panels
// for automatic device aliases. The document's own rule then leaves that alias out of the file.
TEST(Document, HomePanelsForAutomaticDeviceAliasesLeaveHomeAliasesOut) {
  DocWorld world(kRowZandor);
  TestDocument* doc = world.Open(CopyFixture(world, "rich_60301.kvf"));
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->UsesAutoDeviceAliases());
  const std::string saved = world.dir.File("saved.kvf");
  ASSERT_TRUE(doc->OnSaveDocument(saved));
  const std::vector<uint8_t> bytes = ReadFileBytes(saved);
  const std::vector<uint8_t> golden = ReadFileBytes(Fixture("kvf/rich_60301.kvf"));
  EXPECT_LT(bytes.size(), golden.size()) << "the alias entry is left out";
  doc->m_bHomeWriteProtected = false;
  ASSERT_TRUE(doc->OnSaveDocument(saved));
  ReadResult r = ReadConfig(ReadFileBytes(saved));
  EXPECT_FALSE(r.homeWriteProtected);
  EXPECT_EQ(ReadFileBytes(saved).size(), golden.size());
}

TEST(Document, OpenTakesTheFilesValuesAndShowsItUnderThreeSections) {
  DocWorld world(kRowZandor);
  TestDocument* doc = world.Open(CopyFixture(world, "rich_60301.kvf"));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(Names(doc->HomeGroups()), (std::vector<std::string>{"*Home"}));
  EXPECT_EQ(Names(doc->Devices()), (std::vector<std::string>{"-+TV"}));
  EXPECT_EQ(Names(doc->MacroGroups()), (std::vector<std::string>{"<Macros>"}));
  EXPECT_EQ(PanelNames(doc->FirstHomeGroup()), (std::vector<std::string>{"home", "more"}));
  EXPECT_EQ(doc->m_nFileFormatId, 0x60301u);
  EXPECT_EQ(doc->m_strVersion, "v1.0");
  EXPECT_TRUE(doc->m_bWriteProtected);
  EXPECT_TRUE(doc->m_bHomeWriteProtected);
  EXPECT_EQ(doc->m_bExtraFlag, 9);
  EXPECT_TRUE(doc->HasContent());
  EXPECT_TRUE(doc->CanSave());
  EXPECT_TRUE(doc->UsesAutoDeviceAliases());  // home panels protected, first panel "home"
  // The read's progress reached the dialog, ending at 100.
  ASSERT_FALSE(world.host.runs[0].progress.empty());
  EXPECT_EQ(world.host.runs[0].progress.front(), 5);
  EXPECT_EQ(world.host.runs[0].progress.back(), 100);
  EXPECT_EQ(doc->hints.front(), app::kHintRebuild);
}

// ---- New configurations ----

TEST(Document, NewConfigurationHasTheModelsHomeGroupsAndNoContent) {
  struct Case {
    int row;
    std::vector<std::string> home;
  };
  const Case cases[] = {{kRowZandor, {"HOME"}}, {kRowRedidur, {"HOME", "SCROLL UP", "SCROLL DOWN"}}};
  for (const Case& c : cases) {
    DocWorld world(c.row);
    TestDocument* doc = world.New();
    EXPECT_EQ(KVFDocument::GetCurrentDocument(), doc);
    EXPECT_EQ(doc->title, "Untitled");
    EXPECT_EQ(Names(doc->HomeGroups()), c.home);
    EXPECT_EQ(doc->m_nGroupCount, 0);
    EXPECT_FALSE(doc->HasContent());
    EXPECT_FALSE(doc->CanSave());
    EXPECT_FALSE(doc->modified);
    doc->MarkModified(true);
    EXPECT_FALSE(doc->modified) << "without content nothing is marked";
    // A device gives content.
    doc->NewDevice(1);
    EXPECT_TRUE(doc->HasContent());
    EXPECT_TRUE(doc->CanSave());
    doc->MarkModified(true);
    EXPECT_TRUE(doc->modified);
  }
}

TEST(Document, FormatsThatMayNotBeSavedDisableSaving) {
  DocWorld world(kRowZandor);
  TestDocument* doc = world.New();
  doc->NewDevice(1);
  EXPECT_TRUE(doc->CanSave());
  doc->m_nFileFormatId = 0x10000 | 0x60301;
  EXPECT_FALSE(doc->CanSave());
}

// ---- Lists ----

TEST(Document, ListOperations) {
  DocWorld world(kRowZandor);
  TestDocument* doc = world.New();
  CDovDevice* a = doc->NewDevice(1);
  a->SetName("A");
  CDovDevice* b = doc->NewDevice(1);
  b->SetName("B");
  CDovDevice* m = doc->NewMacroGroup(2);
  m->SetName("M");
  EXPECT_EQ(doc->m_nGroupCount, 3);
  EXPECT_FALSE(doc->modified) << "adding does not mark";

  doc->MoveItem(1, b, a);  // B in front of A
  EXPECT_EQ(Names(doc->Devices()), (std::vector<std::string>{"B", "A"}));
  EXPECT_TRUE(doc->modified);
  doc->MoveItem(1, b, nullptr, 2);  // B to the end of the macro groups
  EXPECT_EQ(Names(doc->Devices()), (std::vector<std::string>{"A"}));
  EXPECT_EQ(Names(doc->MacroGroups()), (std::vector<std::string>{"M", "B"}));
  doc->MoveItem(2, b, a, 999);  // `a` is not among the macro groups: appended in the same section
  EXPECT_EQ(Names(doc->MacroGroups()), (std::vector<std::string>{"M", "B"}));
  doc->MoveItem(1, m, nullptr);  // not in that section: left alone
  EXPECT_EQ(Names(doc->MacroGroups()), (std::vector<std::string>{"M", "B"}));

  doc->ResetSection(2);
  EXPECT_EQ(doc->GetNextInSection(2), m);
  EXPECT_EQ(doc->GetNextInSection(2), b);
  EXPECT_EQ(doc->GetNextInSection(2), nullptr);
  EXPECT_EQ(doc->GetNextInSection(5), nullptr);

  EXPECT_TRUE(doc->ContainsGroup(b));
  doc->RemoveItem(1, b);  // not in section 1: left alone
  EXPECT_TRUE(doc->ContainsGroup(b));
  doc->RemoveItem(2, b);
  EXPECT_FALSE(doc->ContainsGroup(b));
  EXPECT_EQ(doc->m_nGroupCount, 2);
  doc->AddItem(3, nullptr);
  EXPECT_EQ(doc->m_nGroupCount, 2);

  // Panels in the all-panels order; buttons at any depth.
  auto* p1 = new CDovPanel(240, 219);
  p1->SetName("p1");
  auto* p2 = new CDovPanel(240, 219);
  p2->SetName("p2");
  doc->FirstHomeGroup()->AddPanel(p2, nullptr, false);
  a->AddPanel(p1, nullptr, false);
  auto* frame = new CDovFrame(50, 50);
  auto* button = new CDovButton(10, 10);
  frame->AddChild(button, 1, 1);
  p1->AddChild(frame, 0, 0);
  doc->ResetPanelIterator();
  EXPECT_EQ(doc->GetNextPanel(), p2);
  EXPECT_EQ(doc->GetNextPanel(), p1);
  EXPECT_EQ(doc->GetNextPanel(), nullptr);
  EXPECT_TRUE(doc->ContainsPanel(p1));
  EXPECT_TRUE(doc->ContainsElementButton(button));
  EXPECT_FALSE(doc->ContainsElementButton(frame)) << "the panel holding it decides: not a button";
  auto* loose = new CDovButton(10, 10);
  loose->AddRef();
  EXPECT_FALSE(doc->ContainsElementButton(loose));
  loose->Release();
  EXPECT_TRUE(doc->HasHomePanel());
  EXPECT_FALSE(doc->UsesAutoDeviceAliases());
  doc->m_bHomeWriteProtected = true;
  EXPECT_FALSE(doc->UsesAutoDeviceAliases()) << "the first home panel is not named \"home\"";
  p2->SetName("home");
  EXPECT_TRUE(doc->UsesAutoDeviceAliases());
  p2->SetName("Home");
  EXPECT_FALSE(doc->UsesAutoDeviceAliases()) << "the name is compared case-sensitively";
}

// ---- Home groups of a file ----

// Writes a configuration of four home groups (each with a panel) for the world's model.
std::string WriteFourHomeGroups(DocWorld& world, const std::string& name) {
  Groups groups;
  for (int i = 0; i < 4; ++i) {
    auto* g = new CDovDevice();
    g->SetName("H" + std::to_string(i));
    auto* p = new CDovPanel(240, world.model.context.GetScreenHeight());
    p->SetName("p" + std::to_string(i));
    g->AddPanel(p, nullptr, false);
    groups.section[0].push_back(g);
  }
  world.model.Open(groups.section[0], {}, {});
  std::vector<uint8_t> bytes;
  WriteOptions options;
  options.capability = world.model.context.CurrentModel().capabilities;
  EXPECT_EQ(WriteConfig(world.model, options, &bytes), kKVFOk);
  world.model.Open({}, {}, {});
  const std::string path = world.dir.File(name);
  WriteFileBytes(path, bytes);
  return path;
}

TEST(Document, ReadingKeepsTheHomeGroupsTheModelHasPlaceFor) {
  struct Case {
    int row;
    std::vector<std::string> kept;
  };
  const Case cases[] = {{kRowZandor, {"H0"}}, {kRowRedidur, {"H0", "SCROLL UP", "SCROLL DOWN"}}};
  for (const Case& c : cases) {
    DocWorld world(c.row);
    TestDocument* doc = world.Open(WriteFourHomeGroups(world, "four.kvf"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Names(doc->HomeGroups()), c.kept);
    EXPECT_EQ(doc->m_nGroupCount, static_cast<int>(c.kept.size()));
  }
}

TEST(Document, FormatsWithoutJumpsDropTheScrollGroupsWherever) {
  DocWorld world(kRowFarvelOld);
  TestDocument* doc = world.New();
  doc->NewDevice(0)->SetName("SCROLL UP");
  doc->NewDevice(0)->SetName("SCROLL DOWN");
  doc->NewDevice(1)->SetName("TV");
  doc->NewDevice(1)->SetName("SCROLL UP");
  doc->NewMacroGroup(2)->SetName("M");
  const std::string path = world.dir.File("noscroll.kvf");
  ASSERT_TRUE(doc->OnSaveDocument(path));
  const auto& progress = world.host.runs.back().progress;
  // Three groups written: 0, 21, 42 while they are added, then the writer's own values.
  ASSERT_GE(progress.size(), 3u);
  EXPECT_EQ(std::vector<int>(progress.begin(), progress.begin() + 3), (std::vector<int>{0, 21, 42}));
  for (size_t i = 0; i < 3; ++i) EXPECT_LT(progress[i], 64);

  ReadResult r = ReadConfig(ReadFileBytes(path));
  ASSERT_EQ(r.result, kKVFOk);
  std::vector<std::string> names;
  for (auto& s : r.groups.section)
    for (CDovDevice* g : s) names.push_back(g->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"HOME", "TV", "M"}));
}

// ---- Merge ----

TEST(Document, MergeAppendsTheFilesGroupsAndHomePanels) {
  DocWorld world(kRowZandor);
  TestDocument* doc = world.Open(CopyFixture(world, "rich_60301.kvf"));
  ASSERT_NE(doc, nullptr);
  const std::string other = CopyFixture(world, "rich_60301.kvf", "other.kvf");
  world.host.mergeAnswer = Answer::Merge;
  world.host.offer = true;
  doc->hints.clear();
  EXPECT_EQ(world.Open(other), nullptr) << "the new document is discarded";
  EXPECT_EQ(KVFDocument::GetCurrentDocument(), doc);
  EXPECT_EQ(world.host.mergeQuestions, 1);
  EXPECT_EQ(world.host.runs.back().caption, app::kCaptionMerging);
  EXPECT_EQ(Names(doc->HomeGroups()), (std::vector<std::string>{"*Home"}));
  EXPECT_EQ(PanelNames(doc->FirstHomeGroup()), (std::vector<std::string>{"home", "more", "home", "more"}));
  for (CDovPanel* p : doc->FirstHomeGroup()->Panels()) EXPECT_EQ(p->GetGroup(), doc->FirstHomeGroup());
  EXPECT_EQ(Names(doc->Devices()), (std::vector<std::string>{"-+TV", "-+TV"}));
  EXPECT_EQ(Names(doc->MacroGroups()), (std::vector<std::string>{"<Macros>", "<Macros>"}));
  EXPECT_TRUE(doc->modified);
  EXPECT_EQ(doc->hints, (std::vector<int>{app::kHintRebuild}));
  // No model question or conversion during the merge, the flag given back afterwards.
  EXPECT_EQ(world.host.offerLog, (std::vector<bool>{false, true}));
  EXPECT_EQ(TestDocument::alive, 1);

  // The merged configuration writes and reads back whole.
  const std::string saved = world.dir.File("merged.kvf");
  ASSERT_TRUE(doc->OnSaveDocument(saved));
  ReadResult r = ReadConfig(ReadFileBytes(saved));
  ASSERT_EQ(r.result, kKVFOk);
  EXPECT_EQ(r.groups.section[0][0]->Panels().size(), 4u);
  EXPECT_EQ(r.groups.section[1].size(), 2u);
}

TEST(Document, FailedOrCancelledMergeLeavesTheConfigurationUnchanged) {
  DocWorld world(kRowZandor);
  TestDocument* doc = world.Open(CopyFixture(world, "rich_60301.kvf"));
  ASSERT_NE(doc, nullptr);
  world.host.mergeAnswer = Answer::Merge;

  // A damaged file: the checksum region cut short.
  std::vector<uint8_t> bytes = ReadFileBytes(Fixture("kvf/rich_60301.kvf"));
  bytes.resize(bytes.size() / 2);
  const std::string damaged = world.dir.File("damaged.kvf");
  WriteFileBytes(damaged, bytes);
  EXPECT_EQ(world.Open(damaged), nullptr);
  // A cancel at the reader's first progress value.
  world.host.cancelAfterProgressCalls = 1;
  EXPECT_EQ(world.Open(CopyFixture(world, "rich_60301.kvf", "other.kvf")), nullptr);
  world.host.cancelAfterProgressCalls = -1;
  // A file that cannot be opened fails silently.
  EXPECT_FALSE(doc->MergeFile(world.dir.File("missing.kvf")));

  EXPECT_EQ(world.host.MessageTexts(), (std::vector<std::string>{"File is not a valid RC device configuration",
                                                                 "Merging of RC device configuration aborted"}));
  EXPECT_EQ(Names(doc->Devices()), (std::vector<std::string>{"-+TV"}));
  EXPECT_EQ(PanelNames(doc->FirstHomeGroup()), (std::vector<std::string>{"home", "more"}));
  EXPECT_FALSE(doc->modified);
  EXPECT_EQ(KVFDocument::GetCurrentDocument(), doc);
}

// ---- Revert and replace ----

TEST(Document, OpeningTheOpenFileAsksToRevert) {
  DocWorld world(kRowZandor);
  const std::string path = CopyFixture(world, "rich_60301.kvf");
  TestDocument* doc = world.Open(path);
  ASSERT_NE(doc, nullptr);
  doc->RemoveItem(1, doc->Devices()[0]);
  ASSERT_TRUE(doc->modified);

  // No: everything stays as it was.
  world.host.revertAnswer = false;
  EXPECT_EQ(world.Open(world.dir.path() + "/./rich_60301.kvf"), nullptr);
  EXPECT_EQ(world.host.revertQuestions, 1);
  EXPECT_EQ(world.host.mergeQuestions, 0);
  EXPECT_EQ(KVFDocument::GetCurrentDocument(), doc);
  EXPECT_TRUE(doc->modified);
  EXPECT_TRUE(doc->Devices().empty());

  // Yes: the saved version replaces it, without a save question.
  world.host.revertAnswer = true;
  TestDocument* reverted = world.Open(path);
  ASSERT_NE(reverted, nullptr);
  EXPECT_EQ(KVFDocument::GetCurrentDocument(), reverted);
  EXPECT_EQ(Names(reverted->Devices()), (std::vector<std::string>{"-+TV"}));
  EXPECT_TRUE(world.host.saveQuestions.empty());
  EXPECT_EQ(world.host.closes, 1);
  EXPECT_EQ(TestDocument::alive, 1);
}

// The class library makes a recent file's document with its tree view before the document reads
// the file: the open itself shows what was read in the views there are, into an empty editor and
// with Replace over an open configuration. The document keeps its file by the absolute name the
// working folder gave it at the open, which a later working folder cannot change.
TEST(Document, AnOpenShowsItsTreeInAViewMadeBeforeTheReadAndKeepsTheAbsolutePath) {
  DocWorld world(kRowZandor);
  CopyFixture(world, "rich_60301.kvf", "first.kvf");
  CopyFixture(world, "rich_60301.kvf", "second.kvf");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(world.dir.path());
  const std::string folder = std::filesystem::current_path().string();
  world.host.mergeAnswer = Answer::Replace;
  for (const char* name : {"first.kvf", "second.kvf"}) {
    SCOPED_TRACE(name);
    FakeTree tree;
    app::KVFTreeController controller(tree);
    auto* doc = new TestDocument;
    controller.SetDocument(doc);
    doc->tree = &controller;
    const bool opened = doc->OnOpenDocument(name);
    doc->tree = nullptr;
    if (!opened) {
      delete doc;
      ADD_FAILURE() << "not opened";
      continue;
    }
    EXPECT_EQ(doc->GetPathName(), folder + "/" + name);
    EXPECT_EQ(doc->title, name);
    EXPECT_EQ(tree.ChildTexts(controller.homeRoot()), (std::vector<std::string>{"System Properties", "home", "[more]"}));
    EXPECT_EQ(tree.ChildTexts(controller.devicesRoot()), (std::vector<std::string>{"-+TV"}));
  }
  EXPECT_EQ(world.host.mergeQuestions, 1);
  std::filesystem::current_path(before);
}

// A file that cannot be read as a configuration is reported with the reason, the system's or the
// reader's, and the open counts as a failed read (a recent-file entry then goes); a question the
// user declines is no failed read.
TEST(Document, AFileThatCannotBeReadIsReportedWithItsReason) {
  DocWorld world(kRowZandor);
  const std::string folder = world.dir.File("folder.kvf");
  std::filesystem::create_directory(folder);
  const std::string fifo = world.dir.File("fifo.kvf");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string locked = CopyFixture(world, "rich_60301.kvf", "locked.kvf");
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  const std::string large = world.dir.File("large.kvf");
  WriteFileBytes(large, {});
  ASSERT_EQ(::truncate(large.c_str(), 64 * 1024 * 1024 + 1), 0);
  struct Case {
    std::string path, reason;
  };
  std::vector<Case> cases = {{folder, "it is a folder"},
                             {fifo, "it is not a regular file"},
                             {world.dir.File("missing.kvf"), "No such file or directory"},
                             {large, "it is larger than 67108864 bytes"}};
  if (::geteuid() == 0) {
    std::cout << "[ SKIPPED  ] the unreadable-file row: root reads a file of mode 000" << std::endl;
  } else {
    cases.push_back({locked, "Permission denied"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    world.host.messages.clear();
    auto* doc = new TestDocument;
    EXPECT_FALSE(doc->OnOpenDocument(c.path));
    EXPECT_TRUE(doc->ReadFailed());
    delete doc;
    EXPECT_EQ(world.host.MessageTexts(), (std::vector<std::string>{"Cannot open the file " + c.path + ": " + c.reason}));
  }
  // With a configuration open, Cancel at the merge question is no failed read.
  TestDocument* open = world.Open(CopyFixture(world, "rich_60301.kvf", "open.kvf"));
  ASSERT_NE(open, nullptr);
  world.host.messages.clear();
  world.host.mergeAnswer = Answer::Cancel;
  auto* doc = new TestDocument;
  EXPECT_FALSE(doc->OnOpenDocument(fifo));
  EXPECT_FALSE(doc->ReadFailed());
  delete doc;
  EXPECT_TRUE(world.host.messages.empty());
  EXPECT_EQ(KVFDocument::GetCurrentDocument(), open);
}

// The document keeps its file under a name whose folder is the one the file system means: ".." and
// a linked folder resolved (a textual clean-up of "link/.." would name another folder), while a
// linked file keeps the link's own name.
TEST(Document, TheKeptPathNamesTheFolderAsTheFileSystemDoes) {
  DocWorld world(kRowZandor);
  const std::string root = std::filesystem::canonical(world.dir.path()).string();
  std::filesystem::create_directories(root + "/q/sub/deep");
  CopyFixture(world, "rich_60301.kvf", "q/x.kvf");
  CopyFixture(world, "rich_60301.kvf", "q/sub/y.kvf");
  std::filesystem::create_directory_symlink(root + "/q/sub/deep", root + "/linked");
  std::filesystem::create_symlink(root + "/q/x.kvf", root + "/q/sub/link.kvf");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(root + "/q/sub");
  world.host.mergeAnswer = Answer::Replace;
  world.host.revertAnswer = true;
  const std::pair<std::string, std::string> cases[] = {
      {"../x.kvf", root + "/q/x.kvf"},
      {"./../sub/y.kvf", root + "/q/sub/y.kvf"},
      {root + "/linked/../y.kvf", root + "/q/sub/y.kvf"},
      {"link.kvf", root + "/q/sub/link.kvf"},
  };
  for (const auto& [named, kept] : cases) {
    SCOPED_TRACE(named);
    TestDocument* doc = world.Open(named);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetPathName(), kept);
  }
  std::filesystem::current_path(before);
}

TEST(Document, ReplaceAsksToSaveAndClosesTheOldOneOnlyAfterASuccessfulRead) {
  DocWorld world(kRowZandor);
  const std::string first = CopyFixture(world, "rich_60301.kvf", "first.kvf");
  const std::string second = CopyFixture(world, "rich_60301.kvf", "second.kvf");
  const std::string empty = world.dir.File("empty.kvf");
  WriteFileBytes(empty, {});
  TestDocument* doc = world.Open(first);
  ASSERT_NE(doc, nullptr);
  doc->MarkModified(true);
  world.host.mergeAnswer = Answer::Replace;

  // Cancel at the save question.
  world.host.saveAnswer = Save::Cancel;
  EXPECT_EQ(world.Open(second), nullptr);
  EXPECT_EQ(world.host.saveQuestions, (std::vector<std::string>{"first.kvf"}));
  EXPECT_TRUE(doc->modified);

  // No (give the changes up), then the file fails to read: the old configuration stays current and
  // keeps its changes marked.
  world.host.saveAnswer = Save::No;
  EXPECT_EQ(world.Open(empty), nullptr);
  EXPECT_EQ(world.host.MessageTexts(), (std::vector<std::string>{"File is not a valid RC device configuration"}));
  EXPECT_EQ(KVFDocument::GetCurrentDocument(), doc);
  EXPECT_TRUE(doc->modified);
  EXPECT_FALSE(doc->IsCloseApproved());
  EXPECT_EQ(world.host.closes, 0);

  // No, and the file reads: the old configuration is closed without another question.
  TestDocument* replaced = world.Open(second);
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(KVFDocument::GetCurrentDocument(), replaced);
  EXPECT_EQ(world.host.closes, 1);
  EXPECT_EQ(world.host.closedModifiedFlags, (std::vector<bool>{false}));
  EXPECT_EQ(world.host.saveQuestions.size(), 3u);
  EXPECT_EQ(TestDocument::alive, 1);
}

TEST(Document, ReplaceWithYesSavesFirst) {
  DocWorld world(kRowZandor);
  const std::string first = CopyFixture(world, "rich_60301.kvf", "first.kvf");
  TestDocument* doc = world.Open(first);
  ASSERT_NE(doc, nullptr);
  doc->RemoveItem(2, doc->MacroGroups()[0]);
  world.host.mergeAnswer = Answer::Replace;
  world.host.saveAnswer = Save::Yes;
  TestDocument* second = world.Open(CopyFixture(world, "rich_60301.kvf", "second.kvf"));
  ASSERT_NE(second, nullptr);
  ReadResult r = ReadConfig(ReadFileBytes(first));
  ASSERT_EQ(r.result, kKVFOk);
  EXPECT_TRUE(r.groups.section[2].empty()) << "the first file was saved with its change";
}

TEST(Document, AFailedOpenGivesThePreviousModelBackWithTheConfiguration) {
  // The reader settles the model of the file it reads before it finds the damage: the model that
  // was chosen for the bad file must not stay behind under the previous configuration.
  auto head = [](const char* file, size_t n) {
    std::vector<uint8_t> b = ReadFileBytes(Fixture(std::string("kvf/") + file));
    b.resize(std::min(n, b.size()));
    return b;
  };
  std::vector<uint8_t> random(700);
  uint32_t x = 12345;
  for (uint8_t& b : random) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
  struct Case {
    const char* what;
    int row;
    const char* current;
    std::vector<uint8_t> bad;
  };
  const Case cases[] = {
      {"colour, truncated grey file", kRowZandor, "rich_60301.kvf", head("rich_1.kvf", 400)},
      {"colour, truncated Velmar file", kRowZandor, "rich_60301.kvf", head("rich_60001.kvf", 400)},
      {"colour, random bytes", kRowZandor, "rich_60301.kvf", random},
      {"colour, empty file", kRowZandor, "rich_60301.kvf", {}},
      {"grey, truncated colour file", kRowVelmar, "rich_60001.kvf", head("rich_60301.kvf", 400)},
      {"grey, random bytes", kRowVelmar, "rich_60001.kvf", random},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DocWorld world(c.row);
    const std::string path = CopyFixture(world, c.current);
    TestDocument* doc = world.Open(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->FileSave());
    const std::vector<uint8_t> saved = ReadFileBytes(path);
    const uint32_t format = doc->m_nFormatId;

    const std::string bad = world.dir.File("bad.kvf");
    WriteFileBytes(bad, c.bad);
    world.model.context.switchToFileModel = true;
    world.host.mergeAnswer = Answer::Replace;
    EXPECT_EQ(world.Open(bad), nullptr);
    EXPECT_EQ(KVFDocument::GetCurrentDocument(), doc);
    EXPECT_EQ(world.model.context.CurrentModelRow(), c.row);
    EXPECT_EQ(doc->m_nFormatId, format);

    WriteFileBytes(path, {});
    ASSERT_TRUE(doc->FileSave());
    EXPECT_EQ(HexDump(ReadFileBytes(path)), HexDump(saved));
  }
}

TEST(Document, OpeningIntoAConfigurationWithoutContentAsksNothing) {
  DocWorld world(kRowZandor);
  world.New();
  TestDocument* doc = world.Open(CopyFixture(world, "rich_60301.kvf"));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(world.host.mergeQuestions + world.host.revertQuestions, 0);
  EXPECT_EQ(world.host.closes, 1);
  EXPECT_EQ(KVFDocument::GetCurrentDocument(), doc);
}

TEST(Document, ZeroLengthAndMissingFilesGiveOneMessage) {
  DocWorld world(kRowZandor);
  TestDocument* current = world.New();
  const std::string empty = world.dir.File("empty.kvf");
  WriteFileBytes(empty, {});
  EXPECT_EQ(world.Open(empty), nullptr);
  EXPECT_TRUE(world.host.runs.empty()) << "nothing reached a worker";
  ASSERT_EQ(world.host.messages.size(), 1u);
  EXPECT_EQ(world.host.messages[0].id, 57370u);
  EXPECT_EQ(world.host.messages[0].icon, IDocumentHost::Icon::Warning);

  world.host.messages.clear();
  EXPECT_EQ(world.Open(world.dir.File("missing.kvf")), nullptr);
  ASSERT_EQ(world.host.messages.size(), 1u);
  EXPECT_NE(world.host.messages[0].text.find("missing.kvf"), std::string::npos);
  EXPECT_EQ(KVFDocument::GetCurrentDocument(), current);
  EXPECT_EQ(ConfigurationScope(), current);
}

// A read the user cancelled is no failed read: the file is not taken for unreadable (a recent-file
// entry stays), and the start-up opens a new configuration instead.
TEST(Document, ReadFailuresAreReportedByTheWorkerOnly) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int cancelAfter, cancelAt;
    const char* message;
    bool cancelled;
  };
  std::vector<uint8_t> good = ReadFileBytes(Fixture("kvf/rich_60301.kvf"));
  std::vector<uint8_t> noMarker = good;
  noMarker[32] = 'X';
  const Case cases[] = {
      {"no KVF marker", noMarker, -1, -1, "File is not a valid RC device configuration", false},
      {"short header", {0x00, 0x01, 0x02}, -1, -1, "File is not a valid RC device configuration", false},
      {"cancelled at once", good, 1, -1, "Loading of RC device configuration aborted", true},
      {"cancelled at the end", good, -1, 100, "Loading of RC device configuration aborted", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DocWorld world(kRowZandor);
    const std::string path = world.dir.File("file.kvf");
    WriteFileBytes(path, c.bytes);
    world.host.cancelAfterProgressCalls = c.cancelAfter;
    world.host.cancelAtValue = c.cancelAt;
    auto* doc = new TestDocument;
    EXPECT_FALSE(doc->OnOpenDocument(path));
    EXPECT_EQ(doc->ReadCancelled(), c.cancelled);
    EXPECT_EQ(doc->ReadFailed(), !c.cancelled);
    delete doc;
    EXPECT_EQ(world.host.MessageTexts(), (std::vector<std::string>{c.message}));
    EXPECT_EQ(TestDocument::alive, 0);
  }
}

// ---- Saving ----

TEST(Document, SavingNeverTouchesNeighboursOrLeavesFilesBehind) {
  // The old backup took the path less its last three characters plus "tmp": "x.tmp" was its own
  // backup, "ab" became "tmp", and an "a.tmp" beside "a.kvf" was overwritten and deleted.
  struct Case {
    const char* file;
    const char* neighbour;
  };
  const Case cases[] = {{"x.tmp", nullptr}, {"ab", "tmp"}, {"a.kvf", "a.tmp"}, {"config", "cotmp"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    DocWorld world(kRowZandor);
    TestDocument::aliasesAsWritten = true;
    const std::vector<uint8_t> golden = ReadFileBytes(Fixture("kvf/rich_60301.kvf"));
    const std::string path = CopyFixture(world, "rich_60301.kvf", c.file);
    const std::vector<uint8_t> precious = {'k', 'e', 'e', 'p'};
    if (c.neighbour) WriteFileBytes(world.dir.File(c.neighbour), precious);
    const std::vector<std::string> before = FolderListing(world.dir.path());
    TestDocument* doc = world.Open(path);
    ASSERT_NE(doc, nullptr);
    doc->MarkModified(true);
    ASSERT_TRUE(doc->FileSave());
    EXPECT_EQ(HexDump(ReadFileBytes(path)), HexDump(golden));
    if (c.neighbour) {
      EXPECT_EQ(ReadFileBytes(world.dir.File(c.neighbour)), precious);
    }
    EXPECT_EQ(FolderListing(world.dir.path()), before);
    EXPECT_FALSE(doc->modified);
    EXPECT_EQ(doc->title, c.file);
  }
}

TEST(Document, SavingThroughALinkReplacesItsTarget) {
  DocWorld world(kRowZandor);
  TestDocument::aliasesAsWritten = true;
  const std::string target = CopyFixture(world, "empty_60301.kvf", "target.kvf");
  const std::string link = world.dir.File("link.kvf");
  std::filesystem::create_symlink(target, link);
  TestDocument* doc = world.Open(CopyFixture(world, "rich_60301.kvf"));
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->OnSaveDocument(link));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(HexDump(ReadFileBytes(target)), HexDump(ReadFileBytes(Fixture("kvf/rich_60301.kvf"))));
}

TEST(Document, FailedSavesKeepTheOldFileAndTheChanges) {
  struct Case {
    const char* what;
    int cancelAfter, cancelAt;
    uint32_t memory;
    const char* message;
  };
  const Case cases[] = {
      {"cancelled while groups are added", 1, -1, 1404 * 1024, "Saving of RC device configuration aborted"},
      {"cancelled at the end", -1, 100, 1404 * 1024, "Saving of RC device configuration aborted"},
      {"too large for the model's memory", -1, -1, 100, "too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DocWorld world(kRowZandor);
    const std::string path = CopyFixture(world, "rich_60301.kvf");
    TestDocument* doc = world.Open(path);
    ASSERT_NE(doc, nullptr);
    doc->RemoveItem(1, doc->Devices()[0]);
    world.model.context.SetMemoryLimit(c.memory);
    world.host.cancelAfterProgressCalls = c.cancelAfter;
    world.host.cancelAtValue = c.cancelAt;
    const std::vector<std::string> before = FolderListing(world.dir.path());
    EXPECT_FALSE(doc->FileSave());
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(Fixture("kvf/rich_60301.kvf")));
    EXPECT_EQ(FolderListing(world.dir.path()), before);
    EXPECT_TRUE(doc->modified);
    EXPECT_FALSE(doc->m_bWriteOk);
    EXPECT_EQ(world.host.MessageTexts(), (std::vector<std::string>{c.message}));
    EXPECT_FALSE(world.host.runs.back().report.ok);
  }
}

TEST(Document, AWriteThatCannotReachTheDiskReportsAnError) {
  DocWorld world(kRowZandor);
  TestDocument* doc = world.Open(CopyFixture(world, "rich_60301.kvf"));
  ASSERT_NE(doc, nullptr);
  const std::string target = world.dir.File("no/such/folder/x.kvf");
  EXPECT_FALSE(doc->OnSaveDocument(target));
  const std::vector<std::string> shown = world.host.MessageTexts();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("Error saving RC device configuration\n" + target + "\n", 0), 0u) << shown[0];
  EXPECT_NE(shown[0].find("No such file or directory"), std::string::npos) << shown[0];
}

TEST(Document, AReadOnlyFileGoesToSaveAs) {
  DocWorld world(kRowZandor);
  const std::string path = CopyFixture(world, "rich_60301.kvf", "locked.kvf");
  TestDocument* doc = world.Open(path);
  ASSERT_NE(doc, nullptr);
  doc->RemoveItem(2, doc->MacroGroups()[0]);
  ::chmod(path.c_str(), 0444);
  const std::vector<uint8_t> old = ReadFileBytes(path);

  // Cancel: nothing is written.
  world.host.okAnswer = false;
  EXPECT_FALSE(doc->FileSave());
  ASSERT_EQ(world.host.okCancel.size(), 1u);
  EXPECT_EQ(world.host.okCancel[0].first, 61447u);
  EXPECT_EQ(world.host.okCancel[0].second, path + "\n\nThis file is read-only.  You must save to a different filename.");
  EXPECT_TRUE(world.host.fileRequests.empty());

  // OK, then leaving the dialog: nothing is written either.
  world.host.okAnswer = true;
  EXPECT_FALSE(doc->FileSave());
  ASSERT_EQ(world.host.fileRequests.size(), 1u);
  EXPECT_EQ(world.host.fileRequests[0].title, "Save as");
  EXPECT_EQ(world.host.fileRequests[0].initialPath, "");
  EXPECT_EQ(ReadFileBytes(path), old);
  EXPECT_EQ(doc->GetPathName(), path);

  // OK and a file: the configuration is saved there and takes its name.
  const std::string chosen = world.dir.File("chosen.kvf");
  world.host.fileAnswers.push_back({chosen, 1});
  EXPECT_TRUE(doc->FileSave());
  EXPECT_EQ(ReadFileBytes(path), old);
  EXPECT_EQ(doc->GetPathName(), chosen);
  EXPECT_EQ(doc->title, "chosen.kvf");
  EXPECT_FALSE(doc->modified);
  ReadResult r = ReadConfig(ReadFileBytes(chosen));
  ASSERT_EQ(r.result, kKVFOk);
  EXPECT_TRUE(r.groups.section[2].empty());
}

TEST(Document, ExportToAReadOnlyFileKeepsTheDocumentsPath) {
  DocWorld world(kRowZandor);
  TestDocument::aliasesAsWritten = true;
  const std::string path = CopyFixture(world, "rich_60301.kvf");
  TestDocument* doc = world.Open(path);
  ASSERT_NE(doc, nullptr);
  const std::string locked = CopyFixture(world, "empty_60301.kvf", "locked.kvf");
  ::chmod(locked.c_str(), 0444);
  const std::string other = world.dir.File("other.kvf");
  world.host.exportRows = {6};
  world.host.okAnswer = true;
  world.host.fileAnswers = {{locked, 1}, {other, 1}};
  EXPECT_TRUE(doc->ExportConfiguration());
  EXPECT_EQ(HexDump(ReadFileBytes(other)), HexDump(ReadFileBytes(Fixture("kvf/rich_60301.kvf"))));
  EXPECT_EQ(doc->GetPathName(), path);
  EXPECT_EQ(doc->title, "rich_60301.kvf");
  EXPECT_EQ(world.host.targets, (std::vector<int>{6, 0}));
}

// A configuration takes a file's name only once it was written there, and the name of the file that
// was written: a failed, refused or cancelled save leaves its path, title and modified flag as they
// were. Beside the configuration's own file lies an unrelated read-only ro.kvf; a plain save after
// each case (ro.kvf writable again) goes where the configuration's path now leads, never to ro.kvf.
TEST(Document, AConfigurationTakesAPathOnlyOnceItWasWrittenThere) {
  enum Command { kSaveAs, kFirstSave };
  struct Row {
    const char* what;
    Command command;
    std::vector<std::string> chosen;  // the file dialogs' answers, in order (names in the folder)
    bool okAtReadOnly;
    bool saved;
    const char* path;  // "" for no path
    const char* title;
    std::vector<std::string> written;  // the files that exist with the configuration's bytes
  };
  const Row rows[] = {
      {"Save As succeeds", kSaveAs, {"new.kvf"}, false, true, "new.kvf", "new.kvf", {"new.kvf"}},
      {"Save As into a folder that is a file", kSaveAs, {"blocked/x.kvf"}, false, false, "mine.kvf", "mine.kvf", {}},
      {"read-only, then another name", kSaveAs, {"ro.kvf", "alt.kvf"}, true, true, "alt.kvf", "alt.kvf", {"alt.kvf"}},
      {"read-only, then Cancel", kSaveAs, {"ro.kvf"}, false, false, "mine.kvf", "mine.kvf", {}},
      {"read-only, then the file dialog left", kSaveAs, {"ro.kvf"}, true, false, "mine.kvf", "mine.kvf", {}},
      {"read-only, then a name that fails", kSaveAs, {"ro.kvf", "blocked/x.kvf"}, true, false, "mine.kvf", "mine.kvf",
       {}},
      {"untitled, first save fails", kFirstSave, {"blocked/x.kvf"}, false, false, "", "Untitled", {}},
      {"untitled, first save to read-only, then another name", kFirstSave, {"ro.kvf", "alt.kvf"}, true, true,
       "alt.kvf", "alt.kvf", {"alt.kvf"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    DocWorld world(kRowZandor);
    const std::string mine = CopyFixture(world, "rich_60301.kvf", "mine.kvf");
    const std::string ro = CopyFixture(world, "rich_60001.kvf", "ro.kvf");
    ::chmod(ro.c_str(), 0444);
    WriteFileBytes(world.dir.File("blocked"), {'x'});
    const std::vector<uint8_t> mineBytes = ReadFileBytes(mine), roBytes = ReadFileBytes(ro);
    TestDocument* doc = row.command == kSaveAs ? world.Open(mine) : world.New();
    ASSERT_NE(doc, nullptr);
    if (row.command == kFirstSave) doc->NewDevice(1)->SetName("TV");
    doc->MarkModified(true);
    ASSERT_TRUE(doc->modified);
    const std::string title = doc->title;
    for (const std::string& name : row.chosen) world.host.fileAnswers.push_back({world.dir.File(name), 1});
    world.host.okAnswer = row.okAtReadOnly;

    EXPECT_EQ(row.command == kSaveAs ? doc->FileSaveAs() : doc->FileSave(), row.saved);
    EXPECT_EQ(doc->GetPathName(), *row.path ? world.dir.File(row.path) : std::string());
    EXPECT_EQ(doc->title, row.title);
    EXPECT_EQ(doc->modified, !row.saved);
    EXPECT_EQ(ReadFileBytes(mine), mineBytes);
    EXPECT_EQ(ReadFileBytes(ro), roBytes);
    std::vector<std::string> written;
    for (const char* name : {"new.kvf", "alt.kvf", "x.kvf"})
      if (std::filesystem::exists(world.dir.File(name))) written.push_back(name);
    EXPECT_EQ(written, row.written);
    for (const std::string& name : written) {
      ReadResult r = ReadConfig(ReadFileBytes(world.dir.File(name)));
      EXPECT_EQ(r.result, kKVFOk) << name;
    }
    if (!row.saved) {
      EXPECT_EQ(doc->title, title);
    }

    // The user makes ro.kvf writable again and saves: the configuration's own file is written (an
    // untitled one asks for a name, and the dialog is left).
    ::chmod(ro.c_str(), 0644);
    doc->MarkModified(true);
    world.host.fileAnswers.clear();
    const std::string path = doc->GetPathName();
    EXPECT_EQ(doc->FileSave(), !path.empty());
    EXPECT_EQ(ReadFileBytes(ro), roBytes) << "a plain save replaced ro.kvf";
  }
}

// A write that fails says so with the file's name and the system's reason on the lines under the
// message, and leaves the configuration's path and modified flag.
TEST(Document, AFailedWriteNamesTheFileAndTheReason) {
  DocWorld world(kRowZandor);
  const std::string mine = CopyFixture(world, "rich_60301.kvf", "mine.kvf");
  TestDocument* doc = world.Open(mine);
  ASSERT_NE(doc, nullptr);
  doc->MarkModified(true);
  WriteFileBytes(world.dir.File("blocked"), {'x'});
  const std::string target = world.dir.File("blocked/x.kvf");
  world.host.fileAnswers.push_back({target, 1});
  EXPECT_FALSE(doc->FileSaveAs());
  const std::vector<std::string> shown = world.host.MessageTexts();
  ASSERT_EQ(shown.size(), 1u);
  const std::string head = "Error saving RC device configuration\n" + target + "\n";
  EXPECT_EQ(shown[0].substr(0, head.size()), head) << shown[0];
  EXPECT_NE(shown[0].find("Not a directory"), std::string::npos) << shown[0];
  EXPECT_EQ(std::count(shown[0].begin(), shown[0].end(), '\n'), 2) << shown[0];
  EXPECT_EQ(doc->GetPathName(), mine);
  EXPECT_TRUE(doc->modified);
}

// An export keeps the configuration's path, title and modified flag, except when it wrote another
// model's format over the configuration's own file: the configuration is then marked modified, as
// it is saved nowhere in its own format any more, and its next save writes that format back.
TEST(Document, AnExportOverTheOwnFileInAnotherFormatMarksTheConfigurationModified) {
  struct Row {
    const char* what;
    int exportRow;
    const char* file;
    uint32_t format;
    bool modified;
  };
  const Row rows[] = {
      {"Velmar over the own file", kRowVelmar, "mine.kvf", 0x60001, true},
      {"Velmar to another file", kRowVelmar, "other.kvf", 0x60001, false},
      {"Ombrin (the same format) over the own file", 6, "mine.kvf", 0x60301, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    DocWorld world(kRowZandor);
    TestDocument::aliasesAsWritten = true;
    const std::string mine = CopyFixture(world, "rich_60301.kvf", "mine.kvf");
    TestDocument* doc = world.Open(mine);
    ASSERT_NE(doc, nullptr);
    world.host.exportRows = {row.exportRow};
    world.host.fileAnswers.push_back({world.dir.File(row.file), 1});
    EXPECT_TRUE(doc->ExportConfiguration());
    EXPECT_EQ(BE32At(ReadFileBytes(world.dir.File(row.file)), 36), row.format);
    EXPECT_EQ(doc->GetPathName(), mine);
    EXPECT_EQ(doc->title, "mine.kvf");
    EXPECT_EQ(doc->modified, row.modified);
    doc->MarkModified(true);
    ASSERT_TRUE(doc->FileSave());
    EXPECT_EQ(HexDump(ReadFileBytes(mine)), HexDump(ReadFileBytes(Fixture("kvf/rich_60301.kvf"))));
  }
}

// A file of another format opened for a model whose format holds less (the default family's):
// the first save over that file says which format it gets and that what that format cannot hold is
// left out. No writes nothing and keeps the configuration modified; Yes writes the model's format,
// and the next save asks nothing. Saving through Save As under the same name, or through the save
// question of a close, is the same save.
TEST(Document, TheFirstSaveOverAFileOfAnotherFormatAsks) {
  struct Row {
    const char* file;
    uint32_t fileFormat;
  };
  const Row rows[] = {{"rich_a01.kvf", 0xA01}, {"rich_1.kvf", 0x1}, {"rich_b01.kvf", 0xB01}};
  enum Way { kSave, kSaveAsTheSameName, kCloseQuestion };
  for (const Row& row : rows) {
    for (Way way : {kSave, kSaveAsTheSameName, kCloseQuestion}) {
      for (bool yes : {false, true}) {
        SCOPED_TRACE(std::string(row.file) + " way " + std::to_string(way) + (yes ? " Yes" : " No"));
        DocWorld world(kRowZandor);
        const std::string mine = CopyFixture(world, row.file, "mine.kvf");
        const std::vector<uint8_t> before = ReadFileBytes(mine);
        TestDocument* doc = world.Open(mine);
        ASSERT_NE(doc, nullptr);
        EXPECT_FALSE(doc->modified);
        ASSERT_EQ(BE32At(before, 36), row.fileFormat);
        doc->NewDevice(1)->SetName("DVD");
        doc->MarkModified(true);
        world.host.yesNoAnswer = yes;
        bool saved = false;
        switch (way) {
          case kSave: saved = doc->FileSave(); break;
          case kSaveAsTheSameName:
            world.host.fileAnswers.push_back({mine, 1});
            saved = doc->FileSaveAs();
            break;
          case kCloseQuestion:
            world.host.saveAnswer = IDocumentHost::SaveAnswer::Yes;
            saved = doc->SaveModified();
            break;
        }
        ASSERT_EQ(world.host.yesNo.size(), 1u);
        EXPECT_EQ(world.host.yesNo[0], mine + " already exists.\nIt will be written in the Zandor format; what that "
                                              "format cannot hold will be left out.\nDo you want to replace it?");
        EXPECT_EQ(saved, yes);
        const std::vector<uint8_t> after = ReadFileBytes(mine);
        if (!yes) {
          EXPECT_EQ(after, before) << "No keeps every byte";
          EXPECT_TRUE(doc->modified);
          EXPECT_EQ(doc->GetPathName(), mine);
          continue;
        }
        EXPECT_EQ(BE32At(after, 36), 0x60301u);
        EXPECT_FALSE(doc->modified);
        // The file holds the configuration's format now: the next save is an ordinary one.
        doc->MarkModified(true);
        ASSERT_TRUE(doc->FileSave());
        EXPECT_EQ(world.host.yesNo.size(), 1u);
        EXPECT_FALSE(doc->OwnFileHoldsOtherFormat());
      }
    }
  }
  // A file of the configuration's own format is saved over as ever.
  DocWorld world(kRowZandor);
  const std::string own = CopyFixture(world, "rich_60301.kvf", "own.kvf");
  TestDocument* doc = world.Open(own);
  ASSERT_NE(doc, nullptr);
  EXPECT_FALSE(doc->OwnFileHoldsOtherFormat());
  doc->MarkModified(true);
  ASSERT_TRUE(doc->FileSave());
  EXPECT_TRUE(world.host.yesNo.empty());
}

TEST(Document, FirstSaveOfANewConfigurationAsksForAName) {
  DocWorld world(kRowZandor);
  TestDocument* doc = world.New();
  doc->NewDevice(1)->SetName("TV");
  doc->MarkModified(true);
  EXPECT_FALSE(doc->FileSave()) << "the dialog was left";
  EXPECT_TRUE(doc->modified);
  const std::string path = world.dir.File("new.kvf");
  world.host.fileAnswers.push_back({path, 1});
  EXPECT_TRUE(doc->FileSave());
  EXPECT_EQ(doc->GetPathName(), path);
  EXPECT_EQ(doc->title, "new.kvf");
  EXPECT_FALSE(doc->modified);
  EXPECT_EQ(world.host.fileRequests.back().filter, world.host.OpenFilter());
}

TEST(Document, SaveQuestionOfAModifiedDocument) {
  DocWorld world(kRowZandor);
  const std::string path = CopyFixture(world, "rich_60301.kvf");
  TestDocument* doc = world.Open(path);
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(doc->SaveModified()) << "an unmodified document asks nothing";
  EXPECT_TRUE(world.host.saveQuestions.empty());
  doc->RemoveItem(1, doc->Devices()[0]);
  world.host.saveAnswer = Save::Cancel;
  EXPECT_FALSE(doc->SaveModified());
  world.host.saveAnswer = Save::No;
  EXPECT_TRUE(doc->SaveModified());
  EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(Fixture("kvf/rich_60301.kvf")));
  world.host.saveAnswer = Save::Yes;
  EXPECT_TRUE(doc->SaveModified());
  EXPECT_FALSE(doc->modified);
  EXPECT_EQ(world.host.saveQuestions.size(), 3u);
  EXPECT_TRUE(ReadConfig(ReadFileBytes(path)).groups.section[1].empty());
}

// ---- The worker's rules ----

TEST(Worker, ResultsGiveTheirMessages) {
  struct Case {
    WorkerRun run;
    int result;
    const char* text;
    bool tooLarge, ok;
  };
  const Case cases[] = {
      {WorkerRun::Read, 0, "", false, false},
      {WorkerRun::Merge, 0, "", false, false},
      {WorkerRun::Write, 0, "", false, true},
      {WorkerRun::Read, 8, "Loading of RC device configuration aborted", false, false},
      {WorkerRun::Merge, 8, "Merging of RC device configuration aborted", false, false},
      {WorkerRun::Write, 8, "Saving of RC device configuration aborted", false, false},
      {WorkerRun::Write, 4, "", true, false},
      {WorkerRun::Read, 4, "File is not a valid RC device configuration", false, false},
      {WorkerRun::Merge, 5, "File is not a valid RC device configuration", false, false},
      {WorkerRun::Read, 1, "File is not a valid RC device configuration", false, false},
      {WorkerRun::Write, 6, "Error saving RC device configuration", false, false},
      {WorkerRun::Write, 5, "Error saving RC device configuration", false, false},
  };
  for (const Case& c : cases) {
    const app::WorkerReport r = app::DescribeWorkerResult(c.run, c.result);
    EXPECT_EQ(r.text, c.text) << static_cast<int>(c.run) << " " << c.result;
    EXPECT_EQ(r.tooLarge, c.tooLarge) << c.result;
    EXPECT_EQ(r.ok, c.ok) << c.result;
  }
  EXPECT_EQ(app::DescribeWorkerResult(WorkerRun::Write, 4).stringId, 57385u);
  // A failed write carries what the job told under its message; no other result does.
  EXPECT_EQ(app::DescribeWorkerResult(WorkerRun::Write, 6, "/d/a.kvf\nwhy").text,
            "Error saving RC device configuration\n/d/a.kvf\nwhy");
  EXPECT_EQ(app::DescribeWorkerResult(WorkerRun::Write, 8, "/d/a.kvf\nwhy").text, "Saving of RC device configuration aborted");
  EXPECT_EQ(app::DescribeWorkerResult(WorkerRun::Write, 0, "/d/a.kvf").text, "");
}

TEST(Worker, ProgressMovesTheBarUntilDoneAndAnswersTheCancelRequest) {
  app::WorkerStatus status;
  std::vector<int> shown;
  auto show = [&](int v) { shown.push_back(v); };
  EXPECT_TRUE(app::WorkerProgress(status, 5, show));
  EXPECT_TRUE(app::WorkerProgress(status, 100, show));
  EXPECT_TRUE(app::WorkerProgress(status, 101, show));
  status.cancelRequested = true;
  EXPECT_FALSE(app::WorkerProgress(status, 50, show));
  status.done = true;
  EXPECT_FALSE(app::WorkerProgress(status, 60, show));
  EXPECT_EQ(shown, (std::vector<int>{5, 100, 50}));

  // A job that throws ends as a failure of the medium, and the result comes before done.
  app::WorkerStatus s2;
  app::RunWorkerJob(s2, [](const KVFProgress&) -> int { throw std::bad_alloc(); }, nullptr);
  EXPECT_TRUE(s2.done.load());
  EXPECT_EQ(s2.result.load(), kKVFFailed);
}

}  // namespace
}  // namespace kestro::test
