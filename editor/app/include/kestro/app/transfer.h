#pragma once
// Downloading the open configuration into the remote and uploading the remote's configuration,
// without windows: the status record that the transfer dialog shares with its worker thread, the two
// workers, their progress rules, and the message the dialog shows when the worker is done.
//
// The workers reach the link library through ITransferLink and everything on the GUI thread (the
// dialog's caption and bar, the questions, the current model, the open configuration) through
// ITransferHost; the dialog's host marshals each call to the GUI thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kestro/app/current_model.h"
#include "kestro/common/configuration_size.h"
#include "kestro/model/kvf_format.h"
#include "kestro/platform/serial_port.h"

namespace kestro::app {

// Results of a worker.
enum TransferResult : int {
  kTransferOk = 0,            // done; also after a declined overwrite (no success message then)
  kTransferNoRemote = 1,      // no remote answered on any port
  kTransferFailed = 2,        // the remote answered wrongly or the transfer failed
  kTransferNoLocalFile = 3,   // the link library cannot open the local file
  kTransferBusy = kLinkBusy,  // another call (a cancelled learning) holds the link; nothing was sent
  kTransferTooLarge = -1,     // the configuration does not fit the model's memory
  kTransferWriteFailed = -2,  // writing the configuration failed otherwise (or was cancelled)
  kTransferNotConfiguration = -3,  // the uploaded file is no configuration: it is not opened
  kTransferCannotOpen = -9,   // the temporary file cannot be opened; reported by the worker
};

// Phases: writing the configuration, talking to the remote, transferring.
enum TransferPhase : int { kPhaseWriting = 0, kPhaseConnecting = 1, kPhaseTransferring = 2 };

// An upload is taken for configurations of 1 byte up to below this size.
constexpr unsigned long kMaxUploadBytes = 6291456;
// A compressed upload never decompresses to more than this (the most the link receives: the largest
// configuration a remote holds).
constexpr size_t kMaxDecompressedUploadBytes = kMaxConfigurationSize;

// Captions and message texts of the transfers.
extern const char* const kTextGenerating;    // "Generating RC device Configuration..."
extern const char* const kTextConnecting;    // "Connecting to RC device..."
extern const char* const kTextDownloading;   // "Downloading Configuration into RC device..."
extern const char* const kTextUploading;     // "Uploading Configuration from RC device..."
extern const char* const kTextBadInfoQuestion;
constexpr unsigned kStrModifiedQuestion = 57384;
constexpr unsigned kStrTooLarge = 57385;

// One run of the transfer dialog. The worker stores the result and the byte total before it sets
// done; the dialog reads done first.
struct TransferStatus {
  std::atomic<bool> upload{false};
  std::atomic<bool> announceSuccess{true};
  std::atomic<int> phase{kPhaseWriting};
  std::atomic<int> result{kTransferOk};
  std::atomic<unsigned long> byteTotal{0};
  std::atomic<bool> cancelRequested{false};
  std::atomic<bool> done{false};
  // Set before the worker starts; read by the caller after the dialog has ended.
  std::string tempPath;
  // Set with an empty tempPath: the folder the temporary file was to be made in, and the system's
  // reason why it could not be.
  std::string tempFolder, tempFailure;

