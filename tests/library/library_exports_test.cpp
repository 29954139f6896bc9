// The 44-export library as an outside program uses it: loaded with dlopen (afresh for each test),
// its functions bound by their decorated names. The files it is given are made with the library's
// model linked into this test; what it saves is read back the same way.
#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>

#include "fakes/fake_model_context.h"
#include "kestro/common/bytes.h"
#include "kestro/link/KestroUtil44.h"
#include "kestro/model/binary_stream.h"
#include "kestro/model/dov_action.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/kvf_data.h"
#include "kestro/template/generator.h"
#include "library_test_util.h"
#include "support/refused_inputs.h"
#include "support/test_support.h"

namespace kestro::librarytest {
namespace {

const char kLibrary[] = KESTROUTIL44_LIBRARY;

struct Library44 {
  void* handle = nullptr;
  decltype(&::LoadKVF) LoadKVF = nullptr;
  decltype(&::SaveKVF) SaveKVF = nullptr;
  decltype(&::AppendKVF) AppendKVF = nullptr;
  decltype(&::DeleteKVF) DeleteKVF = nullptr;
  decltype(&::GenerateKVF) GenerateKVF = nullptr;
  decltype(&::SetHostStringTable) SetHostStringTable = nullptr;
  decltype(&::SetHostMessageBox) SetHostMessageBox = nullptr;

  Library44() {
    handle = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      ADD_FAILURE() << ::dlerror();
      return;
    }
    Bind(LoadKVF, "_Z7LoadKVFPKc");
    Bind(SaveKVF, "_Z7SaveKVFPN6kestro14CKVFLibraryDocEPKc");
    Bind(AppendKVF, "_Z9AppendKVFPN6kestro14CKVFLibraryDocEPKc");
    Bind(DeleteKVF, "_Z9DeleteKVFPN6kestro14CKVFLibraryDocE");
    Bind(GenerateKVF, "_Z11GenerateKVFPKcS0_S0_");
    Bind(SetHostStringTable, "_Z18SetHostStringTablePFijPciE");
    Bind(SetHostMessageBox, "_Z17SetHostMessageBoxPFvPKcE");
  }
  ~Library44() {
    if (handle) ::dlclose(handle);
  }
  Library44(const Library44&) = delete;
  Library44& operator=(const Library44&) = delete;

  template <class F>
  void Bind(F& f, const char* name) {
    f = reinterpret_cast<F>(::dlsym(handle, name));
    EXPECT_NE(f, nullptr) << name;
  }
};

std::vector<std::string> g_shown;
void Show(const char* text) { g_shown.push_back(text); }

class Library44Exports : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    g_shown.clear();
    ASSERT_TRUE(lib_.handle);
    lib_.SetHostMessageBox(Show);
  }

  // Writes a file of the given groups (list, group) with the library model of this test.
  std::string File(const std::string& name, const std::vector<std::pair<int, CDovDevice*>>& groups) {
    CKVFLibraryDoc doc;
    LibraryHost host(&doc);
    for (const auto& [list, group] : groups) doc.AddItem(list, group);
    const std::string path = dir_.File(name);
    test::WriteFileBytes(path, Write(doc));
    return path;
  }

  // Reads a file the library saved.
  void ReadBack(const std::string& path) {
    back_.DeleteContents();
    ASSERT_EQ(Read(back_, test::ReadFileBytes(path)), kKVFOk);
  }

  Library44 lib_;
  test::TempDir dir_;
  CKVFLibraryDoc back_;
};

