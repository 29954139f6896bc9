/*
 * Runs DownloadWorker against a scripted remote and a recording user interface, then checks the
 * bytes sent, the texts shown and the final status. A test builds a Session, sets the answers of
 * its link and ui, and calls Go, which hands the worker the file's bytes and turns the resulting
 * status into a DownloadOutcome. The worker runs to its end inside that call, so a cancel or a
 * file change in mid-run has to come from a callback of the fakes. The last tests call the
 * outcome, message and format functions directly, without a worker.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kestro/common/bytes.h"
#include "kestro/common/mlzo.h"
#include "kestro/downloader/download_worker.h"
#include "support/refused_inputs.h"
#include "support/test_support.h"

namespace kestro::downloader {
namespace {

// A remote as the worker sees it through the link functions.
class FakeLink final : public DeviceLink {
 public:
  int info_result = 0;
  KvfInfo info;
  int cap_result = 0;
  // GetCapabilities hands out both values whatever its return code, so a test can pair a plausible
  // format with a failed query and see that the code decides.
  uint32_t cap1 = 0x60301, cap2 = 0x60301;
  int capcap_result = 0;
  bool compress = false;
  int download_result = 0;
  // Must stay above zero: DownloadKVF advances by this step, and with 0 its loop would not end
  // unless the progress callback refused.
  unsigned long progress_step = 1024;
  bool cancel_seen = false;

  // Holds the queries in the order they came, with the item name appended where there is one, so
  // one comparison checks both order and arguments.
  std::vector<std::string> calls;
  std::vector<uint8_t> sent;

  bool FindDevice(const std::atomic<bool>&) override { calls.push_back("find"); return true; }
  int GetKVFInfo(KvfInfo* out) override {
    calls.push_back("info");
    *out = info;
    return info_result;
  }
  int GetCapabilities(const std::string& item, uint32_t* c1, uint32_t* c2) override {
    calls.push_back("cap " + item);
    *c1 = cap1;
    *c2 = cap2;
    return cap_result;
  }
  int GetCapCapabilities(const std::string& item, uint32_t* capable) override {
    calls.push_back("possible " + item);
    *capable = 0x60301;
    return capcap_result;
  }
  bool CompressCapable() override { calls.push_back("comp"); return compress; }
  int DownloadKVF(const std::vector<uint8_t>& bytes, const LinkProgress& progress) override {
    calls.push_back("dl");
    // Stored before the first progress call, so a transfer cancelled halfway still leaves the
    // whole buffer here. An empty `sent` therefore means that DownloadKVF was not reached, or was
    // given nothing.
    sent = bytes;
    progress(1, 0);
    // The bound is inclusive, so even an empty buffer gets one call in phase 2. With 5040 bytes
    // the calls carry 0, 1024, 2048, 3072 and 4096; the next step, 5120, is past the end, so the
    // full size is not reported.
    for (unsigned long b = 0; b <= sent.size(); b += progress_step) {
      if (!progress(2, b)) {
        cancel_seen = true;
        // A refused progress call gives 2 whatever download_result says, the same code as a failed
        // transfer. Telling the two apart is left to the cancel flag in the status.
        return 2;
      }
    }
    return download_result;
  }
};

// Records captions, questions and messages in one list, in order, each with a prefix for its kind.
// Progress goes to a list of its own, so the tests can index events without counting bar updates.
class FakeUi final : public DownloadUi {
 public:
  std::vector<std::string> events;
  bool answer = true;
  std::function<void()> on_question;

  void SetCaption(const std::string& text) override { events.push_back("caption " + text); }
  void SetProgress(int percent) override { last_progress = percent; progress.push_back(percent); }
  void ShowMessage(const std::string& text, Icon icon) override {
    events.push_back(std::string(icon == Icon::kError ? "error " : "warning ") + text);
  }
  bool AskYesNo(const std::string& text) override {
    events.push_back("ask " + text);
    // Runs after the question is logged and before the answer goes back, which is the moment a
    // test uses to change the file or request a cancel. The check is needed because calling an
    // empty std::function throws.
    if (on_question) on_question();
    return answer;
  }
  int last_progress = -1;
  std::vector<int> progress;
};

// A configuration file: a 40-byte header whose format id (offset 36, big-endian) is `format`, then
// `extra` bytes.
std::vector<uint8_t> Configuration(uint32_t format, size_t extra) {
  std::vector<uint8_t> f(40 + extra, 0);
  f[32] = 'K';
  f[33] = 'V';
  f[34] = 'F';
  WriteBE32(f.data() + 36, format);
  // Gives runs of seven equal bytes that repeat every 91, starting with 40 / 7 = 5 at offset 40.
  // Such data packs well, which the compression tests rely on; the header bytes before it are left
  // alone.
  for (size_t i = 40; i < f.size(); ++i) f[i] = static_cast<uint8_t>((i / 7) % 13);
  return f;
}

// Owns all that one run needs. Members are initialised in the order they are declared, so `dir`
// has to stay ahead of `path` and `tmp`, which are both built from it.
struct Session {
  test::TempDir dir;
  FakeLink link;
  FakeUi ui;
  DownloadStatus status;
  std::string path;

  explicit Session(const std::vector<uint8_t>& config, const std::string& name = "!temp!.kvf")
      : path(dir.File(name)), tmp("TMPDIR", dir.File("tmp")) {
    test::WriteFileBytes(path, config);
    std::filesystem::create_directory(dir.File("tmp"));
  }
  DownloadOutcome Go() {
    // The status is reset here, so a cancel request belongs inside the run, for instance in
    // on_question, and not before Go.
    status.Reset();
    // The file is read in full before the worker starts. The worker gets the bytes and not the
    // path, so later changes to the file cannot reach it through this argument.
    DownloadWorker(test::ReadFileBytes(path), link, ui, status);
    EXPECT_TRUE(status.done);
    // The worker writes no file of its own, in the temporary folder or anywhere else.
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("tmp")));
    return ChooseDownloadOutcome(status.cancel_requested, status.result, status.phase, status.total);
  }
  test::ScopedEnv tmp;
};

TEST(DownloadWorker, UnchangedRemoteOfTheSameType) {
  Session run(Configuration(0x60301, 5000));
  const DownloadOutcome out = run.Go();
  EXPECT_TRUE(out.success);
  EXPECT_EQ(out.message, 0u);
  EXPECT_EQ(run.status.result, 0);
  EXPECT_EQ(run.status.phase, 2);
  EXPECT_EQ(run.status.total, 5040u);
  EXPECT_EQ(run.link.sent, test::ReadFileBytes(run.path));
  const std::vector<std::string> events = {"caption Connecting to the device...",
                                           "caption Downloading Configuration file into your device..."};
  EXPECT_EQ(run.ui.events, events);
  // The bar follows the bytes sent: 0, then 1024 * 100 / 5040 and so on.
  const std::vector<int> progress = {0, 0, 0, 20, 40, 60, 81};
  EXPECT_EQ(run.ui.progress, progress);
  // There is no "find" in the list: the worker goes straight to its queries and does not search
  // for the remote itself.
  const std::vector<std::string> calls = {"info", "cap kvf", "possible kvf", "comp", "dl"};
  EXPECT_EQ(run.link.calls, calls);
}

TEST(DownloadWorker, ModifiedConfigurationAsksWithItsDate) {
  for (bool yes : {true, false}) {
    Session run(Configuration(0x60301, 100));
    // The leading true brings up the question; with the default info of the test above, none is
    // asked.
    run.link.info = {true, 1234, 2002, 3, 1, 14, 5, 0};
    run.ui.answer = yes;
    const DownloadOutcome out = run.Go();
    // Yes gives the connecting caption, the question and the transfer caption. No ends the run
    // before the transfer caption, which leaves two.
    ASSERT_EQ(run.ui.events.size(), yes ? 3u : 2u);
    const std::string& q = run.ui.events[1];
    EXPECT_EQ(q.rfind("ask Your device contains a modified configuration from ", 0), 0u) << q;
    EXPECT_NE(q.find("2002"), std::string::npos) << q;
    EXPECT_NE(q.find("14:05:00"), std::string::npos) << q;
    EXPECT_NE(q.find(", do you want to overwrite it?"), std::string::npos) << q;
    EXPECT_EQ(out.success, yes);
    EXPECT_EQ(out.message, 0u);
    EXPECT_EQ(run.link.sent.empty(), !yes);
    if (!yes) {
      // kResultTold goes with message 0: the user has already answered, so the caller has nothing
      // further to show.
      EXPECT_EQ(run.status.result, kResultTold);
    }
  }
}

// The remote's date and time as it gave them (C locale): nothing normalised, a weekday only for a
// date that exists, and a time in a daylight-saving gap kept.
TEST(DownloadWorker, TheRemotesDateAndTimeAreShownAsGiven) {
  // In this zone the clocks jump from 02:00 to 03:00 on 29 March 2026, so the third case's 02:30
  // does not exist as local time. A conversion through mktime could shift it. The tzset call makes
  // the C library take up the new TZ.
  test::ScopedEnv tz("TZ", "Europe/Amsterdam");
  ::tzset();
  const struct {
    KvfInfo info;
    const char* shown;
  } cases[] = {
      {{true, 1, 2002, 3, 1, 14, 5, 0}, "Fri Mar  1 14:05:00 2002"},
      {{true, 1, 2026, 2, 31, 2, 30, 0}, "02/31/26 02:30:00"},      // no 3 March
      {{true, 1, 2026, 3, 29, 2, 30, 0}, "Sun Mar 29 02:30:00 2026"},  // no 03:30
      {{true, 1, 2024, 2, 29, 23, 59, 59}, "Thu Feb 29 23:59:59 2024"},
      {{true, 1, 2000, 1, 1, 0, 0, 0}, "Sat Jan  1 00:00:00 2000"},
  };
  FakeUi ui;
  for (const auto& c : cases) EXPECT_EQ(ui.FormatDateTime(c.info), c.shown);
}

TEST(DownloadWorker, NoValidInformationAsks) {
  for (bool yes : {true, false}) {
    Session run(Configuration(0x60301, 100));
    run.link.info_result = 2;
    run.ui.answer = yes;
    const DownloadOutcome out = run.Go();
    EXPECT_EQ(run.ui.events[1],
              "ask Failed to get valid information from the device, do you want to overwrite any configuration "
              "currently in the device?");
    EXPECT_EQ(out.success, yes);
    EXPECT_EQ(run.link.sent.empty(), !yes);
  }
}

TEST(DownloadWorker, WrongOrMissingRemote) {
  // The fake's second capability value and its "possible" value stay 0x60301 throughout, so the
  // format named in the reason comes from cap1. The last case shows that equal formats are not
  // enough: 0x12345 on both sides is still refused, as the format is unknown.
  const struct {
    const char* what;
    uint32_t file_format;
    int info_result, cap_result, capcap_result;
    uint32_t cap1;
    const char* reason;  // the line under "No valid device detected."
  } cases[] = {
      {"no remote", 0x60301, 1, 1, 1, 0x60301,
       "The configuration file is of format 0x60301; the device did not tell which format it takes."},
      {"other kind of remote", 0x60301, 0, 0, 0, 0x60001,
       "The configuration file is of format 0x60301; the device takes format 0x60001."},
      {"capability query fails", 0x60301, 0, 2, 0, 0x60301,
       "The configuration file is of format 0x60301; the device did not tell which format it takes."},
      {"second capability query fails", 0x60301, 0, 0, 2, 0x60301,
       "The configuration file is of format 0x60301; the device did not tell which format it takes."},
      {"unknown remote, unknown file", 0x12345, 0, 0, 0, 0x12346,
       "The configuration file is of format 0x12345; the device takes format 0x12346, which this program does "
       "not know."},
      {"unknown remote of the file's format", 0x12345, 0, 0, 0, 0x12345,
       "The configuration file is of format 0x12345; the device takes format 0x12345, which this program does "
       "not know."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session run(Configuration(c.file_format, 100));
    run.link.info_result = c.info_result;
    run.link.cap_result = c.cap_result;
    run.link.capcap_result = c.capcap_result;
    run.link.cap1 = c.cap1;
    const DownloadOutcome out = run.Go();
    EXPECT_EQ(run.ui.events.back(), std::string("error No valid device detected.\n") + c.reason);
    EXPECT_EQ(run.status.result, kResultTold);
    EXPECT_FALSE(out.success);
    // The box was already shown by the worker, so the outcome carries no message and the user does
    // not get a second one.
    EXPECT_EQ(out.message, 0u);
    EXPECT_TRUE(run.link.sent.empty());
  }
}

// The file replaced by one of another format while the "modified configuration" question is up: the
// remote gets the bytes that were checked, plain or compressed (the program's end-to-end test puts a
// FIFO there).
TEST(DownloadWorker, AFileReplacedDuringTheQuestionIsNotWhatIsSent) {
  const std::vector<uint8_t> checked = Configuration(0x60301, 70000);
  std::vector<uint8_t> other = Configuration(0x60001, 70000);
  other[5000] ^= 0xFF;
  // The MLZO form of the checked bytes, as the compressor makes it.
  std::istringstream in(std::string(checked.begin(), checked.end()));
  std::stringstream mlzo;
  // A negative return is the success case here; without it there would be no packed form to
  // compare with.
  ASSERT_LT(MlzoCompressFile(in, mlzo, kMlzoBlockSize), 0);
  const std::string p = mlzo.str();
  const std::vector<uint8_t> packed(p.begin(), p.end());
  for (const bool compress : {false, true}) {
    SCOPED_TRACE(compress ? "compressing remote" : "plain remote");
    Session run(checked);
    run.link.compress = compress;
    run.link.info = {true, 1234, 2002, 3, 1, 14, 5, 0};
    run.ui.on_question = [&] { test::WriteFileBytes(run.path, other); };
    const DownloadOutcome out = run.Go();
    // Not fatal, so the next check tests the size again before it reads events[1].
    EXPECT_EQ(run.ui.events.size(), 3u);  // the caption, the question, the caption of the transfer
    EXPECT_TRUE(run.ui.events.size() > 1 &&
                run.ui.events[1].rfind("ask Your device contains a modified configuration", 0) == 0);
    EXPECT_TRUE(out.success);
    EXPECT_EQ(run.link.sent, compress ? packed : checked);
  }
}

TEST(DownloadWorker, CancelBeforeTheTransferSendsNothing) {
  Session run(Configuration(0x60301, 100));
  run.link.info = {true, 1, 2002, 3, 1, 14, 5, 0};
  // The answer stays yes, so it is the cancel flag alone, read after the question, that keeps the
  // worker from sending.
  run.ui.on_question = [&] { run.status.cancel_requested = true; };
  const DownloadOutcome out = run.Go();
  EXPECT_TRUE(run.link.sent.empty());
  EXPECT_EQ(out.message, kTextAborted);
  EXPECT_FALSE(out.success);
}

TEST(DownloadWorker, CancelDuringTheTransfer) {
  Session run(Configuration(0x60301, 5000));
  run.link.download_result = 0;
  // The first progress call after the caption change sees the request.
  struct CancellingUi : DownloadUi {
    DownloadStatus* status = nullptr;
    void SetCaption(const std::string& t) override {
      // Matches the transfer caption and not "Connecting to the device...", so the request falls
      // after the checks and before the first progress call of phase 2.
      if (t.rfind("Downloading", 0) == 0) status->cancel_requested = true;
    }
    void SetProgress(int) override {}
    void ShowMessage(const std::string&, Icon) override {}
    bool AskYesNo(const std::string&) override { return true; }
  } ui;
  // Has to be set before the worker starts, since SetCaption writes through this pointer. The
  // steps of Go are repeated by hand below because Go would pass the session's own ui.
  ui.status = &run.status;
  run.status.Reset();
  DownloadWorker(test::ReadFileBytes(run.path), run.link, ui, run.status);
  EXPECT_TRUE(run.link.cancel_seen);
  const DownloadOutcome out =
      ChooseDownloadOutcome(run.status.cancel_requested, run.status.result, run.status.phase, run.status.total);
  EXPECT_EQ(out.message, kTextAborted);
}

TEST(DownloadWorker, CompressedWhenTheRemoteTakesIt) {
  Session run(Configuration(0x60301, 70000), "my.config.kvf");
  run.link.compress = true;
  const DownloadOutcome out = run.Go();
  EXPECT_TRUE(out.success);
  // It is the MLZO form of the configuration; the total is its size without the trailing header.
  std::istringstream in(std::string(run.link.sent.begin(), run.link.sent.end()));
  // Guards the fixed offsets read below, up to byte 11.
  ASSERT_GE(run.link.sent.size(), 12u);
  EXPECT_EQ(std::string(run.link.sent.begin() + 8, run.link.sent.begin() + 12), "MLZO");
  EXPECT_EQ(run.status.total, run.link.sent.size() - 12);
  // The unpacked size, big-endian at offset 4: the 40-byte header plus 70000 bytes.
  EXPECT_EQ(ReadBE32(run.link.sent.data() + 4), 70040u);
}

TEST(DownloadWorker, FailedCompressionSendsThePlainFile) {
  std::vector<uint8_t> config = Configuration(0x60301, 70000);
  std::mt19937 rng(5);
  // Random bytes do not shrink, which makes the compression fail. The loop starts at 40 to keep
  // the header and its format id valid, and the fixed seed gives the same bytes on every run.
  for (size_t i = 40; i < config.size(); ++i) config[i] = static_cast<uint8_t>(rng());
  Session run(config);
  run.link.compress = true;
  const DownloadOutcome out = run.Go();
  EXPECT_TRUE(out.success);
  EXPECT_EQ(run.link.sent, config);
  // For the plain file the total is the full 70040 bytes, with no 12 taken off as in the packed
  // case.
  EXPECT_EQ(run.status.total, config.size());
}

TEST(DownloadWorker, TransferResults) {
  const struct {
    int download_result;
    unsigned message;
    bool port_lines;
  } cases[] = {{1, kTextNotConnected, true}, {2, kTextDownloadError, false}, {3, kTextTempFileError, false}};
  for (const auto& c : cases) {
    // The checks passed (the remote answered them); then the download itself gave this result.
    Session run(Configuration(0x60301, 100));
    run.link.download_result = c.download_result;
    const DownloadOutcome out = run.Go();
    EXPECT_FALSE(out.success);
    EXPECT_EQ(out.message, c.message) << c.download_result;
    EXPECT_EQ(out.port_lines, c.port_lines) << c.download_result;
  }
}

TEST(DownloadOutcome, Table) {
  // A cancel outranks every result, even kResultTold. Result 0 still needs a total from 1 to
  // 0x800000, both ends included. Result 2 depends on the phase: in phase 1 it means no valid
  // information, in phases 0 and 2 a download error.
  const struct {
    bool cancel;
    int result, phase;
    uint32_t total;
    unsigned message;
    bool success;
    bool port_lines;
  } cases[] = {
      {true, 0, 2, 100, kTextAborted, false, false},
      {true, kResultTold, 1, 100, kTextAborted, false, false},
      {false, kResultTold, 1, 100, 0, false, false},
      // The remote went after the device check: nobody has told the user yet.
      {false, 1, 1, 100, kTextNotConnected, false, true},
      {false, 0, 2, 1, 0, true, false},
      {false, 0, 2, 0x800000, 0, true, false},
      {false, 0, 2, 0x800001, kTextInvalidConfiguration, false, false},
      {false, 0, 2, 0, kTextInvalidConfiguration, false, false},
      {false, 3, 2, 100, kTextTempFileError, false, false},
      {false, 2, 1, 100, kTextNoInfo, false, false},
      {false, 2, 2, 100, kTextDownloadError, false, false},
      {false, 2, 0, 100, kTextDownloadError, false, false},
  };
  for (const auto& c : cases) {
    const DownloadOutcome out = ChooseDownloadOutcome(c.cancel, c.result, c.phase, c.total);
    EXPECT_EQ(out.message, c.message) << c.cancel << " " << c.result << " " << c.phase << " " << c.total;
    EXPECT_EQ(out.success, c.success) << c.cancel << " " << c.result << " " << c.phase << " " << c.total;
    EXPECT_EQ(out.port_lines, c.port_lines) << c.cancel << " " << c.result << " " << c.phase << " " << c.total;
  }
  EXPECT_EQ(DownloaderMessage(kTextAborted),
            "Downloading into device aborted!\nConfiguration in the device may be corrupted!");
  EXPECT_EQ(DownloaderMessage(kTextDownloadError), "Error downloading configuration file into the device!");
  EXPECT_EQ(DownloaderMessage(kTextNoInfo), "Failed to get valid information from the device!");
  EXPECT_EQ(DownloaderMessage(kTextTempFileError), "Error opening temporary file");
  EXPECT_EQ(DownloaderMessage(kTextInvalidConfiguration), "Device does not contain a valid configuration");
}

TEST(ConfigTypes, FormatTable) {
  // Type 7 stands for a format that is not known. The match is exact and not by range: 0x60101
  // gives 7 although 0x60001 and 0x60201 are known.
  const struct {
    uint32_t format;
    int type;
  } cases[] = {{1, 0},       {0x20001, 0}, {0x80001, 0}, {0x60001, 1}, {0x60401, 1}, {0x60301, 2},
               {0xA01, 3},   {0xB01, 4},   {0x60201, 6}, {0, 7},       {2, 7},       {0x60101, 7},
               {0xFFFFFFFF, 7}};
  for (const auto& c : cases) EXPECT_EQ(ConfigTypeFromFormat(c.format), c.type) << std::hex << c.format;
}

// The format id sits at bytes 36 to 39 of the header; a shorter file has none.
TEST(ConfigTypes, FileFormat) {
  // With no extra bytes this is exactly 40 long, the shortest file that holds a whole format id.
  // Removing one byte cuts into the id's last byte, so the second call has to fail.
  std::vector<uint8_t> f = Configuration(0xA01, 0);
  uint32_t format = 0;
  EXPECT_TRUE(GetFileFormat(f, &format));
  EXPECT_EQ(format, 0xA01u);
  f.pop_back();
  EXPECT_FALSE(GetFileFormat(f, &format));
}

}  // namespace
}  // namespace kestro::downloader
