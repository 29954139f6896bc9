/*
 * Moves a configuration to or from a remote over a link, shows progress through a host and turns
 * the final state into a report for the user. TransferStatus is shared by all the steps: a run
 * sets phase, result and byteTotal, reads cancelRequested and the temporary path, and sets done
 * last. RunDownload writes the configuration to the temporary file, checks what the remote holds
 * and sends the file, compressed where possible. RunUpload fetches into the temporary file and
 * unpacks it there. DescribeTransfer is meant for the finished status, since it judges by result
 * and phase together.
 */
#include "kestro/app/transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>
#include <streambuf>

#include "kestro/app/text_format.h"
#include "kestro/common/bytes.h"
#include "kestro/common/mlzo.h"
#include "kestro/platform/atomic_file.h"
#include "kestro/platform/serial_port.h"
#include "kestro/resources/string_table.h"

namespace kestro::app {

const char* const kTextGenerating = "Generating RC device Configuration...";
const char* const kTextConnecting = "Connecting to RC device...";
const char* const kTextDownloading = "Downloading Configuration into RC device...";
const char* const kTextUploading = "Uploading Configuration from RC device...";
const char* const kTextBadInfoQuestion =
    "Failed to get valid information from RC device, do you want to overwrite any configuration currently in "
    "RC device?";
const char* const kTextNotConnected = "RC device not connected or not responding";
const char* const kTextCannotOpen = "Cannot open %1";

namespace {

constexpr int kZandorModelId = 3;

// An output buffer that refuses to grow past a limit: the decompressor then sees a failed write.
class LimitedBuffer : public std::streambuf {
 public:
  LimitedBuffer(std::vector<uint8_t>* out, size_t limit) : out_(out), limit_(limit) {}

 protected:
  int_type overflow(int_type c) override {
    // An end-of-file argument carries no byte to store, so it is answered as a success even when
    // the buffer is full.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (out_->size() >= limit_) return traits_type::eof();
    out_->push_back(static_cast<uint8_t>(c));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    // The inner min keeps the subtraction from wrapping below zero. With limit 10, 8 bytes held
    // and 5 offered, room is 2: two bytes are stored and 2 is returned, and the short count tells
    // the stream that the write failed.
    const size_t room = limit_ - std::min(limit_, out_->size());
    const size_t take = std::min(room, static_cast<size_t>(n));
    out_->insert(out_->end(), s, s + take);
    return static_cast<std::streamsize>(take);
  }

