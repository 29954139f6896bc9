#pragma once
// The configuration document without its windows: one configuration of a remote as three ordered
// sections of groups (home groups, devices, macro groups) with the configuration-wide values, and
// every operation that moves a whole configuration between memory and a file: new, open (with merge,
// replace and revert), save, save as and export. The reading, merging and writing run as worker jobs
// under the application's progress dialog.
//
// Exactly one configuration is current at a time (Current()); it is also the configuration model's
// scope (model_context.h). The window form (gui/kvf_doc.h) derives from this class and supplies the
// title, path and modified flag; the application supplies the questions, file dialogs, the worker
// dialog and the model services through IDocumentHost.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestro/app/worker_status.h"
#include "kestro/model/kvf_format.h"
#include "kestro/model/model_context.h"
#include "kestro/model/ref_counted.h"

namespace kestro {
class CDovDevice;
class CDovItem;
class CDovPanel;
}  // namespace kestro

namespace kestro::app {

class KVFDocument;

// Update hints from the document and the editing commands to the tree view.
enum UpdateHint : int {
  kHintRebuild = 0,      // rebuild the whole tree
  kHintPanelAdded = 1,   // a panel was added to the selected group (object: the panel)
  kHintDeviceAdded = 2,  // a device was added (object: the group)
  kHintMacroAdded = 3,   // a macro group was added (object: the group)
};

// What the documents ask of the application and the user.
class IDocumentHost {
 public:
  enum class Icon { Information, Warning, Error };
  enum class MergeAnswer { Merge, Replace, Cancel };
  enum class SaveAnswer { Yes, No, Cancel };
  struct FileRequest {
    std::string title;
    std::string initialPath;       // empty: no initial name
    std::string filter;            // "description|pattern|...|" pairs ended by one more "|"
    std::string defaultExtension;  // without the dot
  };
  struct FileChoice {
    std::string path;
    int filterEntry = 1;  // the chosen filter pair, counted from 1
  };

  virtual ~IDocumentHost() = default;

  // Runs the job under the modal progress dialog with the caption of `captionId` and reports its
  // outcome as the dialog does (DescribeWorkerResult, with the text the job leaves in `*failure`
  // when it is given); returns the job's result.
  virtual int RunWorker(WorkerRun run, unsigned captionId, const WorkerJob& job, const std::string* failure) = 0;

  // The merge dialog: "Merge with current configuration or replace it?".
  virtual MergeAnswer AskMergeOrReplace() = 0;
  // The revert dialog: "Do you want to revert to the last saved version ?"; true for Yes.
  virtual bool AskRevert() = 0;
  // The save question of a modified document (Yes, No, Cancel).
  virtual SaveAnswer AskSaveChanges(const std::string& title) = 0;
  // An OK/Cancel question; true for OK.
  virtual bool AskOkCancel(unsigned stringId, const std::string& text) = 0;
  // A Yes/No question; true for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  // A save-file dialog that asks before overwriting; nothing when the user left it.
  virtual std::optional<FileChoice> AskSaveFile(const FileRequest& request) = 0;
  virtual void ShowMessage(unsigned stringId, const std::string& text, Icon icon) = 0;

  // The current model's open filter, the filter of the other models (export) and the row of the
  // model a chosen export filter entry stands for.
  virtual std::string OpenFilter() = 0;
  virtual std::string OtherModelsFilter() = 0;
  virtual int ExportModelRow(int entry) = 0;
  // Makes a model row the conversion target (0: none); the open configuration takes the format id
  // and capability word of the target, or of the current model again.
  virtual void SetConversionTarget(int row) = 0;
  // Makes a model row current again (a failed open gives the previous model back); the open
  // configurations take its format id and capability word.
  virtual void SelectModelRow(int row) = 0;
  // When a default model type is set, it becomes the current model's family.
  virtual void UpdateDefaultType() = 0;
  // Whether reading may ask about the model and offer the colour conversion; merging turns it off.
  virtual bool OffersConversion() = 0;
  virtual void SetOfferConversion(bool on) = 0;
  // Empties the application's undo buffer.
  virtual void ClearUndo() = 0;
  // Closes a document (its windows too) without asking anything.
  virtual void CloseDocument(KVFDocument* document) = 0;
  // The configuration that is current changed (the main window's title follows).
  virtual void CurrentChanged() = 0;
};

class KVFDocument : public IConfigurationScope {
 public:
  static constexpr int kSections = 3;

  KVFDocument();
  ~KVFDocument() override;
  KVFDocument(const KVFDocument&) = delete;
  KVFDocument& operator=(const KVFDocument&) = delete;

  // ---- Class-wide state (GUI thread) ----
  static void SetHost(IDocumentHost* host);
  static IDocumentHost* Host();
  static KVFDocument* GetCurrentDocument();
  // Where the writer takes the header's date and time from (the local time when unset).
  static void SetWriteClock(KVFClock clock);