  void Reset();
};

// What "q kvf" reports about the remote's configuration.
struct KVFInfo {
  bool modified = false;
  unsigned long size = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The link library as the workers use it.
class ITransferLink : public ICapabilityProbe {
 public:
  using Progress = std::function<bool(int phase, unsigned long bytes)>;
  virtual int GetKVFInfo(KVFInfo* info) = 0;
  virtual int GetCapCapabilities(const char* item, uint32_t* capable) = 0;
  virtual bool CompressCapable() = 0;
  virtual int DownloadKVF(const std::string& path, const Progress& progress) = 0;
  virtual int UploadKVF(const std::string& path, const Progress& progress) = 0;
};

// Everything a worker needs on the GUI thread. Called from the worker; each call returns when the
// GUI thread has done it (caption and bar may be posted without waiting).
class ITransferHost {
 public:
  enum class Answer { Yes, No, Cancel };
  virtual ~ITransferHost() = default;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void SetBar(int position) = 0;
  // A Yes/No/Cancel question with the warning icon.
  virtual Answer AskYesNoCancel(unsigned stringId, const std::string& text) = 0;
  // CannotOpenText(path, reason), warning icon.
  virtual void ShowCannotOpen(const std::string& path, const std::string& reason) = 0;
  // CurrentModel::SelectModelByFormat with the worker's capability answer.
  virtual void SelectModelByFormat(uint32_t formatId, const CapabilityAnswer& answer) = 0;
  // CurrentModel::DetectDeviceModel(0) with the worker's capability answer; the model id found.
  virtual int DetectDeviceModel(const CapabilityAnswer& answer) = 0;
  // The current model's name.
  virtual std::string ModelName() = 0;
  // Writes the current configuration into `path` with the given capability word (a KVF result).
  virtual int WriteConfiguration(const std::string& path, uint32_t capability, const KVFProgress& progress) = 0;
};

// The link's progress callback: in phase 2 the caption changes once to the direction's text, then
// the bar follows bytes against the byte total. False once a cancel was requested.
bool TransferLinkProgress(TransferStatus& status, ITransferHost& host, int phase, unsigned long bytes);
// The configuration writer's progress callback: the bar takes values up to 100.
bool TransferGenerateProgress(TransferStatus& status, ITransferHost& host, int value);

// The worker's warning when its temporary file cannot be opened or made: "Cannot open %1" with the
// file (or the folder it was to be made in), then the reason on a line of its own.
extern const char* const kTextCannotOpen;  // "Cannot open %1"
std::string CannotOpenText(const std::string& path, const std::string& reason);

// The workers. Each sets done as its last action. The download deletes its files; after an upload
// the temporary file holds the received configuration (decompressed when it came compressed).
void RunDownload(TransferStatus& status, ITransferLink& link, ITransferHost& host);
void RunUpload(TransferStatus& status, ITransferLink& link, ITransferHost& host);

// The file beside the temporary file with `suffix` (".comp", ".unc"): the path up to the last '.'
// of its file name (the whole path when the name has none), then the suffix.
std::string SiblingPath(const std::string& tempPath, const std::string& suffix);
// Creates a file exclusively (never through an existing name or link), readable and writable by the
// user only; false when anything is in the way.
bool CreateExclusiveFile(const std::string& path);
// Decompresses an MLZO file into at most `limit` bytes: kMlzoOk with *out filled, kMlzoCorrupt for
// anything not in that form, kMlzoIoError when the output would pass the limit.
int DecompressUpload(const std::vector<uint8_t>& input, std::vector<uint8_t>* out,
                     size_t limit = kMaxDecompressedUploadBytes);
// Whether `bytes` begin as a configuration does: the 60-byte header frame with the "KVF" marker and
// a format id with its required bit (what the document's reader checks first).
bool HasConfigurationHeader(const std::vector<uint8_t>& bytes);
// The remote's date and time in the locale's long form ("%c"), fields as given (no calendar checks).
std::string FormatRemoteTime(const KVFInfo& info);

// What the dialog shows once the worker is done.
struct TransferReport {
  enum class Kind { None, Success, Warning, PortList, TooLarge } kind = Kind::None;
  std::string text;  // Success and Warning
  bool ok = false;   // the dialog ends with OK
};
TransferReport DescribeTransfer(const TransferStatus& status);

// The port list of the connection-error dialog, as the Download program words it too. Where the ports
// are set (platform::kPortsSettingHint) stands under the list, not in it.
using platform::ConnectErrorLines;
extern const char* const kTextNotConnected;  // "RC device not connected or not responding"
// Every link call of the editor that finds the link busy with a cancelled learning says so.
constexpr char kTextLinkBusy[] =
    "The RC device is still busy with the learning that was cancelled. Try again once it has finished.";
// A test press that finds the link held by another held "Test IR" says that instead.
constexpr char kTextLinkBusyTest[] =
    "The RC device is still sending the IR code of a Test IR that is held. Try again once it has been released.";
// An upload from a remote that reported a configuration of 0 bytes.
constexpr char kTextNoConfigurationOnRemote[] = "The RC device holds no configuration to upload";

}  // namespace kestro::app
