#include "kestro/app/kvf_document.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "kestro/app/replace_file.h"
#include "kestro/app/text_format.h"
#include "kestro/model/binary_stream.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/kvf_data.h"
#include "kestro/platform/atomic_file.h"
#include "kestro/resources/string_table.h"

namespace kestro::app {

namespace {

constexpr unsigned kStrUntitled = 57608;
constexpr unsigned kStrHome = 32820;
constexpr unsigned kStrScrollUp = 32875;
constexpr unsigned kStrScrollDown = 32874;
constexpr unsigned kStrNotValid = 57370;
constexpr unsigned kStrReadOnly = 61447;
constexpr unsigned kStrExportTitle = 61448;
constexpr unsigned kStrSaveAsTitle = 32883;
constexpr unsigned kStrExtension = 32803;

IDocumentHost* g_host = nullptr;
KVFClock g_clock;

bool ValidSection(int s) { return s >= 0 && s < KVFDocument::kSections; }

// A regular file that can be opened for reading and is not larger than any configuration file: its
// size; else false and, in *reason, why not, as the user is told.
bool OpenableFile(const std::string& path, uint64_t* size, std::string* reason = nullptr) {
  uint64_t bytes = 0;
  std::string error;
  platform::ReadRefusal why = platform::ReadRefusal::kNone;
  const int fd = platform::OpenRegularFile(path, &bytes, &error, &why);
  std::string text;
  if (fd >= 0) {
    ::close(fd);
    if (bytes <= CKVFData::kMaxFileBytes) {
      if (size) *size = bytes;
      return true;
    }
    text = "it is larger than " + std::to_string(CKVFData::kMaxFileBytes) + " bytes";
  } else if (why == platform::ReadRefusal::kNotRegular) {
    struct stat st {};
    text = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
  } else {
    // The platform's text names the path first; the system's reason follows it.
    for (const char* what : {"cannot open ", "cannot read "}) {
      const std::string prefix = what + path + ": ";
      if (error.compare(0, prefix.size(), prefix) == 0) error.erase(0, prefix.size());
    }
    text = error;
  }
  if (reason) *reason = text;
  return false;
}

void ReportUnopenable(const std::string& path, const std::string& reason) {
  if (g_host) g_host->ShowMessage(0, "Cannot open the file " + path + ": " + reason, IDocumentHost::Icon::Warning);
}

}  // namespace

KVFDocument* KVFDocument::s_pCurrent = nullptr;
KVFDocument* KVFDocument::s_pRestore = nullptr;

bool IsReadOnlyFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return ::access(path.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0;
}

std::string FileNamePart(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec) && !ec) return true;
  ec.clear();
  const auto absA = std::filesystem::absolute(a, ec).lexically_normal();
  if (ec) return a == b;
  const auto absB = std::filesystem::absolute(b, ec).lexically_normal();
  if (ec) return a == b;
  return absA == absB;
}

bool WritesOverConfiguration(const std::string& path, const std::string& configurationPath) {
  if (path.empty() || configurationPath.empty()) return false;
  return SameFile(platform::ResolveWriteTarget(path), platform::ResolveWriteTarget(configurationPath));
}

bool WritesOverOpenConfiguration(const std::string& path) {
  const KVFDocument* open = KVFDocument::GetCurrentDocument();
  return open && WritesOverConfiguration(path, open->GetPathName());
}

// ---- Class-wide state ----

void KVFDocument::SetHost(IDocumentHost* host) { g_host = host; }
IDocumentHost* KVFDocument::Host() { return g_host; }
KVFDocument* KVFDocument::GetCurrentDocument() { return s_pCurrent; }
void KVFDocument::SetWriteClock(KVFClock clock) { g_clock = std::move(clock); }

void KVFDocument::MakeCurrent(KVFDocument* document) {
  s_pCurrent = document;
  SetConfigurationScope(document);
  if (g_host) g_host->CurrentChanged();
}