TEST_F(Library44Exports, TheLibraryExportsWhatItsHeaderDeclaresAndNothingElse) {
  EXPECT_EQ(::dlsym(lib_.handle, "_Z11SendChStartPv"), nullptr);
  EXPECT_EQ(::dlsym(lib_.handle, "_Z15CompressCapablev"), nullptr);
  for (const char* name : {"_Z10GetKVFInfoPbPmPiS1_S1_S1_S1_S1_", "_Z15GetCapabilitiesPcPmS0_",
                           "_Z18GetCapCapabilitiesPcPm", "_Z11DownloadKVFPKcPFbimE", "_Z9UploadKVFPKcPFbimE",
                           "_Z7LearnIRPvi", "_Z11SendIRStartPv", "_Z10SendIRStopv", "_Z12ConnectErrorPP8TConnect",
                           "_Z12RebootKestrob"}) {
    EXPECT_NE(::dlsym(lib_.handle, name), nullptr) << name;
  }
  if (!test::HaveProgram("nm")) GTEST_SKIP() << "nm not installed";
  std::string out;
  ASSERT_EQ(test::RunProgram({"nm", "-DC", "--defined-only", kLibrary}, "", &out), 0);
  // Each line: address, type, demangled name.
  const std::set<std::string> functions = {
      "GetKVFInfo(bool*, unsigned long*, int*, int*, int*, int*, int*, int*)",
      "GetCapabilities(char*, unsigned long*, unsigned long*)",
      "GetCapCapabilities(char*, unsigned long*)",
      "DownloadKVF(char const*, bool (*)(int, unsigned long))",
      "UploadKVF(char const*, bool (*)(int, unsigned long))",
      "LearnIR(void*, int)",
      "SendIRStart(void*)",
      "SendIRStop()",
      "ConnectError(TConnect**)",
      "RebootKestro(bool)",
      "LoadKVF(char const*)",
      "SaveKVF(kestro::CKVFLibraryDoc*, char const*)",
      "AppendKVF(kestro::CKVFLibraryDoc*, char const*)",
      "DeleteKVF(kestro::CKVFLibraryDoc*)",
      "GenerateKVF(char const*, char const*, char const*)",
      "SetHostStringTable(int (*)(unsigned int, char*, int))",
      "SetHostMessageBox(void (*)(char const*))",
      // What the template classes use, declared by the model headers kestro/template/kvf_template.h
      // brings in.
      "kestro::TakeAction(kestro::CDovAction*)",
      "kestro::GiveUpAction(kestro::CDovAction*)",
      "kestro::operator==(kestro::Image const&, kestro::Image const&)",
  };
  // The classes whose members leave the library: the four template classes and the model classes
  // they derive from and use, as the header declares them.
  const std::vector<std::string> classes = {
      "kestro::CKVFDevice::", "kestro::CKVFButton::", "kestro::CKVFPanel::", "kestro::CKVFPage::",
      "kestro::CRefCounted::", "kestro::CDovItem::", "kestro::CDovFrame::", "kestro::CDovPanel::",
      "kestro::CDovButton::", "kestro::CDovDevice::", "kestro::JumpTarget::", "kestro::CDovAction::",
      "kestro::CDovIRCode::", "kestro::CDovAlias::", "kestro::CDovDelay::", "kestro::CDovBeep::",
      "kestro::CDovJump::", "kestro::CDovTimerAction::", "kestro::CDovActionList::", "kestro::CDovBitmap::",
      "kestro::Image::"};
  auto member = [&classes](const std::string& name) {
    for (const std::string& c : classes)
      if (name.rfind(c, 0) == 0) return true;
    return false;
  };
  // The run-time types and virtual tables of the polymorphic ones among them.
  std::set<std::string> typeinfos, vtables;
  for (const std::string& c : classes) {
    if (c == "kestro::JumpTarget::" || c == "kestro::Image::") continue;
    typeinfos.insert("typeinfo for " + c.substr(0, c.size() - 2));
    vtables.insert("vtable for " + c.substr(0, c.size() - 2));
  }
  std::set<std::string> typesFound, vtablesFound;
  std::set<std::string> found, maps;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    ASSERT_GT(line.size(), 19u) << line;
    const char type = line[17];
    const std::string name = line.substr(19);
    if (type == 'B') {
      maps.insert(name.substr(0, name.find('[')));
      continue;
    }
    if (type == 'V' && name.rfind("typeinfo for ", 0) == 0) {
      typesFound.insert(name);
      continue;
    }
    if ((type == 'V' || type == 'D' || type == 'R') && name.rfind("vtable for ", 0) == 0) {
      vtablesFound.insert(name);
      continue;
    }
    // The classes' inline members are weak where the compiler kept them out of line.
    ASSERT_TRUE(type == 'T' || (type == 'W' && member(name))) << line;
    if (!member(name)) found.insert(name);
  }
  EXPECT_EQ(found, functions);
  EXPECT_EQ(typesFound, typeinfos);
  EXPECT_EQ(vtablesFound, vtables);
  EXPECT_EQ(maps, (std::set<std::string>{"kestro::CKVFDevice::buttonMap", "kestro::CKVFDevice::pageMap",
                                         "kestro::CKVFDevice::bitmapMap", "kestro::CKVFDevice::aliasMap",
                                         "kestro::CKVFDevice::pageJumpMap"}));
}

