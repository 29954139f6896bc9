#include "kestro/app/pack_and_go.h"

#include "kestro/app/kvf_document.h"
#include "kestro/common/configuration_size.h"
#include "kestro/common/cp1252.h"
#include "kestro/platform/atomic_file.h"

namespace kestro::app {
namespace {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Reads the configuration Make .EXE packs, once, and checks it as the packed program's Download
// will: true when it will take it; else *message says why nothing is packed.
bool ReadPackableConfiguration(const std::string& path, std::vector<uint8_t>* bytes, std::string* message) {
  const uint64_t limit = uint64_t{kMaxConfigurationSize} + 2;
  std::string error;
  platform::ReadRefusal why = platform::ReadRefusal::kNone;
  ConfigurationFault fault = ConfigurationFault::kTooLarge;
  uint32_t size = 0;
  if (platform::ReadRegularFile(path, limit, bytes, &error, &why)) {
    fault = FindConfigurationFault(bytes->data(), bytes->size(), &size);
  } else if (why != platform::ReadRefusal::kTooLarge) {
    *message = PackFailedText(error);
    return false;
  }
  switch (fault) {
    case ConfigurationFault::kNone: return true;
    case ConfigurationFault::kTooLarge:
      *message = path + " is larger than any remote's memory: a configuration file has at most " +
                 std::to_string(limit) + " bytes";
      break;
    case ConfigurationFault::kNoSize: *message = path + " is not a configuration: it has no configuration header"; break;
    case ConfigurationFault::kLengthDiffers:
      *message = path + " is not a whole configuration: its header gives " + std::to_string(size) +
                 " bytes and a 2-byte checksum, the file has " + std::to_string(bytes->size());
      break;
    case ConfigurationFault::kBadChecksum: *message = path + " is damaged: its checksum does not match its contents"; break;
  }
  *message += "\n" + std::string(kMakeExeRefused);
  return false;
}

}  // namespace

std::string PackFailedText(const std::string& failure) {
  return failure.empty() ? kPackFailed : std::string(kPackFailed) + "\n" + failure;
}

std::string CannotSaveText(const std::string& path, const std::string& reason) {
  return path + " cannot be saved; nothing was written.\n" + reason;
}

std::string PackKeptButNoProgram(const std::string& configuration, const std::string& failure) {
  return "The configuration was saved as " + configuration + "; the program could not be written: " + failure;
}

std::string PackConfigurationPath(const std::string& programPath, const std::string& name, bool saveKvf) {
  if (!saveKvf) return platform::BesideFile(programPath, kPackTempName);
  std::string kept = downloader::LastNameComponent(name);
  HasKvfExtension(kept);  // completed as the dialog completes it
  return platform::BesideFile(programPath, kept);
}

std::string CheckProgramPath(const std::string& programPath, const std::string& configuration,
                             const std::string& documentPath) {
  if (WritesOverConfiguration(programPath, configuration) || WritesOverConfiguration(programPath, documentPath))
    return kPackOverConfiguration;
  return "";
}

std::string CheckPackProgramPath(const std::string& programPath, const std::string& name, bool saveKvf,
                                 const std::string& documentPath) {
  return CheckProgramPath(programPath, PackConfigurationPath(programPath, name, saveKvf), documentPath);
}

std::string CheckPackWritable(const std::string& programPath, const std::string& name, bool saveKvf) {
  std::vector<std::string> written{programPath};
  if (saveKvf) written.push_back(PackConfigurationPath(programPath, name, saveKvf));
  for (const std::string& path : written) {
    if (const std::string why = downloader::WhyNotWritable(path); !why.empty()) return CannotSaveText(path, why);
  }
  return "";
}

std::vector<FileToConfirm> PackFilesToConfirm(const std::string& programPath, const std::string& name, bool saveKvf,
                                              const std::string& documentPath, const std::string& otherModel,
                                              bool ownFileOtherFormat) {
  std::vector<FileToConfirm> files;
  if (WouldReplaceFile(programPath)) files.push_back({programPath, ReplaceQuestion(programPath)});
  // Without "Save KVF-file" no configuration file is written: a file at the temporary name is not
  // touched, and not asked about.
  if (!saveKvf) return files;
  const std::string configuration = PackConfigurationPath(programPath, name, saveKvf);
  if (!WouldReplaceFile(configuration)) return files;
  std::string question = ReplaceQuestion(configuration);
  if (!otherModel.empty()) {
    // A configuration kept in another model's format, the document's own file included.
    question = ConvertQuestion(configuration, otherModel);
  } else if (SameFile(configuration, documentPath)) {
    // The document's own file saved in the document's own format is an ordinary save, unless that
    // file still holds the other format the document was read from.
    if (!ownFileOtherFormat) return files;
    const char* model = ModelContext().CurrentModel().name;
    question = ConvertQuestion(configuration, model ? model : "", true);
  }
  files.push_back({configuration, question});
  return files;
}

PackTarget PackTargetOf(int filterEntry) {
  PackTarget target;
  IDocumentHost* host = KVFDocument::Host();
  if (!host || filterEntry <= 0) return target;
  target.row = host->ExportModelRow(filterEntry);
  const CDeviceModelTable& table = ModelContext().ModelTable();
  if (target.row <= 0 || target.row >= table.GetModelCount()) return target;
  const DeviceModelInfo& model = table.GetModels()[target.row];
  if (model.formatId != ModelContext().CurrentModel().formatId) target.otherModel = model.name;
  return target;
}

std::string PackOtherModel(int filterEntry) { return PackTargetOf(filterEntry).otherModel; }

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
  // somewhere else: refused before anything is written.
  if (request.saveKvf && IsReadOnlyFile(configuration)) {
    *message = PackFailedText("cannot write " + configuration + ": the file is read-only");
    return PackOutcome::kNotSaved;
  }
  // Saved as an export in the chosen model's format: the document's own path, title and modified
  // flag stay as they are until the configuration is kept. A configuration kept in another model's
  // format is not the document's file: the document keeps its own (marked modified when that file
  // was the one converted). Without "Save KVF-file" the configuration is only encoded: no file of
  // it is made, so none is left whatever ends the editor. Either way the program carries the bytes
  // the save encoded, never what is found at the name afterwards.
  const PackTarget target = PackTargetOf(request.filterEntry);
  if (host) host->SetConversionTarget(target.row);
  downloader::SelfDownloaderSpec spec;
  const bool saved = request.saveKvf ? document.OnSaveDocument(configuration, true, &spec.configuration)
                                     : document.EncodeExport(configuration, &spec.configuration);
  if (host) host->SetConversionTarget(0);
  // Without a saved configuration nothing is packed: an older file of that name must not go out.
  if (!saved) return PackOutcome::kNotSaved;