KVFDocument::KVFDocument() {
  const DeviceModelInfo& model = ModelContext().TargetOrCurrentModel();
  m_nFormatId = model.formatId;
  m_nCapability = model.capabilities;
}

KVFDocument::~KVFDocument() {
  for (auto& section : m_sections) {
    for (CDovDevice* group : section) delete group;
    section.clear();
  }
  // A document discarded after a failed open gives the current configuration back.
  if (s_pRestore == this) s_pRestore = nullptr;
  if (s_pRestore) {
    KVFDocument* restore = s_pRestore;
    s_pRestore = nullptr;
    if (s_pCurrent != restore) MakeCurrent(restore);
  }
  if (s_pCurrent == this) MakeCurrent(nullptr);
}

// ---- Lists ----

void KVFDocument::AddItem(int section, CDovDevice* group) {
  if (!ValidSection(section) || !group) return;
  m_sections[section].push_back(group);
  ++m_nGroupCount;
}

std::unique_ptr<CDovDevice> KVFDocument::DetachItem(int section, CDovDevice* group) {
  if (!ValidSection(section) || !group) return nullptr;
  auto& list = m_sections[section];
  auto it = std::find(list.begin(), list.end(), group);
  if (it == list.end()) return nullptr;
  const size_t index = static_cast<size_t>(it - list.begin());
  list.erase(it);
  if (index < m_sectionPos[section]) --m_sectionPos[section];
  MarkModified(true);
  --m_nGroupCount;
  return std::unique_ptr<CDovDevice>(group);
}

void KVFDocument::RemoveItem(int section, CDovDevice* group) { DetachItem(section, group); }

void KVFDocument::MoveItem(int section, CDovDevice* group, CDovDevice* next, int targetSection) {
  if (!ValidSection(section) || !group) return;
  auto& from = m_sections[section];
  auto it = std::find(from.begin(), from.end(), group);
  if (it == from.end()) return;
  from.erase(it);
  const int target = ValidSection(targetSection) ? targetSection : section;
  auto& to = m_sections[target];
  auto at = next ? std::find(to.begin(), to.end(), next) : to.end();
  to.insert(at, group);
  MarkModified(true);
}

CDovDevice* KVFDocument::NewDevice(int section) {
  if (!ValidSection(section)) return nullptr;
  auto* group = new CDovDevice();
  AddItem(section, group);
  return group;
}

CDovDevice* KVFDocument::NewMacroGroup(int section) {
  if (!ValidSection(section)) return nullptr;
  auto* group = new CDovDevice(section);
  AddItem(section, group);
  return group;
}

void KVFDocument::ResetSection(int section) {
  if (ValidSection(section)) m_sectionPos[section] = 0;
}

CDovDevice* KVFDocument::GetNextInSection(int section) {
  if (!ValidSection(section)) return nullptr;
  if (m_sectionPos[section] >= m_sections[section].size()) return nullptr;
  return m_sections[section][m_sectionPos[section]++];
}

void KVFDocument::ResetPanelIterator() {
  m_panelSection = 0;
  m_panelGroup = 0;
  m_panelIndex = 0;
}

CDovPanel* KVFDocument::GetNextPanel() {
  while (m_panelSection < kSections) {
    const auto& groups = m_sections[m_panelSection];
    if (m_panelGroup >= groups.size()) {
      ++m_panelSection;
      m_panelGroup = 0;
      m_panelIndex = 0;
      continue;
    }
    const auto& panels = groups[m_panelGroup]->Panels();
    if (m_panelIndex >= panels.size()) {
      ++m_panelGroup;
      m_panelIndex = 0;
      continue;
    }
    return panels[m_panelIndex++];
  }
  return nullptr;
}

const std::vector<CDovDevice*>& KVFDocument::Section(int section) const {
  static const std::vector<CDovDevice*> kNone;
  return ValidSection(section) ? m_sections[section] : kNone;
}