TEST_F(Library44Exports, LoadFailures) {
  EXPECT_EQ(lib_.LoadKVF(dir_.File("missing.kvf").c_str()), nullptr);
  EXPECT_EQ(lib_.LoadKVF(dir_.path().c_str()), nullptr);
  EXPECT_TRUE(g_shown.empty());

  test::WriteFileBytes(dir_.File("text.kvf"), std::vector<uint8_t>(100, 'x'));
  EXPECT_EQ(lib_.LoadKVF(dir_.File("text.kvf").c_str()), nullptr);
  EXPECT_EQ(g_shown, std::vector<std::string>{"File is not a valid RC device configuration"});

  // The host's texts: one that lacks the id gives an empty text; a text is never a format.
  lib_.SetHostStringTable([](unsigned, char*, int) { return 0; });
  EXPECT_EQ(lib_.LoadKVF(dir_.File("text.kvf").c_str()), nullptr);
  lib_.SetHostStringTable([](unsigned id, char* buffer, int size) {
    return std::snprintf(buffer, static_cast<size_t>(size), "%u: %%s %%n %%s", id);
  });
  EXPECT_EQ(lib_.LoadKVF(dir_.File("text.kvf").c_str()), nullptr);
  EXPECT_EQ(g_shown, (std::vector<std::string>{"File is not a valid RC device configuration", "",
                                               "57370: %s %n %s"}));
}

TEST_F(Library44Exports, JumpActionsLoadOnlyInTheCurrentBuild) {
  const std::string path = test::Fixture("library/jump9.kvf");
  CKVFLibraryDoc* doc = lib_.LoadKVF(path.c_str());
  if (kLibraryEarlierBuild) {
    EXPECT_EQ(doc, nullptr);
    EXPECT_EQ(g_shown, std::vector<std::string>{"File is not a valid RC device configuration"});
    return;
  }
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(g_shown.empty());
  // Saved again, the jump action that ends a list without a target is the list's kind-3 entry.
  ASSERT_TRUE(lib_.SaveKVF(doc, dir_.File("saved.kvf").c_str()));
  lib_.DeleteKVF(doc);
  const std::vector<uint8_t> saved = test::ReadFileBytes(dir_.File("saved.kvf"));
  ASSERT_EQ(saved.size(), 150u);
  EXPECT_EQ(saved[74], 3);
  EXPECT_EQ(ReadBE32(saved.data() + 79), 0xFFFFFFFFu);
}

TEST_F(Library44Exports, LoadKeepsTheFirstHomeGroup) {
  const std::string path =
      File("three.kvf", {{0, MakeGroup("A", 1)}, {0, MakeGroup("B", 1)}, {0, MakeGroup("C", 1)}, {1, MakeGroup("TV", 1)}});
  CKVFLibraryDoc* doc = lib_.LoadKVF(path.c_str());
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(lib_.SaveKVF(doc, dir_.File("saved.kvf").c_str()));
  lib_.DeleteKVF(doc);
  ReadBack(dir_.File("saved.kvf"));
  const std::vector<std::string> kept =
      kLibraryEarlierBuild ? std::vector<std::string>{"A", "B", "C"} : std::vector<std::string>{"A"};
  EXPECT_EQ(GroupNames(back_.HomeGroups()), kept);
  EXPECT_EQ(GroupNames(back_.Devices()), std::vector<std::string>{"TV"});
  EXPECT_TRUE(g_shown.empty());
}

