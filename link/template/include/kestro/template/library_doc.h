#pragma once
// CKVFLibraryDoc: a configuration document of the library. It holds three ordered lists of groups
// (0 home groups, 1 devices, 2 macro groups) in the model's objects, owns them, and reads and
// writes them through CKVFLibraryData. While the library works on a document, the document is the
// model's configuration scope (library_host.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kestro/model/binary_stream.h"
#include "kestro/model/model_context.h"

namespace kestro {

class CDovDevice;
class CDovPanel;
class CKVFLibraryData;

class CKVFLibraryDoc : public IConfigurationScope {
 public:
  static constexpr int kLists = 3;

  // A new, empty document. Resets the library-wide count of groups added to documents.
  CKVFLibraryDoc();
  ~CKVFLibraryDoc() override;
  CKVFLibraryDoc(const CKVFLibraryDoc&) = delete;
  CKVFLibraryDoc& operator=(const CKVFLibraryDoc&) = delete;

  // ---- The configuration's contents ----
  std::vector<CDovDevice*> HomeGroups() const override { return lists_[0]; }
  std::vector<CDovDevice*> Devices() const override { return lists_[1]; }
  std::vector<CDovDevice*> MacroGroups() const override { return lists_[2]; }
  const std::vector<CDovDevice*>& List(int list) const { return lists_[list]; }
  void ResetSection(int list);
  CDovDevice* GetNextInSection(int list);
  // Appends the group to list 0-2 (the document then owns it), marks the document modified and
  // counts the group; no group or another list is ignored.
  void AddItem(int list, CDovDevice* group);
  // Removes the group from its list, deletes it, marks the document modified and uncounts it.
  void RemoveItem(CDovDevice* group);
  // Removes every group, then clears the modified flag.
  void DeleteContents();
  bool ContainsPanel(const CDovPanel* panel) const;
  // The first home group holds a panel.
  bool HasHomePanel() const;
  // Home panels are write-protected and the first panel of the first home group is named "home".
  bool UsesAutoDeviceAliases() const override;
  // A home panel, or groups counted library-wide.
  bool HasContent() const;
  void MarkModified() override;
  bool IsModified() const { return modified_; }
  // Groups added to documents since the last document was made, less those removed.
  static int GroupCount();

  // ---- Values of the configuration ----
  bool IsFactoryDefault() const { return factoryDefault_; }
  void SetFactoryDefault(bool on) { factoryDefault_ = on; }
  bool IsWriteProtected() const { return writeProtected_; }
  void SetWriteProtected(bool on) { writeProtected_ = on; }
  bool AreHomePanelsWriteProtected() const { return homePanelsWriteProtected_; }
  void SetHomePanelsWriteProtected(bool on) { homePanelsWriteProtected_ = on; }
  const std::string& GetVersionString() const { return version_; }
  void SetVersionString(const std::string& version) { version_ = version; }
  // The format id of the last file read (kept, used by nothing).
  uint32_t GetFileFormatId() const { return fileFormatId_; }
  bool IsLoaded() const { return loaded_; }
  bool IsSaved() const { return saved_; }

  // ---- Reading and writing ----
  // Loading: ReadConfiguration, and the message 57370 when it fails; storing: WriteConfiguration,
  // and the size message for result 4 or 57392 for any other failure. The result code.
  int Serialize(CBinaryStream& archive, bool storing);
  // Reads a file into the document: of the home groups only the first is kept (the earlier build
  // keeps them all), every device and macro group in file order; the flags and the version text.
  // A failed read (result not 0) leaves the document as it was.
  int ReadConfiguration(CBinaryStream& archive);
  // Writes every group (lists 0, 1, 2) as format 0x20001 with capability word 1 at the stream's
  // start; result 0 sets the saved flag.
  int WriteConfiguration(CBinaryStream& archive);
  // Merges a file read into `data`: the panels of its home groups go to the end of the first home
  // group (dropped when there is none), its devices and macro groups to the end of lists 1 and 2.
  // The file's home groups are deleted; everything of the file the document does not keep is let go
  // together with every reference to it.
  void Append(CKVFLibraryData& data);

 private:
  std::vector<CDovDevice*> lists_[kLists];
  size_t cursor_[kLists] = {0, 0, 0};
  bool factoryDefault_ = false;
  bool writeProtected_ = false;
  bool homePanelsWriteProtected_ = false;
  uint32_t fileFormatId_ = 0;
  std::string version_;
  bool loaded_ = false;
  bool saved_ = false;
  bool modified_ = false;
};

}  // namespace kestro