std::vector<CDovPanel*> KVFDocument::AllPanels() const {
  std::vector<CDovPanel*> panels;
  for (const auto& section : m_sections)
    for (const CDovDevice* group : section) panels.insert(panels.end(), group->Panels().begin(), group->Panels().end());
  return panels;
}

CDovDevice* KVFDocument::FirstHomeGroup() const { return m_sections[0].empty() ? nullptr : m_sections[0].front(); }

bool KVFDocument::ContainsGroup(const CDovDevice* group) const {
  if (!group) return false;
  for (const auto& section : m_sections)
    if (std::find(section.begin(), section.end(), group) != section.end()) return true;
  return false;
}

bool KVFDocument::ContainsPanel(const CDovPanel* panel) const {
  if (!panel) return false;
  for (const auto& section : m_sections)
    for (const CDovDevice* group : section)
      if (group->ContainsPanel(panel)) return true;
  return false;
}

bool KVFDocument::ContainsElementButton(const CDovItem* element) const {
  if (!element) return false;
  for (const CDovPanel* panel : AllPanels())
    if (panel->Contains(element)) return element->GetKind() == kItemButton;
  return false;
}

bool KVFDocument::ContainsButton(const CDovButton* button) const { return ContainsElementButton(button); }

bool KVFDocument::HasHomePanel() const {
  const CDovDevice* home = FirstHomeGroup();
  return home && !home->Panels().empty();
}

bool KVFDocument::HasContent() const { return HasHomePanel() || m_nGroupCount > 0; }

bool KVFDocument::CanSave() const { return HasContent() && (m_nFileFormatId & kKVFFormatNoSave) == 0; }

bool KVFDocument::UsesAutoDeviceAliases() const {
  const CDovDevice* home = FirstHomeGroup();
  return m_bHomeWriteProtected && home && !home->Panels().empty() && home->Panels().front()->GetName() == "home";
}

void KVFDocument::MarkModified(bool flag) {
  if (IsModifiedFlag() || !HasContent()) return;
  SetModifiedFlag(flag);
  SetTitleText(GetTitleText());
}

// ---- Lifecycle ----

bool KVFDocument::OnNewDocument() {
  DeleteContents();
  SetTitleText(StringText(kStrUntitled));
  MakeCurrent(this);
  CDovDevice* home = NewDevice(0);
  home->SetName(StringText(kStrHome));
  if (ModelContext().CurrentModel().hasScrollArrows) {
    NewDevice(0)->SetName(StringText(kStrScrollUp));
    NewDevice(0)->SetName(StringText(kStrScrollDown));
  }
  SetModifiedFlag(false);
  m_nGroupCount = 0;
  m_bFactoryDefault = false;
  m_bWriteProtected = false;
  m_bHomeWriteProtected = false;
  m_bExtraFlag = 0;
  m_bTemplateRead = false;
  m_macroTemplate.Reset();
  return true;
}

void KVFDocument::DeleteContents() {
  for (int s = 0; s < kSections; ++s)
    while (!m_sections[s].empty()) RemoveItem(s, m_sections[s].front());
  SetModifiedFlag(false);
  if (g_host) g_host->ClearUndo();
  UpdateViews(kHintRebuild, nullptr);
}

bool KVFDocument::FailOpen(KVFDocument* current) {
  s_pRestore = current;
  if (current) current->m_bCloseApproved = false;
  return false;
}

std::string AbsolutePath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) return path;
  // The folder as the file system names it ("..", "." and linked folders resolved, which a textual
  // clean-up would get wrong under a linked folder); the name itself is kept, so that a linked file
  // stays the link the user chose.
  const std::filesystem::path name = absolute.filename();
  if (name.empty() || name == "." || name == "..") return absolute.string();
  char* folder = ::realpath(absolute.parent_path().c_str(), nullptr);
  if (!folder) return absolute.string();
  std::string result = folder;
  std::free(folder);
  if (result.empty() || result.back() != '/') result += '/';
  return result + name.string();
}