TEST_F(Library44Exports, AppendAddsHomePanelsInOrderAndFreesEverything) {
  const std::string base = File("base.kvf", {{0, MakeGroup("Home", 0)}, {1, MakeGroup("TV", 1)}});
  const std::string more = File("more.kvf", {{0, MakeGroup("X", 3)}, {0, MakeGroup("Y", 3)}, {1, MakeGroup("VCR", 1)},
                                             {2, MakeGroup("Macro", 0)}});
  CKVFLibraryDoc* doc = lib_.LoadKVF(base.c_str());
  ASSERT_NE(doc, nullptr);
  EXPECT_FALSE(lib_.AppendKVF(doc, dir_.File("missing.kvf").c_str()));
  ASSERT_TRUE(lib_.AppendKVF(doc, more.c_str()));
  ASSERT_TRUE(lib_.SaveKVF(doc, dir_.File("saved.kvf").c_str()));
  lib_.DeleteKVF(doc);  // the sanitizer build checks that the appended groups are freed
  ReadBack(dir_.File("saved.kvf"));
  ASSERT_EQ(GroupNames(back_.HomeGroups()), std::vector<std::string>{"Home"});
  EXPECT_EQ(PanelNames(*back_.HomeGroups()[0]), (std::vector<std::string>{"X1", "X2", "X3", "Y1", "Y2", "Y3"}));
  EXPECT_EQ(GroupNames(back_.Devices()), (std::vector<std::string>{"TV", "VCR"}));
  EXPECT_EQ(GroupNames(back_.MacroGroups()), std::vector<std::string>{"Macro"});
  EXPECT_TRUE(g_shown.empty());
}

TEST_F(Library44Exports, SavingTheFirstOfTwoDocumentsWritesItsGroups) {
  CKVFLibraryDoc* first = lib_.LoadKVF(File("a.kvf", {{1, MakeGroup("A", 1)}}).c_str());
  CKVFLibraryDoc* second = lib_.LoadKVF(File("b.kvf", {{1, MakeGroup("B", 1)}}).c_str());
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(lib_.SaveKVF(first, dir_.File("saved.kvf").c_str()));
  ReadBack(dir_.File("saved.kvf"));
  EXPECT_EQ(GroupNames(back_.Devices()), std::vector<std::string>{"A"});
  lib_.DeleteKVF(second);
  lib_.DeleteKVF(first);
}

TEST_F(Library44Exports, GenerateWritesTheConfigurationOrLeavesTheOldFile) {
  const std::string folder = test::Fixture("library/generator");
  const std::string list = folder + "/golden.lst", prefix = folder + "/gen";
  const std::string output = dir_.File("out.kvf");
  EXPECT_EQ(lib_.GenerateKVF(output.c_str(), dir_.File("missing.lst").c_str(), prefix.c_str()), 3);
  EXPECT_NE(::access(output.c_str(), F_OK), 0);

  const std::vector<uint8_t> old = {1, 2, 3};
  test::WriteFileBytes(output, old);
  const std::string unwritable = dir_.File("no-such-folder/out.kvf");
  EXPECT_EQ(lib_.GenerateKVF(unwritable.c_str(), list.c_str(), prefix.c_str()), 6);
  EXPECT_EQ(g_shown, std::vector<std::string>{"Error saving RC device configuration"});
  g_shown.clear();
  ASSERT_EQ(lib_.GenerateKVF(output.c_str(), list.c_str(), prefix.c_str()), 0);
  const std::vector<uint8_t> golden = test::ReadFileBytes(folder + "/golden.kvf");
  const std::vector<uint8_t> written = test::ReadFileBytes(output);
  ASSERT_EQ(written.size(), golden.size());
  // Equal but for the date and time of writing.
  EXPECT_TRUE(std::equal(written.begin(), written.begin() + 20, golden.begin()));
  EXPECT_TRUE(std::equal(written.begin() + 28, written.end() - 2, golden.begin() + 28));

  CKVFLibraryDoc* doc = lib_.LoadKVF(output.c_str());
  ASSERT_NE(doc, nullptr);
  lib_.DeleteKVF(doc);
  EXPECT_TRUE(g_shown.empty());
}

