#pragma once
// The download run of the Download program: a worker thread checks that the connected remote is of
// the kind the configuration was made for, asks before it overwrites, compresses when the remote
// accepts it and sends the file; the download dialog polls the shared status and, when the worker
// is done, shows the message that belongs to the result.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "kestro/common/configuration_size.h"
#include "kestro/downloader/device_link.h"

namespace kestro::downloader {

// Message ids of the Download program's string table (LoadDownloaderString).
enum DownloaderText : unsigned {
  kTextDownloading = 102,      // caption while the file goes out
  kTextConnecting = 104,       // caption while the remote is asked
  kTextAskModified = 105,      // %1: date and time of the remote's configuration
  kTextAskNoInfo = 106,
  kTextCannotOpen = 107,       // %1: path
  kTextAborted = 108,
  kTextDownloadError = 109,
  kTextNoInfo = 111,
  kTextTempFileError = 112,
  kTextInvalidConfiguration = 114,
  kTextWizardCaption = 119,
  kTextNotConnected = 121,
  kTextIncorrectArchive = 125,
  kTextNoPayload = 126,
  kTextMessageCaption = 127,
  kTextNoValidDevice = 129,
  kTextCannotCreateTemp = 130,
  kTextWebAddress = 133,
};

// Worker results: 0 sent and acknowledged; 1 no remote; 2 wrong answer or failed transfer; 3 the file
// to send could not be opened; -9 already told the user, or the user declined. 4 (types differ) lives
// only inside the worker.
constexpr int kResultTold = -9;

// Shared by the dialog (GUI thread) and the worker; every value is one atomic word. The worker
// writes the result before it sets done; the dialog reads done first.
struct DownloadStatus {
  std::atomic<uint32_t> total{0};
  std::atomic<bool> done{false};
  std::atomic<int> phase{0};
  std::atomic<int> result{kResultTold};
  std::atomic<bool> cancel_requested{false};

  void Reset() {
    total = 0;
    done = false;
    phase = 0;
    result = kResultTold;
    cancel_requested = false;
  }
};

// What the worker needs of the dialog. Caption and bar changes are posted to the GUI thread; the
// questions and messages are shown there while the worker waits for them.
class DownloadUi {
 public:
  enum class Icon { kWarning, kError };
  virtual ~DownloadUi() = default;
  virtual void SetCaption(const std::string& text) = 0;
  virtual void SetProgress(int percent) = 0;
  virtual void ShowMessage(const std::string& text, Icon icon) = 0;
  virtual bool AskYesNo(const std::string& text) = 0;
  // The long date and time form of the user's locale.
  virtual std::string FormatDateTime(const KvfInfo& info);
};

// The worker, on its own thread. It checks and sends `configuration`, the bytes the caller read and
// checked; it reads no file. Sets status.done as its last act.
void DownloadWorker(const std::vector<uint8_t>& configuration, DeviceLink& link, DownloadUi& ui,
                    DownloadStatus& status);

// The progress callback handed to the download: the first phase-2 call changes the caption and the
// phase; the bar follows the bytes sent. Answers false once a cancel was requested.
bool DownloadProgress(int phase, unsigned long bytes, DownloadUi& ui, DownloadStatus& status);

// What the dialog shows once the worker is done: a message id (0 for none), whether the run
// succeeded (the dialog then ends with OK) and whether the port lines of the last search
// (NotConnectedDetails) follow the message.
struct DownloadOutcome {
  unsigned message = 0;
  bool success = false;
  bool port_lines = false;
};
DownloadOutcome ChooseDownloadOutcome(bool cancel_requested, int result, int phase, uint32_t total);

// Device and file types: the worker only compares them. 7 means unknown.
int ConfigTypeFromFormat(uint32_t format_id);
int GetDeviceConfigType(DeviceLink& link);
// The configuration format the remote takes (its first capability word; false when either capability
// query fails) and the format id in a configuration's header (false when it is too short).
bool GetDeviceFormat(DeviceLink& link, uint32_t* format_id);
bool GetFileFormat(const std::vector<uint8_t>& configuration, uint32_t* format_id);
// The line under "No valid device detected.": the file's format and the remote's (null: not known).
std::string FormatMismatchDetails(const uint32_t* file_format, const uint32_t* device_format);

// What follows "Device is not connected to the PC!": each port and what the search found on it, in
// the editor's words (platform::ConnectErrorLines of the search's `states`, the configured device
// `paths` and the reasons the ports that could not be opened were refused), then where the ports are
// set (kDownloadPortsHint: a recipient of the program has only the environment).
inline constexpr char kDownloadPortsHint[] =
    "Serial ports are set by the environment variable KESTRO_PORTS (comma-separated device paths), "
    "for example: KESTRO_PORTS=/dev/ttyUSB0";
std::string NotConnectedDetails(const std::vector<int>& states, const std::vector<std::string>& paths,
                                const std::vector<int>& open_errors);

// The text of a Download message id, with %1 replaced by `arg`.
std::string DownloaderMessage(unsigned id, const std::string& arg = {});

}  // namespace kestro::downloader