  spec.download_program = downloadProgram;
  spec.output = request.programPath;
  spec.name = Utf8ToCp1252(name);
  spec.distributor = Utf8ToCp1252(request.distributor);
  spec.comments = Utf8ToCp1252(request.comments);
  std::string failure;
  const downloader::WriteProgramResult result = downloader::WriteSelfDownloader(spec, &failure);

  if (request.saveKvf && target.otherModel.empty()) document.TakeWrittenFile(configuration);
  if (result != downloader::WriteProgramResult::kWritten) {
    // What was written stays: a kept configuration is named, and the document may now live there.
    *message = request.saveKvf ? PackKeptButNoProgram(configuration, failure) : PackFailedText(failure);
    return PackOutcome::kWriteFailed;
  }
  return PackOutcome::kWritten;
}

std::string MakeExe(const MakeExeRequest& request, const std::string& downloadProgram, bool* written) {
  if (written) *written = false;
  const std::string refusal = CheckProgramPath(request.output, request.configuration, request.documentPath);
  if (!refusal.empty()) return refusal;
  // Read once: what is checked is what is packed.
  downloader::SelfDownloaderSpec spec;
  std::string failure;
  if (!ReadPackableConfiguration(request.configuration, &spec.configuration, &failure)) return failure;
  spec.download_program = downloadProgram;
  spec.output = request.output;
  spec.name = Utf8ToCp1252(downloader::LastNameComponent(request.configuration));
  spec.distributor = Utf8ToCp1252(request.distributor);
  spec.comments = Utf8ToCp1252(request.comments);
  const bool ok = downloader::WriteSelfDownloader(spec, &failure) == downloader::WriteProgramResult::kWritten;
  if (written) *written = ok;
  return ok ? kMakeExeDone : PackFailedText(failure);
}

}  // namespace kestro::app