// A device whose key lists hold `codes` distinct IR codes of 1032 bytes each (1038-byte records).
CDovDevice* DeviceOfCodes(int codes) {
  CDovDevice* device = MakeGroup("Big", 0);
  for (int key = 0; codes > 0 && key < 8; ++key) {
    auto* list = new CDovActionList();
    for (int i = 0; i < CDovActionList::kMaxActions && codes > 0; ++i, --codes) {
      std::vector<uint8_t> code(CDovIRCode::kCodeBytes, 0);
      WriteBE16(code.data() + 2, 38);
      WriteBE16(code.data() + 6, 256);
      WriteBE16(code.data() + 8, static_cast<uint16_t>(key));
      WriteBE16(code.data() + 10, static_cast<uint16_t>(i));
      list->Insert(new CDovIRCode(code.data(), "c", true));
    }
    device->SetKeyActionList(key, list);
  }
  return device;
}

TEST_F(Library44Exports, FailedSavesLeaveTheTargetAsItWas) {
  // 1400 codes make a configuration of about 1.45 MB, above the library's 1404 KB.
  Settings().memoryLimit = 4u << 20;
  const std::string big = File("big.kvf", {{1, DeviceOfCodes(1400)}});
  const std::vector<uint8_t> old = {1, 2, 3};
  test::WriteFileBytes(dir_.File("target.kvf"), old);
  CKVFLibraryDoc* doc = lib_.LoadKVF(big.c_str());
  ASSERT_NE(doc, nullptr);
  EXPECT_FALSE(lib_.SaveKVF(doc, dir_.File("target.kvf").c_str()));
  EXPECT_EQ(test::ReadFileBytes(dir_.File("target.kvf")), old);
  const size_t size = test::ReadFileBytes(big).size();
  const long excess = static_cast<long>(size) - 1404 * 1024;
  ASSERT_EQ(g_shown.size(), 1u);
  EXPECT_EQ(g_shown[0], "Error saving RC device configuration: file is " + std::to_string(excess) + " bytes (" +
                            std::to_string(excess * 100 / (1404 * 1024)) + "%) too large to fit in RC device");
  lib_.DeleteKVF(doc);

  // A target that cannot be replaced (a folder): false, the save message, the folder and its file
  // stay, and no temporary file is left behind.
  g_shown.clear();
  doc = lib_.LoadKVF(File("small.kvf", {{1, MakeGroup("A", 1)}}).c_str());
  ASSERT_NE(doc, nullptr);
  const std::string folder = dir_.File("folder.kvf");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  test::WriteFileBytes(folder + "/inside", old);
  EXPECT_FALSE(lib_.SaveKVF(doc, folder.c_str()));
  EXPECT_EQ(test::ReadFileBytes(folder + "/inside"), old);
  EXPECT_EQ(g_shown, std::vector<std::string>{"Error saving RC device configuration"});
  lib_.DeleteKVF(doc);
  int entries = 0;
  if (DIR* d = ::opendir(dir_.path().c_str())) {
    while (const dirent* e = ::readdir(d)) entries += e->d_name[0] != '.';
    ::closedir(d);
  }
  EXPECT_EQ(entries, 4);  // big.kvf, target.kvf, small.kvf, folder.kvf
}

