/*
 * Gives each library test a known global state and turns documents into bytes and name lists that
 * are easy to compare. Settings, the string table, the message box and the message list are shared
 * by the whole process, so SetUp resets them before each test. Write and Read go through memory
 * streams, and ReadWithEditor parses the same bytes with the editor's reader as a cross-check.
 */
#include "library_test_util.h"

#include "fakes/fake_model_context.h"
#include "kestro/model/binary_stream.h"
#include "kestro/model/kvf_data.h"
#include "kestro/model/dov_item.h"
#include "support/test_support.h"

namespace kestro::librarytest {
namespace {

void Record(const char* text) { Messages().push_back(text); }

}  // namespace

std::vector<std::string>& Messages() {
  static std::vector<std::string> messages;
  return messages;
}

void LibraryTest::SetUp() {
  Settings() = LibrarySettings{};
  // Must follow the reset above, which would otherwise overwrite the fixed clock.
  Settings().clock = test::FixedTime;
  SetHostStringTable(nullptr);
  SetHostMessageBox(Record);
  Messages().clear();
  host_ = std::make_unique<LibraryHost>(&doc_);
}

void LibraryTest::TearDown() {
  // The contents go while the host is still installed, and the host goes before the document it
  // points to.
  doc_.DeleteContents();
  host_.reset();
  SetHostMessageBox(nullptr);
}

std::vector<uint8_t> LibraryFixture(const std::string& name) { return test::ReadFileBytes(test::Fixture("library/" + name)); }

std::vector<uint8_t> Write(CKVFLibraryDoc& doc, int* result) {
  CMemoryStream out;
  const int r = doc.WriteConfiguration(out);
  if (result) *result = r;
  return out.Bytes();
}

int Read(CKVFLibraryDoc& doc, const std::vector<uint8_t>& bytes) {
  CMemoryStream in(bytes.data(), bytes.size());
  return doc.ReadConfiguration(in);
}

// The caller owns the group. Panels count from 1, so ("A", 2) gives A1 and A2.
CDovDevice* MakeGroup(const std::string& name, int panels) {
  auto* group = new CDovDevice();
  group->SetName(name);
  for (int i = 1; i <= panels; ++i) {
    auto* panel = new CDovPanel(240, 219);
    panel->SetName(name + std::to_string(i));
    group->AddPanel(panel, nullptr, false);
  }
  return group;
}

std::vector<std::string> PanelNames(const CDovDevice& group) {
  std::vector<std::string> names;
  for (const CDovPanel* panel : group.Panels()) names.push_back(panel->GetName());
  return names;
}

std::vector<std::string> GroupNames(const std::vector<CDovDevice*>& groups) {
  std::vector<std::string> names;
  for (const CDovDevice* group : groups) names.push_back(group->GetName());
  return names;
}

std::vector<std::string> ReadWithEditor(const std::vector<uint8_t>& bytes) {
  test::FakeModelHost editor(1);
  CKVFData data;
  CMemoryStream in(bytes.data(), bytes.size());
  std::vector<std::string> names;
  if (data.Read(in) != kKVFOk) return names;
  for (int s = 0; s < 3; ++s) {
    data.ResetSection(s);
    // Each group returned belongs to this loop, which deletes it once its line, such as "G:G1,G2",
    // is built.
    while (CDovDevice* group = data.GetNextGroup(s)) {
      std::string line = group->GetName() + ":";
      for (const std::string& panel : PanelNames(*group)) line += (line.back() == ':' ? "" : ",") + panel;
      names.push_back(line);
      delete group;
    }
  }
  return names;
}

}  // namespace kestro::librarytest