  // ---- What the window form supplies ----
  virtual bool IsModifiedFlag() const = 0;
  virtual void SetModifiedFlag(bool modified) = 0;
  virtual std::string GetTitleText() const = 0;
  virtual void SetTitleText(const std::string& title) = 0;
  virtual void UpdateViews(int hint, void* object) = 0;
  // Stores the path name without adding it to the recent-file list.
  virtual void SetPathNameOnly(const std::string& path) { m_strPathName = path; }
  const std::string& GetPathName() const { return m_strPathName; }

  // ---- Lists (section 0 home groups, 1 devices, 2 macro groups; other indices do nothing) ----
  void AddItem(int section, CDovDevice* group);
  // Takes the group out of its list and hands it to the caller (nullptr when it is not there).
  std::unique_ptr<CDovDevice> DetachItem(int section, CDovDevice* group);
  // Takes the group out and deletes it.
  void RemoveItem(int section, CDovDevice* group);
  // Moves the group in front of `next` of `targetSection` (any value above 2: the same section);
  // appended when `next` is null or not there.
  void MoveItem(int section, CDovDevice* group, CDovDevice* next, int targetSection = 999);
  CDovDevice* NewDevice(int section);
  CDovDevice* NewMacroGroup(int section);
  void ResetSection(int section);
  CDovDevice* GetNextInSection(int section);
  void ResetPanelIterator();
  CDovPanel* GetNextPanel();
  const std::vector<CDovDevice*>& Section(int section) const;
  // Every panel, sections 0, 1, 2 and each group's panels in order (not moving the iterator).
  std::vector<CDovPanel*> AllPanels() const;
  CDovDevice* FirstHomeGroup() const;

  bool ContainsPanel(const CDovPanel* panel) const;
  bool ContainsElementButton(const CDovItem* element) const;
  bool HasHomePanel() const;
  bool HasContent() const;
  // Save, Save As, Export, Download and the other writing commands: the configuration has content
  // and was not read from a format that may not be saved.
  bool CanSave() const;
  void MarkModified(bool flag);

  // ---- IConfigurationScope ----
  std::vector<CDovDevice*> HomeGroups() const override { return m_sections[0]; }
  std::vector<CDovDevice*> Devices() const override { return m_sections[1]; }
  std::vector<CDovDevice*> MacroGroups() const override { return m_sections[2]; }
  bool ContainsGroup(const CDovDevice* group) const override;
  bool ContainsButton(const CDovButton* button) const override;
  bool UsesAutoDeviceAliases() const override;
  void MarkModified() override { MarkModified(true); }

  // ---- Lifecycle ----
  // A new configuration of the current model; this document becomes current.
  bool OnNewDocument();
  void DeleteContents();
  // Opens a file into this newly created document (open command, dropped file, upload), with the
  // merge, replace and revert questions when a configuration with content is current. True when
  // this document now holds the file and is current; it then carries the format id and capability
  // word of the model the read settled on, its path is the file's absolute path, its folder resolved
  // as the file system names it (AbsolutePath), and its views show the file's whole tree.
  bool OnOpenDocument(const std::string& path);
  // The last OnOpenDocument failed because the file could not be opened or read (not because a
  // question was declined): the message has said why.
  bool ReadFailed() const { return m_bReadFailed; }
  // The last OnOpenDocument's read was cancelled by the user (its progress window): the message has
  // said so, and the file itself may be sound.
  bool ReadCancelled() const { return m_bReadCancelled; }
  // Writes the configuration to `path`; with `exporting`, in the conversion target's format, and
  // the document's path, title and modified flag stay as they were (unless the export replaced the
  // document's own file with another format: it is then marked modified). A read-only file asks for
  // another name; a save there gives the document that path and title.
  bool OnSaveDocument(const std::string& path, bool exporting = false);
  // The same; *written receives the bytes the save encoded and wrote (what is packed with them is
  // what was saved, whatever is at the name afterwards).
  bool OnSaveDocument(const std::string& path, bool exporting, std::vector<uint8_t>* written);
  // Encodes the configuration as an export (as OnSaveDocument with `exporting`) into *bytes only: no
  // file is written, and the document stays as it was. `name` names it in the worker's messages.
  bool EncodeExport(const std::string& name, std::vector<uint8_t>* bytes);
  // Runs the worker dialog over the file: writing when storing, else reading.
  void Serialize(bool storing, const std::string& path);
  // The save question of a modified document; false when the user cancelled or saving failed.
  bool SaveModified();

  // ---- Worker jobs (run on the worker thread; KVF result codes) ----
  int ReadConfiguration(const std::string& path, const KVFProgress& progress);
  int WriteConfiguration(const std::string& path, const KVFProgress& progress);
  int MergeConfiguration(const std::string& path, const KVFProgress& progress);
  // GUI-thread entry of a merge into this configuration; true when it succeeded.
  bool MergeFile(const std::string& path);