// Configurations, device lists, templates and system files are outside input: a path that is no
// regular file, or a file past the reader's bound whose first bytes are good input, is refused
// unread and left as it was. LoadKVF warns (57370) for what opens but is no configuration and is
// silent for a folder, as for a path that does not open; AppendKVF leaves the document as it was;
// GenerateKVF gives 3 for a device list, and generates as without the file for a template or a
// system file.
TEST_F(Library44Exports, RefusesInputThatIsNoSuchFileUnread) {
  const std::string small = File("small.kvf", {{1, MakeGroup("A", 1)}});
  test::RefusedInputs configurations(dir_, "kvf-", test::ReadFileBytes(small), CKVFData::kMaxFileBytes);
  const std::string listText = "[LindovarDevice]\nname TV\ntype T\n";
  test::RefusedInputs lists(dir_, "lst-", std::vector<uint8_t>(listText.begin(), listText.end()),
                            kMaxGeneratorTextBytes);
  const std::string page = "[Page]\nname P1\n";
  test::RefusedInputs templates(dir_, "xjq-", std::vector<uint8_t>(page.begin(), page.end()), kMaxGeneratorTextBytes);
  const std::string system = "readOnly=true\n";
  test::RefusedInputs systems(dir_, "sys-", std::vector<uint8_t>(system.begin(), system.end()), kMaxSystemFileBytes);
  ASSERT_TRUE(configurations.ok() && lists.ok() && templates.ok() && systems.ok());
  const std::string kWarning = "File is not a valid RC device configuration";

  CKVFLibraryDoc* doc = lib_.LoadKVF(small.c_str());
  ASSERT_NE(doc, nullptr);
  for (const auto& input : configurations.Inputs()) {
    SCOPED_TRACE(std::string("configuration: ") + input.what);
    g_shown.clear();
    EXPECT_EQ(lib_.LoadKVF(input.path.c_str()), nullptr);
    const bool folder = input.path == dir_.File("kvf-folder");
    EXPECT_EQ(g_shown, folder ? std::vector<std::string>{} : std::vector<std::string>{kWarning});
    EXPECT_FALSE(lib_.AppendKVF(doc, input.path.c_str()));
    EXPECT_EQ(GroupNames(doc->List(1)), std::vector<std::string>{"A"});
  }
  lib_.DeleteKVF(doc);
  g_shown.clear();

  // The template "T" of the device lists below is a good one of one page.
  test::WriteFileBytes(dir_.File("t_T.xjq"), std::vector<uint8_t>(page.begin(), page.end()));
  const std::string output = dir_.File("generated.kvf");
  for (const auto& input : lists.Inputs()) {
    SCOPED_TRACE(std::string("device list: ") + input.what);
    EXPECT_EQ(lib_.GenerateKVF(output.c_str(), input.path.c_str(), dir_.File("t").c_str()), 3);
    EXPECT_NE(::access(output.c_str(), F_OK), 0);
  }
  // Templates and system files are found by name under a prefix: links to the inputs give the names.
  const std::string list = dir_.File("one.lst");
  test::WriteFileBytes(list, std::vector<uint8_t>(listText.begin(), listText.end()));
  const std::vector<test::RefusedInputs::Input> templateInputs = templates.Inputs(), systemInputs = systems.Inputs();
  for (size_t i = 0; i < templateInputs.size(); ++i) {
    SCOPED_TRACE(std::string("template and system file: ") + templateInputs[i].what);
    const std::string prefix = dir_.File("p" + std::to_string(i));
    ASSERT_EQ(::symlink(templateInputs[i].path.c_str(), (prefix + "_T.xjq").c_str()), 0);
    ASSERT_EQ(::symlink(systemInputs[i].path.c_str(), (prefix + "system.xjq").c_str()), 0);
    ASSERT_EQ(lib_.GenerateKVF(output.c_str(), list.c_str(), prefix.c_str()), 0);
    ReadBack(output);
    ASSERT_EQ(GroupNames(back_.Devices()), std::vector<std::string>{"TV"});
    EXPECT_EQ(PanelNames(*back_.Devices()[0]), std::vector<std::string>{});
    EXPECT_FALSE(back_.IsWriteProtected());
  }
  EXPECT_TRUE(g_shown.empty());
  EXPECT_TRUE(configurations.Untouched());
  EXPECT_TRUE(lists.Untouched());
  EXPECT_TRUE(templates.Untouched());
  EXPECT_TRUE(systems.Untouched());
}

// ---- Long chains of jumps and aliases ----

// A chain the readers follow one hop at a time: `length` pages of one group "TV" whose buttons'
// lists jump to the next page, or `length` groups whose button's list aliases the next group's.
struct ChainCase {
  const char* what;
  bool alias;
  int length;
};