bool KVFDocument::OnOpenDocument(const std::string& named) {
  m_bReadFailed = false;
  m_bReadCancelled = false;
  // The configuration keeps its file for later saves, the recent files and the revert question:
  // by the name that means the same file from any working folder.
  const std::string path = AbsolutePath(named);
  KVFDocument* current = s_pCurrent != this ? s_pCurrent : nullptr;
  if (current && current->HasContent() && g_host) {
    if (SameFile(current->GetPathName(), path)) {
      // The open configuration's own file: the saved version may replace it.
      if (!g_host->AskRevert()) return FailOpen(current);
      current->m_bCloseApproved = true;
    } else {
      switch (g_host->AskMergeOrReplace()) {
        case IDocumentHost::MergeAnswer::Merge:
          if (current->MergeFile(path)) current->UpdateViews(kHintRebuild, nullptr);
          return FailOpen(current);
        case IDocumentHost::MergeAnswer::Replace:
          if (current->IsModifiedFlag()) {
            switch (g_host->AskSaveChanges(current->GetTitleText())) {
              case IDocumentHost::SaveAnswer::Cancel: return FailOpen(current);
              case IDocumentHost::SaveAnswer::Yes:
                if (!current->FileSave()) return FailOpen(current);
                break;
              case IDocumentHost::SaveAnswer::No:
                // The changes may go, but only once the other file has been read: the flag
                // itself stays until then.
                current->m_bCloseApproved = true;
                break;
            }
          }
          break;
        case IDocumentHost::MergeAnswer::Cancel: return FailOpen(current);
      }
    }
  }

  // Reading may change the current model (the model question, "Select Configuration"); a failed
  // read gives the previous model back with the previous configuration, so that its next save
  // keeps its format.
  const int previousRow = ModelContext().CurrentModelRow();
  const uint32_t previousFormat = current ? current->m_nFormatId : 0;
  const uint32_t previousCapability = current ? current->m_nCapability : 0;
  auto failRead = [&]() {
    if (g_host && ModelContext().CurrentModelRow() != previousRow) g_host->SelectModelRow(previousRow);
    if (current) current->SetFormat(previousFormat, previousCapability);
    return FailOpen(current);
  };

  m_bReadOk = false;
  m_bSerialized = false;
  DeleteContents();
  uint64_t size = 0;
  std::string reason;
  if (!OpenableFile(path, &size, &reason)) {
    ReportUnopenable(path, reason);
    m_bReadFailed = true;
    return FailOpen(current);
  }
  if (size > 0) Serialize(false, path);

  if (m_bReadOk) {
    // The configuration is written for the model its read settled on (the file's own, or the one
    // the user chose to convert to), whichever way the file came in. This document was made for
    // the model current before the read, which at start-up is row 0 with no capability word.
    const DeviceModelInfo& settled = ModelContext().TargetOrCurrentModel();
    SetFormat(settled.formatId, settled.capabilities);
    m_nOwnFileFormat = m_nFileFormatId != settled.formatId ? m_nFileFormatId : 0;
    m_strPathName = path;
    SetTitleText(FileNamePart(path));
    SetModifiedFlag(false);
    KVFDocument* previous = s_pCurrent != this ? s_pCurrent : nullptr;
    if (previous) {
      previous->SetModifiedFlag(false);  // closed without a further question
      if (g_host) g_host->CloseDocument(previous);
    }
    MakeCurrent(this);
    s_pRestore = nullptr;
    // Whichever way the file came in, the views that exist already show what was read.
    UpdateViews(kHintRebuild, nullptr);
    return true;
  }
  if (!m_bSerialized && g_host) g_host->ShowMessage(kStrNotValid, StringText(kStrNotValid), IDocumentHost::Icon::Warning);
  m_bReadFailed = !m_bReadCancelled;
  return failRead();
}

