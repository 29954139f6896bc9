#include "kestro/app/pack_and_go.h"

#include <unistd.h>

#include "kestro/app/kvf_document.h"
#include "kestro/common/cp1252.h"
#include "kestro/platform/removal_on_signal.h"

namespace kestro::app {
namespace {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string Folder(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "" : path.substr(0, slash);
}

}  // namespace

std::string PackConfigurationPath(const std::string& programPath, const std::string& name, bool saveKvf) {
  if (!saveKvf) return Folder(programPath) + "/" + kPackTempName;
  std::string kept = downloader::LastNameComponent(name);
  HasKvfExtension(kept);  // completed as the dialog completes it
  return Folder(programPath) + "/" + kept;
}

std::string CheckProgramPath(const std::string& programPath, const std::string& configuration,
                             const std::string& documentPath) {
  if (SameFile(programPath, configuration) || SameFile(programPath, documentPath)) return kPackOverConfiguration;
  return "";
}

std::string CheckPackProgramPath(const std::string& programPath, const std::string& name, bool saveKvf,
                                 const std::string& documentPath) {
  return CheckProgramPath(programPath, PackConfigurationPath(programPath, name, saveKvf), documentPath);
}

std::vector<FileToConfirm> PackFilesToConfirm(const std::string& programPath, const std::string& name, bool saveKvf,
                                              const std::string& documentPath, const std::string& otherModel) {
  std::vector<FileToConfirm> files;
  if (WouldReplaceFile(programPath)) files.push_back({programPath, ReplaceQuestion(programPath)});
  const std::string configuration = PackConfigurationPath(programPath, name, saveKvf);
  if (!WouldReplaceFile(configuration)) return files;
  // The document's own file saved in the document's own format is an ordinary save; in another
  // model's format it is a conversion of the user's file, asked about like any other.
  if (saveKvf && otherModel.empty() && SameFile(configuration, documentPath)) return files;
  files.push_back({configuration, saveKvf && !otherModel.empty() ? ConvertQuestion(configuration, otherModel)
                                                                   : ReplaceQuestion(configuration)});
  return files;
}

std::string ConvertQuestion(const std::string& path, const std::string& model) {
  return path + " already exists.\nIt will be written in the " + model + " format.\nDo you want to replace it?";
}

std::string PackOtherModel(int filterEntry) {
  IDocumentHost* host = KVFDocument::Host();
  if (!host || filterEntry <= 0) return "";
  const int row = host->ExportModelRow(filterEntry);
  const CDeviceModelTable& table = ModelContext().ModelTable();
  if (row <= 0 || row >= table.GetModelCount()) return "";
  const DeviceModelInfo& model = table.GetModels()[row];
  return model.formatId == ModelContext().CurrentModel().formatId ? "" : model.name;
}

bool HasKvfExtension(std::string& name) {
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos) {
    name += ".kvf";
    return true;
  }
  return name.compare(dot + 1, std::string::npos, "kvf") == 0;
}

std::string CheckPackName(std::string& name) {
  name = downloader::LastNameComponent(name);
  if (name.empty()) return kPackFillInAll;
  if (!HasKvfExtension(name)) return kPackBadExtension;
  return "";
}

std::string PackAndGoFilter(const std::string& openFilter, const std::string& otherModelsFilter) {
  std::string filter = openFilter;
  if (filter.size() >= 2 && filter.compare(filter.size() - 2, 2, "||") == 0) filter.pop_back();
  filter += otherModelsFilter;
  ReplaceAll(filter, "*.kvf", "*.exe");
  return filter;
}

std::string PackDefaultPath(const std::string& documentPath) {
  const std::string name = downloader::LastNameComponent(documentPath);
  if (name.empty()) return "Untitled";
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return documentPath;
  return documentPath.substr(0, documentPath.size() - (name.size() - dot));
}

std::string PackDefaultName(const std::string& documentPath) {
  return downloader::LastNameComponent(PackDefaultPath(documentPath));
}

PackOutcome PackAndGo(KVFDocument& document, const PackRequest& request, const std::string& downloadProgram,
                      std::string* message) {
  message->clear();
  IDocumentHost* host = KVFDocument::Host();
  const std::string name = downloader::LastNameComponent(request.name);
  const std::string configuration = PackConfigurationPath(request.programPath, name, request.saveKvf);

  // The program must not be written over the configuration it packs or the document's own file.
  *message = CheckPackProgramPath(request.programPath, name, request.saveKvf, document.GetPathName());
  if (!message->empty()) return PackOutcome::kNotSaved;

  // A configuration file there that may not be written would have the save put the configuration
  // somewhere else, and the old file would be packed: refused before anything is written.
  if (IsReadOnlyFile(configuration)) {
    *message = kPackFailed;
    return PackOutcome::kNotSaved;
  }
  // Saved as an export in the chosen model's format: the document's own path, title and modified
  // flag stay as they are until the configuration is kept. A configuration kept in another model's
  // format is not the document's file: the document keeps its own (marked modified when that file
  // was the one converted).
  if (host) host->SetConversionTarget(host->ExportModelRow(request.filterEntry));
  const bool saved = document.OnSaveDocument(configuration, true);
  // The temporary configuration beside the program does not outlive an editor ended by a signal.
  platform::RemoveFileOnSignal temporary(saved && !request.saveKvf ? configuration : std::string());
  if (host) host->SetConversionTarget(0);
  // Without a saved configuration nothing is packed: an older file of that name must not go out.
  if (!saved) return PackOutcome::kNotSaved;

  downloader::SelfDownloaderSpec spec;
  spec.download_program = downloadProgram;
  spec.configuration = configuration;
  spec.output = request.programPath;
  spec.name = Utf8ToCp1252(name);
  spec.distributor = Utf8ToCp1252(request.distributor);
  spec.comments = Utf8ToCp1252(request.comments);
  const downloader::WriteProgramResult result = downloader::WriteSelfDownloader(spec);

  if (request.saveKvf && PackOtherModel(request.filterEntry).empty()) {
    document.SetPathNameOnly(configuration);
    document.SetTitleText(name);
    document.SetModifiedFlag(false);
  } else if (!request.saveKvf) {
    temporary.RemoveNow();
  }
  if (result != downloader::WriteProgramResult::kWritten) {
    *message = kPackFailed;
    return PackOutcome::kWriteFailed;
  }
  return PackOutcome::kWritten;
}

std::string MakeExe(const MakeExeRequest& request, const std::string& downloadProgram, bool* written) {
  if (written) *written = false;
  const std::string refusal = CheckProgramPath(request.output, request.configuration, request.documentPath);
  if (!refusal.empty()) return refusal;
  downloader::SelfDownloaderSpec spec;
  spec.download_program = downloadProgram;
  spec.configuration = request.configuration;
  spec.output = request.output;
  spec.name = Utf8ToCp1252(downloader::LastNameComponent(request.configuration));
  spec.distributor = Utf8ToCp1252(request.distributor);
  spec.comments = Utf8ToCp1252(request.comments);
  const bool ok = downloader::WriteSelfDownloader(spec) == downloader::WriteProgramResult::kWritten;
  if (written) *written = ok;
  return ok ? kMakeExeDone : kPackFailed;
}

}  // namespace kestro::app