const CDovButton* FirstButton(const CDovPanel* panel) {
  if (!panel || panel->GetChildCount() == 0) return nullptr;
  const CDovItem* child = panel->GetChild(panel->GetChildSlot(0));
  return child && child->GetKind() == kItemButton ? static_cast<const CDovButton*>(child) : nullptr;
}

// Follows the chain from the first button of the first panel of the first group and names what each
// hop reaches: the page jumped to, or the group of the button aliased. A hop that reaches anything
// but the next page of the group (the next group's button) is named "wrong" and ends the walk.
std::vector<std::string> FollowChain(const std::vector<CDovDevice*>& groups, const ChainCase& c) {
  std::vector<std::string> reached;
  if (groups.empty() || groups[0]->Panels().empty()) return {"no first page"};
  const CDovButton* button = FirstButton(groups[0]->Panels()[0]);
  for (size_t hop = 1; button && button->GetActionList() && reached.size() < static_cast<size_t>(c.length); ++hop) {
    const CDovActionList* list = button->GetActionList();
    if (c.alias) {
      if (list->Actions().empty() || list->Actions()[0]->GetKind() != ActionKind::ButtonAlias) break;
      const auto* alias = static_cast<const CDovAlias*>(list->Actions()[0]);
      const CDovPanel* panel = alias->GetButtonPanel();
      const bool right = hop < groups.size() && !groups[hop]->Panels().empty() &&
                         alias->GetButton() == FirstButton(groups[hop]->Panels()[0]);
      reached.push_back(right && panel && panel->GetGroup() ? panel->GetGroup()->GetName() : "wrong");
      button = right ? alias->GetButton() : nullptr;
    } else {
      const CDovPanel* page = list->GetJumpTarget().GetPanel();
      if (!page) break;
      const bool right = hop < groups[0]->Panels().size() && page == groups[0]->Panels()[hop];
      reached.push_back(right ? page->GetName() : "wrong");
      button = right ? FirstButton(page) : nullptr;
    }
  }
  return reached;
}

// "P2" ... "P<length>" or "G2" ... "G<length>": the hops of a whole chain.
std::vector<std::string> WholeChain(const ChainCase& c) {
  std::vector<std::string> names;
  for (int i = 2; i <= c.length; ++i) names.push_back((c.alias ? "G" : "P") + std::to_string(i));
  return names;
}

// The chain made in the model and written by the editor's writer for the grey model of format 0x20001.
std::vector<uint8_t> WriteChainWithEditor(const ChainCase& c) {
  test::FakeModelHost editor(1);
  std::vector<CDovDevice*> groups;
  std::vector<CDovButton*> buttons;
  std::vector<CDovPanel*> pages;
  for (int i = 1; i <= c.length; ++i) {
    if (c.alias || groups.empty()) {
      groups.push_back(new CDovDevice());
      groups.back()->SetName(c.alias ? "G" + std::to_string(i) : "TV");
    }
    auto* page = new CDovPanel(240, 219);
    page->SetName(c.alias ? "P" : "P" + std::to_string(i));
    auto* button = new CDovButton(10, 10);
    page->AddChild(button, 0, 0);
    groups.back()->AddPanel(page, nullptr, false);
    pages.push_back(page);
    buttons.push_back(button);
  }
  for (size_t i = 0; i + 1 < buttons.size(); ++i) {
    auto* list = new CDovActionList();
    if (c.alias) {
      list->Insert(new CDovAlias(buttons[i + 1]));
    } else {
      list->SetJumpTarget(JumpTarget(pages[i + 1]));
    }
    buttons[i]->SetActionList(list);
  }
  editor.scope.devices = groups;
  CKVFData data;
  data.SetClock(test::FixedTime);
  for (CDovDevice* group : groups) data.AddGroup(1, group);
  CMemoryStream out;
  EXPECT_EQ(data.Write(out), kKVFOk);
  data.Clear();
  for (CDovDevice* group : groups) delete group;
  return out.TakeBytes();
}