void KVFDocument::Serialize(bool storing, const std::string& path) {
  m_bSerialized = true;
  if (!g_host) return;
  if (storing) {
    g_host->RunWorker(
        WorkerRun::Write, kCaptionSaving,
        [this, path](const KVFProgress& progress) { return WriteConfiguration(path, progress); }, &m_strWriteFailure);
  } else {
    const int result = g_host->RunWorker(
        WorkerRun::Read, kCaptionLoading,
        [this, path](const KVFProgress& progress) { return ReadConfiguration(path, progress); }, nullptr);
    m_bReadCancelled = result == kKVFCancelled;
  }
}

std::optional<IDocumentHost::FileChoice> KVFDocument::AskSaveAsFile(const std::string& initialPath) {
  if (!g_host) return std::nullopt;
  IDocumentHost::FileRequest request;
  request.title = StringText(kStrSaveAsTitle);
  request.initialPath = initialPath;
  request.filter = g_host->OpenFilter();
  request.defaultExtension = StringText(kStrExtension);
  return g_host->AskSaveFile(request);
}

void KVFDocument::TakeWrittenFile(const std::string& path) {
  SetPathNameOnly(path);
  SetTitleText(FileNamePart(path));
  m_nOwnFileFormat = 0;
  SetModifiedFlag(false);
  if (g_host) g_host->UpdateDefaultType();
}

std::optional<std::string> KVFDocument::WriteDocument(const std::string& path, bool exporting) {
  m_bWriteOk = false;
  if (IsReadOnlyFile(path)) {
    if (!g_host) return std::nullopt;
    if (!g_host->AskOkCancel(kStrReadOnly, FormatPrintf(StringText(kStrReadOnly), {path}))) return std::nullopt;
    const auto choice = AskSaveAsFile("");
    if (!choice) return std::nullopt;
    return WriteDocument(choice->path, exporting);
  }
  const uint32_t ownFormat = ModelContext().CurrentModel().formatId;
  const bool ownFile = SameFile(path, m_strPathName);
  if (!exporting && ownFile && m_nOwnFileFormat != 0) {
    // The file the configuration was read from holds another format: saving converts it.
    const DeviceModelInfo& written = ModelContext().TargetOrCurrentModel();
    if (!g_host || !g_host->AskYesNo(ConvertQuestion(path, written.name ? written.name : "", true)))
      return std::nullopt;
  }
  Serialize(true, path);
  if (!m_bWriteOk) return std::nullopt;
  if (!exporting || (ownFile && m_nFormatId == ownFormat)) m_nOwnFileFormat = 0;
  if (!exporting) {
    SetModifiedFlag(false);
  } else if (m_nFormatId != ownFormat && ownFile) {
    // The configuration's own file now holds another model's format: the configuration itself is
    // no longer saved anywhere.
    MarkModified(true);
  }
  return path;
}

bool KVFDocument::OnSaveDocument(const std::string& path, bool exporting) {
  const auto written = WriteDocument(path, exporting);
  // Saved under another name after the read-only question: that file is the configuration's now.
  // An export writes another model's file: the configuration keeps its own path and title.
  if (written && !exporting && *written != path) TakeWrittenFile(*written);
  return written.has_value();
}

bool KVFDocument::OnSaveDocument(const std::string& path, bool exporting, std::vector<uint8_t>* written) {
  written->clear();
  m_pEncoded = written;
  const bool saved = OnSaveDocument(path, exporting);
  m_pEncoded = nullptr;
  if (!saved) written->clear();
  return saved;
}

bool KVFDocument::EncodeExport(const std::string& name, std::vector<uint8_t>* bytes) {
  bytes->clear();
  m_bWriteOk = false;
  m_pEncoded = bytes;
  m_bEncodeOnly = true;
  Serialize(true, name);
  m_bEncodeOnly = false;
  m_pEncoded = nullptr;
  if (!m_bWriteOk) bytes->clear();
  return m_bWriteOk;
}

