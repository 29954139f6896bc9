#include "kestro/downloader/download_worker.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <vector>

#include "kestro/common/bytes.h"
#include "kestro/common/mlzo.h"
#include "kestro/platform/serial_port.h"
#include "kestro/resources/string_table.h"

namespace kestro::downloader {
namespace {

// Sends `bytes` with the download, its progress going through DownloadProgress.
int Send(const std::vector<uint8_t>& bytes, DeviceLink& link, DownloadUi& ui, DownloadStatus& status) {
  ui.SetProgress(0);
  return link.DownloadKVF(bytes, [&](int phase, unsigned long sent) {
    return DownloadProgress(phase, sent, ui, status);
  });
}

// The MLZO form of `configuration` in *packed, and minus its length without the closing copy of the
// header; or the compressor's failure code (positive), *packed then undefined.
int Compress(const std::vector<uint8_t>& configuration, std::vector<uint8_t>* packed) {
  std::istringstream in(std::string(configuration.begin(), configuration.end()));
  std::stringstream out;
  const int result = MlzoCompressFile(in, out, kMlzoBlockSize);
  if (result < 0) {
    const std::string text = out.str();
    packed->assign(text.begin(), text.end());
  }
  return result;
}

// Everything after the configuration was read: the file's bytes are all the worker looks at and sends.
void RunSteps(const std::vector<uint8_t>& configuration, DeviceLink& link, DownloadUi& ui, DownloadStatus& status) {
  if (status.cancel_requested) return;
  status.total = static_cast<uint32_t>(configuration.size());

  ui.SetCaption(DownloaderMessage(kTextConnecting));
  status.phase = 1;
  ui.SetProgress(0);

  KvfInfo info;
  int result = link.GetKVFInfo(&info);
  status.result = result;

  uint32_t device_format = 0, file_format = 0;
  const bool device_told = GetDeviceFormat(link, &device_format);
  const bool file_read = GetFileFormat(configuration, &file_format);
  const int device_type = device_told ? ConfigTypeFromFormat(device_format) : 7;
  const int file_type = file_read ? ConfigTypeFromFormat(file_format) : 7;
  if (device_type != file_type) result = 4;
  if (device_type == 7 || result == 4) {
    // The refusal names both formats, so that the user can tell which program the remote needs.
    ui.ShowMessage(DownloaderMessage(kTextNoValidDevice) + "\n" +
                       FormatMismatchDetails(file_read ? &file_format : nullptr, device_told ? &device_format : nullptr),
                   DownloadUi::Icon::kError);
    status.result = kResultTold;
    return;
  }
  if (result == 0) {
    if (info.modified && !ui.AskYesNo(DownloaderMessage(kTextAskModified, ui.FormatDateTime(info)))) {
      status.result = kResultTold;
      return;
    }
  } else if (result == 2) {
    if (!ui.AskYesNo(DownloaderMessage(kTextAskNoInfo))) {
      status.result = kResultTold;
      return;
    }
  } else {
    status.result = result;
    return;
  }
  if (status.cancel_requested) return;

  if (link.CompressCapable()) {
    // Compressed in memory: nothing else can read the compressed form or put something in its place.
    std::vector<uint8_t> packed;
    const int compressed = Compress(configuration, &packed);
    if (compressed < 0) {
      status.total = static_cast<uint32_t>(-static_cast<int64_t>(compressed));
      status.result = Send(packed, link, ui, status);
      return;
    }
  }
  status.result = Send(configuration, link, ui, status);
}

}  // namespace

std::string DownloadUi::FormatDateTime(const KvfInfo& info) {
  // The fields as the remote gave them: nothing is normalised (no time zone or daylight-saving
  // shift, no day moved into the next month).
  std::tm tm{};
  tm.tm_year = info.year - 1900;
  tm.tm_mon = info.month - 1;
  tm.tm_mday = info.day;
  tm.tm_hour = info.hour;
  tm.tm_min = info.minute;
  tm.tm_sec = info.second;
  tm.tm_isdst = -1;
  // The weekday of a real date, worked out from the civil calendar; a date that does not exist
  // (31 February) has none and is written without it.
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (info.year % 4 == 0 && info.year % 100 != 0) || info.year % 400 == 0;
  const bool real = info.month >= 1 && info.month <= 12 && info.day >= 1 &&
                    info.day <= kDays[info.month - 1] + (info.month == 2 && leap ? 1 : 0);
  const char* format = "%x %X";
  if (real) {
    // Days since 1 March of year 0 (Gregorian), whose weekday is a Wednesday.
    const long y = info.year - (info.month <= 2 ? 1 : 0);
    const long era_days = 365 * y + y / 4 - y / 100 + y / 400;
    const long m = (info.month + 9) % 12;  // March = 0
    const long days = era_days + (153 * m + 2) / 5 + info.day - 1;
    tm.tm_wday = static_cast<int>(((days + 3) % 7 + 7) % 7);
    format = "%c";
  }
  char buf[128];
  const size_t n = std::strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}

void DownloadWorker(const std::vector<uint8_t>& configuration, DeviceLink& link, DownloadUi& ui,
                    DownloadStatus& status) {
  RunSteps(configuration, link, ui, status);
  status.done = true;
}

bool DownloadProgress(int phase, unsigned long bytes, DownloadUi& ui, DownloadStatus& status) {
  if (phase == 2) {
    if (status.phase != 2) {
      ui.SetCaption(DownloaderMessage(kTextDownloading));
      status.phase = 2;
    }
    const uint32_t total = status.total;
    if (!status.done && total != 0) {
      const uint64_t percent = uint64_t{bytes} * 100 / total;
      ui.SetProgress(static_cast<int>(std::min<uint64_t>(percent, 100)));
    }
  }
  return !status.cancel_requested;
}

DownloadOutcome ChooseDownloadOutcome(bool cancel_requested, int result, int phase, uint32_t total) {
  if (cancel_requested) return {kTextAborted, false};
  switch (result) {
    case kResultTold:
      return {0, false};
    case 1:
      // The remote went after the checks found it: nobody has told the user yet.
      return {kTextNotConnected, false, true};
    case 0:
      if (total >= 1 && total <= kMaxConfigurationSize) return {0, true};
      return {kTextInvalidConfiguration, false};
    case 3:
      return {kTextTempFileError, false};
    default:
      return {phase == 1 ? kTextNoInfo : kTextDownloadError, false};
  }
}

int ConfigTypeFromFormat(uint32_t format_id) {
  switch (format_id) {
    case 1:
    case 0x20001:
    case 0x80001:
      return 0;
    case 0x60001:
    case 0x60401:
      return 1;
    case 0x60301:
      return 2;
    case 0xA01:
      return 3;
    case 0xB01:
      return 4;
    case 0x60201:
      return 6;
    default:
      return 7;
  }
}

bool GetDeviceFormat(DeviceLink& link, uint32_t* format_id) {
  uint32_t cap1 = 0, cap2 = 0, capable = 0;
  if (link.GetCapabilities("kvf", &cap1, &cap2) != 0) return false;
  if (link.GetCapCapabilities("kvf", &capable) != 0) return false;
  *format_id = cap1;
  return true;
}

bool GetFileFormat(const std::vector<uint8_t>& configuration, uint32_t* format_id) {
  // The 32-byte header start, the "KVF" marker word (not examined), then the format id.
  if (configuration.size() < 40) return false;
  *format_id = ReadBE32(configuration.data() + 36);
  return true;
}

int GetDeviceConfigType(DeviceLink& link) {
  uint32_t format_id = 0;
  return GetDeviceFormat(link, &format_id) ? ConfigTypeFromFormat(format_id) : 7;
}

std::string FormatMismatchDetails(const uint32_t* file_format, const uint32_t* device_format) {
  const auto hex = [](uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(v));
    return std::string(buf);
  };
  std::string text = file_format ? "The configuration file is of format " + hex(*file_format)
                                 : std::string("The configuration file's format cannot be read");
  if (!device_format) return text + "; the device did not tell which format it takes.";
  text += "; the device takes format " + hex(*device_format);
  if (ConfigTypeFromFormat(*device_format) == 7) text += ", which this program does not know";
  return text + ".";
}

std::string NotConnectedDetails(const std::vector<int>& states, const std::vector<std::string>& paths,
                                const std::vector<int>& open_errors) {
  std::string text = "\n";
  for (const std::string& line : platform::ConnectErrorLines(states, paths, open_errors)) text += "\n" + line;
  return text + "\n\n" + kDownloadPortsHint;
}

std::string DownloaderMessage(unsigned id, const std::string& arg) {
  const char* text = LoadDownloaderString(id);
  std::string s = text ? text : "";
  const auto at = s.find("%1");
  if (at != std::string::npos) s.replace(at, 2, arg);
  return s;
}

}  // namespace kestro::downloader