class Library44Chains : public Library44Exports {
 protected:
  // The device list and template for GenerateKVF: each page's (group's) button is named in the
  // list with a jumpTo (aliasOf) line to the next.
  std::string GenerateChain(const ChainCase& c) {
    std::string templ, list;
    if (c.alias) {
      templ = "[Button]\nname B\n[Page]\nname P\nbutton B 0 0\n";
      for (int i = 1; i <= c.length; ++i) {
        list += "[LindovarDevice]\nname G" + std::to_string(i) + "\ntype T\n";
        if (i < c.length) list += "button B\naction aliasOf G" + std::to_string(i + 1) + " B\n";
      }
    } else {
      for (int i = 1; i <= c.length; ++i) templ += "[Button]\nname B" + std::to_string(i) + "\n";
      for (int i = 1; i <= c.length; ++i) {
        templ += "[Page]\nname P" + std::to_string(i) + "\nbutton B" + std::to_string(i) + " 0 0\n";
      }
      list = "[LindovarDevice]\nname TV\ntype T\n";
      for (int i = 1; i < c.length; ++i) {
        list += "button B" + std::to_string(i) + "\naction jumpTo TV P" + std::to_string(i + 1) + "\n";
      }
    }
    test::WriteFileBytes(dir_.File("t_T.xjq"), std::vector<uint8_t>(templ.begin(), templ.end()));
    test::WriteFileBytes(dir_.File("chain.lst"), std::vector<uint8_t>(list.begin(), list.end()));
    const std::string output = dir_.File("generated.kvf");
    EXPECT_EQ(lib_.GenerateKVF(output.c_str(), dir_.File("chain.lst").c_str(), dir_.File("t").c_str()), 0);
    return output;
  }

  // The chain as LoadKVF gives it.
  std::vector<std::string> LoadedChain(const std::string& path, const ChainCase& c) {
    CKVFLibraryDoc* doc = lib_.LoadKVF(path.c_str());
    if (!doc) return {"LoadKVF refused the file"};
    std::vector<std::string> reached = FollowChain(doc->List(1), c);
    lib_.DeleteKVF(doc);
    return reached;
  }

  // The chain as the editor's reader gives it.
  static std::vector<std::string> EditorChain(const std::vector<uint8_t>& bytes, const ChainCase& c) {
    test::FakeModelHost editor(1);
    CKVFData data;
    CMemoryStream in(bytes.data(), bytes.size());
    const int result = data.Read(in);
    if (result != kKVFOk) return {"the editor's reader gave " + std::to_string(result)};
    std::vector<CDovDevice*> groups[3];
    for (int s = 0; s < 3; ++s) {
      data.ResetSection(s);
      while (CDovDevice* group = data.GetNextGroup(s)) groups[s].push_back(group);
    }
    std::vector<std::string> reached = FollowChain(groups[1], c);
    for (auto& section : groups) {
      for (CDovDevice* group : section) delete group;
    }
    return reached;
  }
};

TEST_F(Library44Chains, LongJumpAndAliasChainsReadHopByHop) {
  const ChainCase cases[] = {
      {"pages jumping to the next", false, 100},
      {"pages jumping to the next", false, 1000},
      {"groups aliasing the next group's button", true, 300},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + std::to_string(c.length));
    const std::vector<std::string> whole = WholeChain(c);
    {
      SCOPED_TRACE("written by the editor");
      const std::vector<uint8_t> bytes = WriteChainWithEditor(c);
      const std::string path = dir_.File("edited.kvf");
      test::WriteFileBytes(path, bytes);
      EXPECT_EQ(EditorChain(bytes, c), whole);
      EXPECT_EQ(LoadedChain(path, c), whole);
    }
    {
      SCOPED_TRACE("written by GenerateKVF");
      const std::string path = GenerateChain(c);
      EXPECT_EQ(EditorChain(test::ReadFileBytes(path), c), whole);
      EXPECT_EQ(LoadedChain(path, c), whole);
    }
    EXPECT_TRUE(g_shown.empty());
    g_shown.clear();
  }
}

}  // namespace
}  // namespace kestro::librarytest
