/*
 * Keeps the device groups of a configuration in numbered lists, list 0 being the home groups, and
 * moves them to and from the archive form. Groups given to AddItem belong to the document until
 * RemoveItem or DeleteContents deletes them. Reading and writing go through a temporary
 * CKVFLibraryData, with a LibraryHost making this document the configuration scope meanwhile.
 * Serialize wraps both directions and shows the user a message on failure. Append merges data that
 * has already been read into the present contents.
 */
#include "kestro/template/library_doc.h"

#include <algorithm>

#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/kvf_codec.h"
#include "kestro/template/library_data.h"
#include "kestro/template/library_host.h"

namespace kestro {
namespace {

// Shared by all documents: constructing one starts it at 0, and AddItem and RemoveItem keep it in
// step with the lists.
int g_groupCount = 0;

}  // namespace

CKVFLibraryDoc::CKVFLibraryDoc() { g_groupCount = 0; }

CKVFLibraryDoc::~CKVFLibraryDoc() { DeleteContents(); }

int CKVFLibraryDoc::GroupCount() { return g_groupCount; }

void CKVFLibraryDoc::ResetSection(int list) {
  if (list >= 0 && list < kLists) cursor_[list] = 0;
}

CDovDevice* CKVFLibraryDoc::GetNextInSection(int list) {
  if (list < 0 || list >= kLists || cursor_[list] >= lists_[list].size()) return nullptr;
  return lists_[list][cursor_[list]++];
}

void CKVFLibraryDoc::AddItem(int list, CDovDevice* group) {
  // A refused group is not taken over, so it still belongs to the caller.
  if (!group || list < 0 || list >= kLists) return;
  lists_[list].push_back(group);
  MarkModified();
  ++g_groupCount;
}

void CKVFLibraryDoc::RemoveItem(CDovDevice* group) {
  for (int list = 0; list < kLists; ++list) {
    auto& groups = lists_[list];
    const auto it = std::find(groups.begin(), groups.end(), group);
    if (it == groups.end()) continue;
    const size_t at = static_cast<size_t>(it - groups.begin());
    groups.erase(it);
    // Keeps the walk by GetNextInSection on the same group. With A, B, C and the cursor at 2,
    // removing A moves the cursor to 1, where C now stands.
    if (at < cursor_[list]) --cursor_[list];
    // Deleted only after it has left the list, so the lists never name a freed group. A group
    // found in no list is not deleted.
    delete group;
    MarkModified();
    --g_groupCount;
    return;
  }
}

void CKVFLibraryDoc::DeleteContents() {
  for (int list = 0; list < kLists; ++list) {
    while (!lists_[list].empty()) RemoveItem(lists_[list].front());
  }
  // Has to come last, because every RemoveItem above marks the document as modified.
  modified_ = false;
}

bool CKVFLibraryDoc::ContainsPanel(const CDovPanel* panel) const {
  for (const auto& groups : lists_) {
    for (const CDovDevice* group : groups) {
      if (group->ContainsPanel(panel)) return true;
    }
  }
  return false;
}

bool CKVFLibraryDoc::HasHomePanel() const { return !lists_[0].empty() && !lists_[0].front()->Panels().empty(); }

bool CKVFLibraryDoc::UsesAutoDeviceAliases() const {
  // HasHomePanel must be tested before the two front() calls, which need a group and a panel to
  // exist. The name is compared with its case.
  return homePanelsWriteProtected_ && HasHomePanel() && lists_[0].front()->Panels().front()->GetName() == "home";
}

bool CKVFLibraryDoc::HasContent() const { return HasHomePanel() || g_groupCount > 0; }

void CKVFLibraryDoc::MarkModified() { modified_ = true; }

int CKVFLibraryDoc::Serialize(CBinaryStream& archive, bool storing) {
  if (!storing) {
    // Cleared first, so that after a failed read it stays false; ReadConfiguration sets it only at
    // its very end. saved_ follows the same pattern when storing.
    loaded_ = false;
    const int result = ReadConfiguration(archive);
    if (result != kKVFOk) ShowLibraryMessage(LibraryText(kIdNotAConfiguration));
    return result;
  }
  saved_ = false;
  const int result = WriteConfiguration(archive);
  if (result == kKVFTooLarge) {
    ShowLibraryMessage(TooLargeText(g_nConfigurationSize.load()));
  } else if (result != kKVFOk) {
    ShowLibraryMessage(LibraryText(kIdSaveFailed));
  }
  return result;
}

int CKVFLibraryDoc::ReadConfiguration(CBinaryStream& archive) {
  LibraryHost host(this);
  CKVFLibraryData data;
  // The current build keeps the first home group of a file; the others are dropped while reading,
  // together with every reference to what only they hold.
  if (!kLibraryEarlierBuild) data.SetSectionLimit(0, 1);
  const int result = data.Read(archive);
  // Nothing in the document has changed yet, so a failed read leaves the old contents in place. A
  // successful one adds to the lists without emptying them first.
  if (result != kKVFOk) return result;
  for (int list = 0; list < kLists; ++list) {
    data.ResetSection(list);
    while (CDovDevice* group = data.GetNextGroup(list)) AddItem(list, group);
  }
  factoryDefault_ = data.IsFactoryDefault();
  writeProtected_ = data.IsWriteProtected();
  homePanelsWriteProtected_ = data.AreHomePanelsWriteProtected();
  version_ = data.GetVersionString();
  fileFormatId_ = data.GetFileFormatId();
  loaded_ = true;
  return kKVFOk;
}

int CKVFLibraryDoc::WriteConfiguration(CBinaryStream& archive) {
  LibraryHost host(this);
  CKVFLibraryData data;
  for (int list = 0; list < kLists; ++list) {
    // The data only lists the groups for the write; the document goes on owning them and deletes
    // them later.
    for (CDovDevice* group : lists_[list]) data.AddGroup(list, group);
  }
  data.SetFactoryDefault(factoryDefault_);
  data.SetWriteProtected(writeProtected_);
  data.SetHomePanelsWriteProtected(homePanelsWriteProtected_);
  data.SetVersionString(version_);
  const int result = data.Write(archive);
  if (result == kKVFOk) saved_ = true;
  return result;
}

void CKVFLibraryDoc::Append(CKVFLibraryData& data) {
  LibraryHost host(this);
  std::vector<CDovDevice*> fileHomeGroups;
  data.ResetSection(0);
  while (CDovDevice* group = data.GetNextGroup(0)) fileHomeGroups.push_back(group);
  CDovDevice* home = lists_[0].empty() ? nullptr : lists_[0].front();
  if (home) {
    for (CDovDevice* group : fileHomeGroups) {
      // Walks a copy of the panel list, so the loop holds even if AddPanel changes the group's own
      // list. The panels join the document's first home group.
      for (CDovPanel* panel : std::vector<CDovPanel*>(group->Panels())) home->AddPanel(panel);
    }
  }
  for (int list = 1; list < kLists; ++list) {
    data.ResetSection(list);
    while (CDovDevice* group = data.GetNextGroup(list)) AddItem(list, group);
  }
  // The file's home groups go; nothing the document keeps may point at them, or at their panels
  // when there was no home group to take them.
  std::vector<CDovDevice*> kept;
  for (const auto& groups : lists_) kept.insert(kept.end(), groups.begin(), groups.end());
  // Must run before the deletes below, while the groups that references may point at still exist,
  // and after AddItem, so that the newly added groups count as kept.
  DropReferencesOutside(kept);
  for (CDovDevice* group : fileHomeGroups) delete group;
}

}  // namespace kestro