bool KVFDocument::SaveModified() {
  if (!IsModifiedFlag() || m_bCloseApproved || !g_host) return true;
  switch (g_host->AskSaveChanges(GetTitleText())) {
    case IDocumentHost::SaveAnswer::Yes: return FileSave();
    case IDocumentHost::SaveAnswer::No: return true;
    case IDocumentHost::SaveAnswer::Cancel: return false;
  }
  return false;
}

// ---- Worker jobs ----

int KVFDocument::ReadConfiguration(const std::string& path, const KVFProgress& progress) {
  CKVFData data;
  if (progress) data.SetProgressCallback(progress);
  const int result = data.ReadFile(path);
  if (result != kKVFOk) {
    data.DeleteGroups();
    return result;
  }
  const bool scrollGroups = ModelContext().CurrentModel().hasScrollArrows;
  for (int s = 0; s < kSections; ++s) {
    data.ResetSection(s);
    int j = 0;
    while (CDovDevice* group = data.GetNextGroup(s)) {
      if (s != 0 || j == 0) {
        AddItem(s, group);
      } else if (scrollGroups && j == 1) {
        group->SetName(StringText(kStrScrollUp));
        AddItem(s, group);
      } else if (scrollGroups && j == 2) {
        group->SetName(StringText(kStrScrollDown));
        AddItem(s, group);
      } else {
        delete group;  // a home group the model has no place for
      }
      ++j;
    }
  }
  m_bFactoryDefault = data.IsFactoryDefault();
  m_bWriteProtected = data.IsWriteProtected();
  m_bHomeWriteProtected = data.AreHomePanelsWriteProtected();
  m_strVersion = data.GetVersionString();
  m_nFileFormatId = data.GetFileFormatId();
  m_bExtraFlag = data.GetExtraFlag();
  m_bTemplateRead = data.HasOwnMacroTemplate();
  m_macroTemplate.Reset(data.GetMacroTemplatePanel());
  m_bReadOk = true;
  return kKVFOk;
}

int KVFDocument::WriteConfiguration(const std::string& path, const KVFProgress& progress) {
  m_strWriteFailure = path;
  m_nFormatId = ModelContext().TargetOrCurrentModel().formatId;
  CKVFData data;
  data.SetFormatId(m_nFormatId);
  data.SetCapability(m_nCapability);
  if (progress) data.SetProgressCallback(progress);
  if (g_clock) data.SetClock(g_clock);

  // Layouts without jump actions have no scroll groups: those are neither counted nor written.
  const bool dropScroll = (m_nFormatId & kKVFFormatNoJumps) != 0;
  const std::string scrollUp = StringText(kStrScrollUp), scrollDown = StringText(kStrScrollDown);
  auto written = [&](const CDovDevice* group) {
    return !dropScroll || (group->GetDisplayName() != scrollUp && group->GetDisplayName() != scrollDown);
  };
  unsigned total = 0;
  for (const auto& section : m_sections)
    for (const CDovDevice* group : section)
      if (written(group)) ++total;

  unsigned added = 0;
  for (int s = 0; s < kSections; ++s) {
    for (CDovDevice* group : m_sections[s]) {
      if (!written(group)) continue;
      data.AddGroup(s, group);
      const int value = static_cast<int>(static_cast<uint16_t>((added * 64u) / total));
      ++added;
      if (progress && !progress(value)) return kKVFCancelled;
    }
  }

  data.SetFactoryDefault(m_bFactoryDefault);
  data.SetWriteProtected(m_bWriteProtected);
  data.SetHomePanelsWriteProtected(m_bHomeWriteProtected);
  data.SetVersionString(m_strVersion);
  // The file's own macro template belongs to the family it was read for: a write in another format
  // (another family's, or the file converted when it was read) carries that family's template.
  if (m_bTemplateRead && m_nFormatId == m_nFileFormatId) data.SetMacroTemplatePanel(m_macroTemplate.get());
  if (m_nFormatId & kKVFFormatExtraByte) data.SetExtraFlag(m_bExtraFlag);
  // The file is encoded in memory and then replaces the old one in one step, so a cancelled,
  // refused or failed write leaves the old file whole.
  CMemoryStream memory;
  int result = data.Write(memory);
  std::string reason;
  if (result == kKVFOk && !m_bEncodeOnly && !platform::WriteFileAtomically(path, memory.Bytes(), &reason)) {
    result = kKVFFailed;
    m_strWriteFailure += "\n" + reason;
  }
  if (result == kKVFOk) {
    if (m_pEncoded) *m_pEncoded = memory.Bytes();
    m_bWriteOk = true;
  }
  return result;
}