 private:
  std::vector<uint8_t>* out_;
  size_t limit_;
};

bool CanOpenForWriting(const std::string& path, std::string* reason) {
  // Opening creates the file if needed and empties it. O_NOFOLLOW refuses a symbolic link in the
  // last path component, and mode 0600 lets only the owner read a newly created file.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *reason = std::strerror(errno);
    return false;
  }
  ::close(fd);
  return true;
}

// Whether the run has its temporary file and may write it. Otherwise the worker's one warning names
// the file, or the folder where none could be made, with the reason, and the run ends.
bool HasTemporaryFile(TransferStatus& status, ITransferHost& host) {
  std::string reason;
  if (status.tempPath.empty()) {
    host.ShowCannotOpen(status.tempFolder, "No temporary file can be made there: " + status.tempFailure);
  } else if (!CanOpenForWriting(status.tempPath, &reason)) {
    host.ShowCannotOpen(status.tempPath, reason);
  } else {
    return true;
  }
  // The run is closed here, so the caller only has to return. DescribeTransfer stays silent for
  // this result because the warning has already been shown.
  status.result = kTransferCannotOpen;
  status.done = true;
  return false;
}

// Day of the week (0 Sunday) of a date as given, for any month 1..12 and any day.
int WeekDay(int year, int month, int day) {
  static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count as the end of the year before, which puts a leap day last in its
  // year. Year 2000, month 3, day 1 gives 2000 + 500 - 20 + 5 + 2 + 1 = 2488, and 2488 % 7 is 3, a
  // Wednesday.
  if (month < 3) year -= 1;
  const int w = (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
  return (w + 7) % 7;
}

}  // namespace

void TransferStatus::Reset() {
  // Everything goes back to its start value, an earlier cancel request and the temporary paths
  // included, so the path for the next run has to be set after this call.
  upload = false;
  announceSuccess = true;
  phase = kPhaseWriting;
  result = kTransferOk;
  byteTotal = 0;
  cancelRequested = false;
  done = false;
  tempPath.clear();
  tempFolder.clear();
  tempFailure.clear();
}

std::string CannotOpenText(const std::string& path, const std::string& reason) {
  std::string text = ReplaceAll(kTextCannotOpen, "%1", path);
  if (!reason.empty()) text += "\n" + reason;
  return text;
}

bool TransferLinkProgress(TransferStatus& status, ITransferHost& host, int phase, unsigned long bytes) {
  if (phase == kPhaseTransferring) {
    // The first report of moving data switches caption and phase; later ones only move the bar.
    // DescribeTransfer later uses the phase to tell a failed connection from a failed transfer.
    if (status.phase.load() != kPhaseTransferring) {
      host.SetCaption(status.upload.load() ? kTextUploading : kTextDownloading);
      status.phase = kPhaseTransferring;
    }
    const unsigned long total = status.byteTotal.load();
    // A total of 0 would divide by zero, so the bar then stays where it is. The product is formed
    // in 64 bits because bytes * 100 can pass 32 bits; 512 of 2048 bytes gives 25.
    if (!status.done.load() && total != 0)
      host.SetBar(static_cast<int>(static_cast<unsigned long long>(bytes) * 100ull / total));
  }
  // False asks the sender to stop. The link learns of a cancel only through this answer.
  return !status.cancelRequested.load();
}

bool TransferGenerateProgress(TransferStatus& status, ITransferHost& host, int value) {
  // Values above 100 do not move the bar, but the cancel request is still answered.
  if (!status.done.load() && value <= 100) host.SetBar(value);
  return !status.cancelRequested.load();
}

std::string SiblingPath(const std::string& tempPath, const std::string& suffix) {
  const size_t slash = tempPath.rfind('/');
  const size_t dot = tempPath.rfind('.');
  // A dot counts only after the last slash. "/tmp/a.x" with ".comp" gives "/tmp/a.comp", while
  // "/tmp.d/DOV1" becomes "/tmp.d/DOV1.comp" instead of being cut inside the folder name.
  const bool inName = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (inName ? tempPath.substr(0, dot) : tempPath) + suffix;
}

bool CreateExclusiveFile(const std::string& path) {
  // O_EXCL makes the call fail when anything already has this name, so an existing file is not
  // overwritten. On success an empty file remains, which the caller has to remove.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

int DecompressUpload(const std::vector<uint8_t>& input, std::vector<uint8_t>* out, size_t limit) {
  out->clear();
  std::istringstream in(std::string(input.begin(), input.end()));
  // The limit is enforced while writing as well as handed to the decompressor, so output cannot
  // grow past it even for input that unpacks to far more.
  LimitedBuffer buffer(out, limit);
  std::ostream os(&buffer);
  const int r = MlzoDecompressFile(in, os, limit);
  // Output written before a failure is dropped, so the caller sees either the whole result or an
  // empty vector.
  if (r != kMlzoOk) out->clear();
  return r;
}

std::string FormatRemoteTime(const KVFInfo& info) {
  char text[128];
  // The ranges are checked before the fields reach WeekDay, which uses the month as an index, and
  // strftime. Second 60 is allowed for a leap second.
  const bool inRange = info.month >= 1 && info.month <= 12 && info.day >= 1 && info.day <= 31 && info.hour >= 0 &&
                       info.hour <= 23 && info.minute >= 0 && info.minute <= 59 && info.second >= 0 &&
                       info.second <= 60 && info.year >= 0 && info.year <= 9999;
  if (inRange) {
    std::tm tm{};
    tm.tm_year = info.year - 1900;
    tm.tm_mon = info.month - 1;
    tm.tm_mday = info.day;
    tm.tm_hour = info.hour;
    tm.tm_min = info.minute;
    tm.tm_sec = info.second;
    // strftime does not work out the weekday from the date, and %c may print it, so it has to be
    // filled in.
    tm.tm_wday = WeekDay(info.year, info.month, info.day);
    tm.tm_isdst = -1;
    if (std::strftime(text, sizeof text, "%c", &tm) > 0) return text;
  }
  // Fields no calendar has: shown as numbers, as the remote gave them.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", info.year, info.month, info.day, info.hour,
                info.minute, info.second);
  return text;
}

void RunDownload(TransferStatus& status, ITransferLink& link, ITransferHost& host) {
  const std::string& temp = status.tempPath;
  auto linkProgress = [&](int phase, unsigned long bytes) { return TransferLinkProgress(status, host, phase, bytes); };
  std::string compressed;

  host.SetCaption(kTextGenerating);
  status.phase = kPhaseWriting;
  if (!HasTemporaryFile(status, host)) return;

  // The connected remote's format becomes the conversion target (format id 1 when it is silent).
  const CapabilityAnswer answer = ProbeCapabilities(&link);
  if (answer.busy) {
    ::unlink(temp.c_str());
    // The file has been created by this point, which is why this early return removes it just as
    // the normal end does.
    status.result = kTransferBusy;
    status.done = true;
    return;
  }
  host.SelectModelByFormat(answer.answered ? answer.second : 1u, answer);
  uint32_t capable = 0;
  // The link's own answer for "kvf" comes first, then the format from the probe, and format 1 when
  // neither is there.
  const uint32_t capability =
      link.GetCapCapabilities("kvf", &capable) == 0 ? capable : (answer.answered ? answer.second : 1u);

  const int written = host.WriteConfiguration(
      temp, capability, [&](int value) { return TransferGenerateProgress(status, host, value); });
  // The conversion ends; the connected model stays as the remote answered.
  host.SelectModelByFormat(0, answer);
  status.result = written == kKVFOk ? kTransferOk : written == kKVFTooLarge ? kTransferTooLarge : kTransferWriteFailed;

  if (status.result == kTransferOk && !status.cancelRequested) {
    struct stat st {};
    // The size is the base for the percentage. If stat fails it is 0, and TransferLinkProgress
    // then leaves the bar alone.
    status.byteTotal = ::stat(temp.c_str(), &st) == 0 ? static_cast<unsigned long>(st.st_size) : 0ul;
    while (!status.cancelRequested) {  // one pass; `break` stops the remaining steps
      host.SetCaption(kTextConnecting);
      status.phase = kPhaseConnecting;
      host.SetBar(0);

      KVFInfo info;
      status.result = link.GetKVFInfo(&info);
      if (status.result == kTransferNoRemote || status.result == kTransferBusy) break;
      // The remote answered, but not with valid information, so the user may still choose to
      // overwrite. Any answer but Yes turns the failure into a quiet end: result is ok, and
      // announceSuccess keeps DescribeTransfer from claiming a download.
      if (status.result == kTransferFailed) {
        if (host.AskYesNoCancel(0, kTextBadInfoQuestion) != ITransferHost::Answer::Yes) {
          status.result = kTransferOk;
          status.announceSuccess = false;
          break;
        }
      } else if (status.result == kTransferOk && info.modified) {
        const std::string text =
            FormatPrintf(StringText(kStrModifiedQuestion), {host.ModelName(), FormatRemoteTime(info)});
        if (host.AskYesNoCancel(kStrModifiedQuestion, text) != ITransferHost::Answer::Yes) {
          // The result is already ok here, so only the success message has to be held back.
          status.announceSuccess = false;
          break;
        }
      }
      // A cancel may have come in while a question was open, so it is looked at again before
      // anything is sent.
      if (status.cancelRequested) break;

      host.SetBar(0);
      // Compression is optional: if reading, packing, creating or writing the packed file fails,
      // sent stays false and the plain file goes out instead.
      bool sent = false;
      if (link.CompressCapable() || host.DetectDeviceModel(answer) == kZandorModelId) {
        std::vector<uint8_t> plain;
        if (platform::ReadWholeFile(temp, &plain)) {
          std::istringstream in(std::string(plain.begin(), plain.end()));
          std::stringstream out;
          const int size = MlzoCompressFile(in, out, kMlzoBlockSize);
          const std::string candidate = SiblingPath(temp, ".comp");
          // A negative size is the success case and carries the packed length, so -5000 makes
          // byteTotal 5000. Any other value leads to the plain file.
          if (size < 0 && CreateExclusiveFile(candidate)) {
            // The name is noted as soon as the file exists, so the cleanup at the end removes it
            // even when the write below fails.
            compressed = candidate;
            if (platform::WriteOwnFile(compressed, out.str())) {
              // From here the bar has to measure packed bytes, because those are what the link
              // counts.
              status.byteTotal = static_cast<unsigned long>(-static_cast<long>(size));
              status.result = link.DownloadKVF(compressed, linkProgress);
              // Set whatever the link reported, so a failed packed download is not tried again
              // with the plain file.
              sent = true;
            }
          }
        }
      }
      if (!sent) status.result = link.DownloadKVF(temp, linkProgress);
      break;
    }
  }

  ::unlink(temp.c_str());
  if (!compressed.empty()) ::unlink(compressed.c_str());
  // Set after the cleanup, so whoever sees done also finds the final result and no temporary files
  // in use.
  status.done = true;
}

void RunUpload(TransferStatus& status, ITransferLink& link, ITransferHost& host) {
  const std::string& temp = status.tempPath;
  host.SetCaption(kTextConnecting);
  status.phase = kPhaseConnecting;
  // From here on the temporary file is left in place on every path: after a good upload it holds
  // the configuration to open.
  if (!HasTemporaryFile(status, host)) return;
  const CapabilityAnswer answer = ProbeCapabilities(&link);
  if (answer.busy) {
    status.result = kTransferBusy;
    status.done = true;
    return;
  }
  host.DetectDeviceModel(answer);

  KVFInfo info;
  status.result = link.GetKVFInfo(&info);
  // Stored even when no transfer follows. A size of 0, or one of kMaxUploadBytes or more, skips
  // the upload with result ok, and DescribeTransfer picks the warning from this number.
  status.byteTotal = info.size;
  if (status.result == kTransferOk && info.size >= 1 && info.size < kMaxUploadBytes) {
    status.result = link.UploadKVF(
        temp, [&](int phase, unsigned long bytes) { return TransferLinkProgress(status, host, phase, bytes); });
    if (!status.cancelRequested && status.result == kTransferOk) {
      // A configuration that came compressed is decompressed in place; any other stays as it came.
      // What is no configuration is said so here, before the opening asks what to do with it.
      std::vector<uint8_t> received, plain;
      if (platform::ReadWholeFile(temp, &received)) {
        // The result decides the next step: unpacked data is checked and written back over the
        // file, too much output or a failed write counts as a failed upload, and any other error
        // is taken to mean that the data was not compressed.
        const int r = DecompressUpload(received, &plain);
        if (r == kMlzoOk) {
          if (!HasConfigurationHeader(plain))
            status.result = kTransferNotConfiguration;
          else if (!platform::WriteOwnFile(temp, plain))
            status.result = kTransferNoLocalFile;
        } else if (r == kMlzoTooLarge || r == kMlzoIoError) {
          // Claims more than a remote can hold: not a configuration.
          status.result = kTransferFailed;
        } else if (!HasConfigurationHeader(received)) {
          // Here the received bytes themselves lack the header, so they are neither a packed nor a
          // plain configuration.
          status.result = kTransferNotConfiguration;
        }
      } else {
        status.result = kTransferNoLocalFile;
      }
    }
  }
  status.done = true;
}

bool HasConfigurationHeader(const std::vector<uint8_t>& bytes) {
  // The length test has to come first, since the lines below read eight bytes starting at
  // kKVFHeaderBlock1.
  if (bytes.size() < kKVFHeaderShort) return false;
  // The zero byte after the letters is part of the comparison. The big-endian word that follows
  // must have at least one of the kKVFFormatRequired bits set.
  return std::memcmp(bytes.data() + kKVFHeaderBlock1, "KVF\0", 4) == 0 &&
         (ReadBE32(bytes.data() + kKVFHeaderBlock1 + 4) & kKVFFormatRequired) != 0;
}

TransferReport DescribeTransfer(const TransferStatus& status) {
  using Kind = TransferReport::Kind;
  // The order of the tests below matters. A cancel comes first because it can leave any result
  // behind; then come the results with one fixed meaning, and last those that need the phase to be
  // explained.
  const bool upload = status.upload.load();
  const int result = status.result.load();
  const int phase = status.phase.load();
  const unsigned long total = status.byteTotal.load();
  auto warning = [](const char* text) { return TransferReport{Kind::Warning, text, false}; };

  if (status.cancelRequested.load())
    return warning(upload ? "Uploading from RC device aborted"
                          : "Downloading into RC device aborted (configuration in RC device may be corrupted)");
  if (result == kTransferCannotOpen) return TransferReport{};
  if (result == kTransferBusy) return warning(kTextLinkBusy);
  if (result == kTransferNotConfiguration) return warning("File is not a valid RC device configuration");
  if (result == kTransferOk) {
    // A remote that holds no configuration reports a size of 0: nothing was fetched.
    if (upload && total < 1) return warning(kTextNoConfigurationOnRemote);
    if (upload && total >= kMaxUploadBytes) return warning("Corrupt or invalid configuration file!");
    // The last field is true on this path only. The report stays without text when announceSuccess
    // is off, as after the user declined to overwrite.
    TransferReport ok{Kind::None, "", true};
    if (status.announceSuccess.load()) {
      ok.kind = Kind::Success;
      ok.text = upload ? "Uploaded configuration from RC device" : "Downloaded configuration into RC device";
    }
    return ok;
  }
  if (result == kTransferNoRemote) return TransferReport{Kind::PortList, "", false};
  if (result == kTransferNoLocalFile) return warning("Error opening temporary file");
  // What is left are failures named by how far the run got: still connecting means the information
  // was not obtained, transferring means the data broke off.
  if (upload && phase == kPhaseConnecting) return warning("Failed to get valid information from RC device");
  if (upload && phase == kPhaseTransferring) return warning("Error uploading configuration from RC device");
  if (!upload && phase != kPhaseWriting) return warning("Error downloading configuration into RC device");
  // Reached by a download that failed while writing the file, since the later phases were handled
  // above.
  if (result == kTransferTooLarge) return TransferReport{Kind::TooLarge, "", false};
  return warning("Error generating RC device configuration");
}

}  // namespace kestro::app