  // ---- File commands of the tree view ----
  bool FileSave();
  bool FileSaveAs();
  bool ExportConfiguration();

  // ---- Values ----
  bool m_bReadOk = false;
  bool m_bWriteOk = false;
  bool m_bFactoryDefault = false;
  bool m_bWriteProtected = false;
  bool m_bHomeWriteProtected = false;
  uint32_t m_nFileFormatId = 0;
  std::string m_strVersion;
  uint8_t m_bExtraFlag = 0;
  bool m_bSerialized = false;
  uint32_t m_nFormatId = 0;
  uint32_t m_nCapability = 0;
  int m_nGroupCount = 0;

  // The format id and capability word the configuration is written with.
  void SetFormat(uint32_t formatId, uint32_t capability) {
    m_nFormatId = formatId;
    m_nCapability = capability;
  }
  // Set while a Replace or Revert has settled that this configuration's changes may go: the save
  // question is not asked again while the other file is read.
  bool IsCloseApproved() const { return m_bCloseApproved; }
  // The configuration was read from a file of another format than its own, and its own format has
  // not been written there since: saving over that file converts it, and is asked about first.
  bool OwnFileHoldsOtherFormat() const { return m_nOwnFileFormat != 0; }
  // The configuration lives in `path` from now on, a file just written in its own format: it takes
  // its name and title, and is neither modified nor held in another format there.
  void TakeWrittenFile(const std::string& path);

 protected:
  static void MakeCurrent(KVFDocument* document);

 private:
  bool FailOpen(KVFDocument* current);
  std::optional<IDocumentHost::FileChoice> AskSaveAsFile(const std::string& initialPath);
  // Writes the configuration to `path` or, when that file is read-only and the user names another,
  // to that one; the path written, nothing when the save was refused, cancelled or failed. A save
  // over the file the configuration was read from, which holds another format, asks first (No
  // writes nothing). A write of the configuration's own format clears the modified flag; an export
  // that put another model's format into the configuration's own file sets it.
  std::optional<std::string> WriteDocument(const std::string& path, bool exporting);

  std::vector<CDovDevice*> m_sections[kSections];
  size_t m_sectionPos[kSections] = {0, 0, 0};
  int m_panelSection = 0;
  size_t m_panelGroup = 0;
  size_t m_panelIndex = 0;
  std::string m_strPathName;
  // What the last write tells under its failure message: the file and the system's reason. Written
  // by the worker job, read once the job has ended.
  std::string m_strWriteFailure;
  // Set for the length of a save that hands back its bytes: they go here too.
  std::vector<uint8_t>* m_pEncoded = nullptr;
  // Set for the length of EncodeExport: the bytes are encoded and no file is written.
  bool m_bEncodeOnly = false;
  bool m_bCloseApproved = false;
  bool m_bReadFailed = false;
  bool m_bReadCancelled = false;
  // The format id of the file the configuration was read from when that is not the configuration's
  // own format (0 otherwise, and once the configuration's own format was written there or the
  // configuration took another file).
  uint32_t m_nOwnFileFormat = 0;
  // The macro template panel of the file the configuration was read from (null where that file
  // held none), written back with it in place of the application's, which a new configuration
  // carries.
  bool m_bTemplateRead = false;
  RefPtr<CDovPanel> m_macroTemplate;

  static KVFDocument* s_pCurrent;
  static KVFDocument* s_pRestore;
};

// The file-name part of a path.
std::string FileNamePart(const std::string& path);
// The file exists and may not be written: this user may not write it, or it carries no write
// permission at all (read-only for everyone, as the owner marked it, even for a user who could).
// Saving to such a file asks for another name.
bool IsReadOnlyFile(const std::string& path);
// Whether two paths name the same file (the same existing file, or the same absolute path).
bool SameFile(const std::string& a, const std::string& b);
// The rule of every save dialog that writes anything but the configuration (the grid definitions, a
// picture, a program): it never writes over the file of the configuration at `configurationPath`.
// True when a write of `path` would replace that file: the same existing file by any name (a link,
// another hard link, ".."), or, where no file is, the same name once links are followed as the
// writer follows them. False when either path is empty (an untitled configuration has no file).
bool WritesOverConfiguration(const std::string& path, const std::string& configurationPath);
// The same rule against the open configuration (KVFDocument::GetCurrentDocument()).
bool WritesOverOpenConfiguration(const std::string& path);
// The path as it is kept for later (recent files, saves): absolute, its folder resolved as the file
// system names it (no "..", "." or linked folder left), its last name as given (a linked file stays
// the link); absolute but unresolved when the folder cannot be resolved, the path as it is when the
// working folder cannot be read.
std::string AbsolutePath(const std::string& path);

}  // namespace kestro::app