int KVFDocument::MergeConfiguration(const std::string& path, const KVFProgress& progress) {
  CKVFData data;
  if (progress) data.SetProgressCallback(progress);
  const int result = data.ReadFile(path);
  if (result == kKVFOk) {
    CDovDevice* home = FirstHomeGroup();
    for (int s = 0; s < kSections; ++s) {
      data.ResetSection(s);
      while (CDovDevice* group = data.GetNextGroup(s)) {
        if (s != 0) {
          AddItem(s, group);
          continue;
        }
        // The file's home panels join this configuration's home group, after its own panels. The
        // configuration is marked modified on the GUI thread once the merge is through.
        if (home) {
          const std::vector<CDovPanel*> panels = group->Panels();
          for (CDovPanel* panel : panels) home->AddPanel(panel, nullptr, false);
        }
        delete group;
      }
    }
    m_bReadOk = true;
  } else {
    data.DeleteGroups();
  }
  data.Clear();
  return result;
}

bool KVFDocument::MergeFile(const std::string& path) {
  m_bReadOk = false;
  if (!g_host || !OpenableFile(path, nullptr)) return false;
  // No model question or colour conversion while a file is merged into this configuration.
  const bool offer = g_host->OffersConversion();
  g_host->SetOfferConversion(false);
  g_host->RunWorker(
      WorkerRun::Merge, kCaptionMerging,
      [this, path](const KVFProgress& progress) { return MergeConfiguration(path, progress); }, nullptr);
  g_host->SetOfferConversion(offer);
  if (m_bReadOk) MarkModified(true);
  return m_bReadOk;
}

// ---- File commands ----

bool KVFDocument::FileSave() {
  std::string path = m_strPathName;
  if (path.empty()) {
    const auto choice = AskSaveAsFile("");
    if (!choice) return false;
    path = choice->path;
  }
  // Saved in place: the new file replaces the old one only once it is complete, so the old file
  // needs no backup copy beside it. The configuration takes the file that was written, and only
  // once it was: a failed or cancelled save leaves its path, title and modified flag as they were.
  const auto written = WriteDocument(path, false);
  if (!written) return false;
  TakeWrittenFile(*written);
  return true;
}

bool KVFDocument::FileSaveAs() {
  const auto choice = AskSaveAsFile(m_strPathName);
  if (!choice) return false;
  const auto written = WriteDocument(choice->path, false);
  if (!written) return false;
  TakeWrittenFile(*written);
  return true;
}

bool KVFDocument::ExportConfiguration() {
  if (!g_host) return false;
  IDocumentHost::FileRequest request;
  request.title = StringText(kStrExportTitle);
  request.filter = g_host->OtherModelsFilter();
  request.defaultExtension = StringText(kStrExtension);
  const auto choice = g_host->AskSaveFile(request);
  if (!choice) return false;
  g_host->SetConversionTarget(g_host->ExportModelRow(choice->filterEntry));
  const bool ok = OnSaveDocument(choice->path, true);
  g_host->SetConversionTarget(0);
  return ok;
}

}  // namespace kestro::app
