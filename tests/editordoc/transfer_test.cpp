// The download and upload workers over a scripted link and host: what they ask, write, send and
// leave behind, and which message the dialog shows for each ending.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>

#include "kestro/app/transfer.h"
#include "kestro/common/mlzo.h"
#include "support/test_support.h"

namespace kestro::app {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// A configuration that compresses well, and one that does not shrink at all.
std::vector<uint8_t> Compressible(size_t n) {
  // The phrase is 18 characters long, so byte 18 is 'K' again. The text has "KVF" at byte 0 but
  // not at byte 32, so by itself it does not pass for a configuration.
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>("KVF configuration "[i % 18]);
  return b;
}
// The bytes with a configuration's header frame: "KVF", a zero byte and format 0x60301 at byte 32.
std::vector<uint8_t> WithConfigurationHeader(std::vector<uint8_t> b) {
  // The eight bytes fill positions 32 to 39, the last four being the format with its high byte
  // first. The buffer must hold at least 40 bytes, as nothing here checks its length.
  const uint8_t header[8] = {'K', 'V', 'F', 0, 0x00, 0x06, 0x03, 0x01};
  std::copy(header, header + 8, b.begin() + 32);
  return b;
}
// The fixed seed gives the same bytes in every run, so whether a block shrinks does not vary from
// run to run.
std::vector<uint8_t> Random(size_t n) {
  std::mt19937 rng(7);
  std::vector<uint8_t> b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}
// Compresses in memory with the same library function and block size, to serve as the expected
// bytes of a download and as the input of an upload. A negative return is the outcome expected
// here.
std::vector<uint8_t> Mlzo(const std::vector<uint8_t>& plain) {
  std::istringstream in(std::string(plain.begin(), plain.end()));
  std::stringstream out;
  EXPECT_LT(MlzoCompressFile(in, out, kMlzoBlockSize), 0);
  const std::string s = out.str();
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Each query or transfer is noted in calls under a short name and answered from the public fields,
// which a test sets beforehand. The defaults describe a remote that answers everything and is not
// able to take compressed data.
class FakeLink : public ITransferLink {
 public:
  int GetCapabilities(const char* item, uint32_t* first, uint32_t* second) override {
    calls.push_back(std::string("cap ") + item);
    // A failing query leaves both words as the caller had them, unlike GetKVFInfo and
    // GetCapCapabilities, which fill their output whatever result they return.
    if (capResult != 0) return capResult;
    *first = cap1;
    *second = cap2;
    return 0;
  }
  int GetKVFInfo(KVFInfo* out) override {
    calls.push_back("q kvf");
    *out = info;
    return infoResult;
  }
  int GetCapCapabilities(const char*, uint32_t* capable) override {
    calls.push_back("possible kvf");
    *capable = possible;
    return possibleResult;
  }
  bool CompressCapable() override {
    calls.push_back("comp seg");
    return compress;
  }
  // The file is read during the call because the worker removes it afterwards; sent is then what
  // is left of it to compare.
  int DownloadKVF(const std::string& path, const Progress& progress) override {
    calls.push_back("dl kvf");
    sentPath = path;
    sent = ReadFileBytes(path);
    return Transfer(progress, sent.size());
  }
  // The whole file is written before the first progress call. Its length comes from remote and may
  // differ from the size announced in info.
  int UploadKVF(const std::string& path, const Progress& progress) override {
    calls.push_back("ul kvf");
    WriteFileBytes(path, remote);
    return Transfer(progress, remote.size());
  }
  // Reports phase 1 once, then phase 2 in quarters: 200000 bytes give 0, 50000, 100000, 150000 and
  // 200000. The step is at least 1, because for sizes below 4 the quarter would be 0 and the loop
  // would not end.
  int Transfer(const Progress& progress, size_t size) {
    progress(1, 0);
    for (size_t done = 0; done <= size; done += std::max<size_t>(size / 4, 1)) {
      // A refused progress call ends the transfer with 2. The hook runs after the call, so a
      // cancel set by it is noticed at the next step.
      if (!progress(2, static_cast<unsigned long>(done))) return 2;
      if (onProgress) onProgress();
    }
    return transferResult;
  }
  int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }

  int capResult = 0, infoResult = 0, possibleResult = 0, transferResult = 0;
  // cap1 is the word the model is detected from, cap2 the format the download selects, and
  // possible the capability the configuration is written for.
  uint32_t cap1 = 1, cap2 = 0x60301, possible = 0x20000;
  bool compress = false;
  KVFInfo info;
  std::vector<uint8_t> remote;
  std::function<void()> onProgress;
  std::vector<std::string> calls;
  std::string sentPath;
  std::vector<uint8_t> sent;
};

// Takes the place of the dialog and the document: it records what the worker shows and asks, and
// writes the prepared configuration. By default it answers Yes and every write succeeds.
class FakeHost : public ITransferHost {
 public:
  void SetCaption(const std::string& caption) override { captions.push_back(caption); }
  void SetBar(int position) override { bars.push_back(position); }
  Answer AskYesNoCancel(unsigned id, const std::string& text) override {
    questions.push_back({id, text});
    return answer;
  }
  // Keeps the finished message instead of its parts, so a test compares the words a user would
  // read.
  void ShowCannotOpen(const std::string& path, const std::string& reason) override {
    cannotOpen.push_back(CannotOpenText(path, reason));
  }
  void SelectModelByFormat(uint32_t formatId, const CapabilityAnswer&) override { formats.push_back(formatId); }
  // Gives 3 for an answered query whose first word is 0x60301 and 2 otherwise. The counter shows
  // whether the worker had to look at the model at all.
  int DetectDeviceModel(const CapabilityAnswer& a) override {
    ++detections;
    return a.answered && a.first == 0x60301 ? 3 : 2;
  }
  std::string ModelName() override { return "Zandor"; }
  // The capability is noted before any progress, so it is known even for a write that is
  // cancelled. A refused progress call returns before the file is touched.
  int WriteConfiguration(const std::string& path, uint32_t capability, const KVFProgress& progress) override {
    capabilities.push_back(capability);
    for (int v : {0, 32, 63})
      if (!progress(v)) return kKVFCancelled;
    // On a failing result the file stays as it was, so no configuration is there to be sent.
    if (writeResult == kKVFOk) WriteFileBytes(path, configuration);
    return writeResult;
  }

  Answer answer = Answer::Yes;
  int writeResult = kKVFOk;
  std::vector<uint8_t> configuration = Compressible(200000);
  std::vector<std::string> captions;
  std::vector<int> bars;
  std::vector<std::pair<unsigned, std::string>> questions;
  std::vector<std::string> cannotOpen;
  std::vector<uint32_t> formats;
  std::vector<uint32_t> capabilities;
  int detections = 0;
};

class TransferTest : public ::testing::Test {
 protected:
  // The temporary file exists and is empty before a run starts. It is alone in its folder, so
  // Listing shows exactly what a worker left behind.
  void SetUp() override { status.tempPath = dir.File("DOVabc123"); WriteFileBytes(status.tempPath, {}); }
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    // A directory is read in no fixed order; sorting makes the comparison with a list of names
    // dependable.
    std::sort(names.begin(), names.end());
    return names;
  }
  TempDir dir;
  TransferStatus status;
  FakeLink link;
  FakeHost host;
};

// ---- Download ----

TEST_F(TransferTest, PlainDownloadSendsTheWrittenFileAndLeavesNothing) {
  // With compress false and a first word of 1, which the host detects as model 2, neither reason
  // for compressing applies, and the file goes out as written.
  RunDownload(status, link, host);
  EXPECT_TRUE(status.done);
  EXPECT_EQ(status.result, kTransferOk);
  EXPECT_EQ(link.sentPath, status.tempPath);
  EXPECT_EQ(link.sent, host.configuration);
  EXPECT_EQ(host.formats, (std::vector<uint32_t>{0x60301, 0}));  // target from the second word, then none
  EXPECT_EQ(host.capabilities, std::vector<uint32_t>{0x20000});   // "possible kvf"
  EXPECT_EQ(link.Count("cap kvf"), 1);
  // The configuration is generated before the connecting caption appears, although the capability
  // queries that shape it have been made by then.
  EXPECT_EQ(host.captions, (std::vector<std::string>{kTextGenerating, kTextConnecting, kTextDownloading}));
  EXPECT_EQ(host.bars.back(), 100);
  EXPECT_TRUE(Listing().empty()) << "no file is left after a download";
  EXPECT_EQ(DescribeTransfer(status).text, "Downloaded configuration into RC device");
}

TEST_F(TransferTest, CompressedDownloadSendsTheMlzoFormOfTheFile) {
  // Either reason is enough to compress: the link says it can, or the detected model is 3. The
  // order of the passes matters, since host.detections is not reset and is expected to be 0 after
  // the first and 1 after the second.
  for (const bool capable : {true, false}) {
    SCOPED_TRACE(capable ? "comp seg yes" : "model id 3");
    link.compress = capable;
    link.cap1 = capable ? 1 : 0x60301;  // the connected model is the Zandor (id 3)
    link.calls.clear();
    status.done = false;
    // The run before removed the file, so each pass puts an empty one back.
    WriteFileBytes(status.tempPath, {});
    RunDownload(status, link, host);
    EXPECT_EQ(status.result, kTransferOk);
    EXPECT_EQ(link.sentPath, status.tempPath + ".comp");
    EXPECT_EQ(link.sent, Mlzo(host.configuration));
    // The total is that of the bytes really sent, so the bar reaches its end with the compressed
    // file and not somewhere before it.
    EXPECT_LT(status.byteTotal.load(), host.configuration.size());
    EXPECT_EQ(host.detections, capable ? 0 : 1) << "the model is looked at only without \"yes\"";
    EXPECT_TRUE(Listing().empty());
  }
}

TEST_F(TransferTest, ABlockThatDoesNotShrinkSendsThePlainFile) {
  link.compress = true;
  // Random bytes give the compressor nothing to save. The worker then falls back to the plain
  // file, and the empty listing shows that no .comp file stays from the attempt.
  host.configuration = Random(70000);
  RunDownload(status, link, host);
  EXPECT_EQ(status.result, kTransferOk);
  EXPECT_EQ(link.sentPath, status.tempPath);
  EXPECT_EQ(link.sent, host.configuration);
  EXPECT_TRUE(Listing().empty());
}

TEST_F(TransferTest, APlantedCompressedPathIsNeverWrittenThrough) {
  // Another user's link where the compressed file goes: the download sends the plain file and the
  // link's target stays untouched.
  link.compress = true;
  const std::string target = dir.File("victim");
  WriteFileBytes(target, {1, 2, 3});
  // This is the very name the worker gives its compressed file, so the link stands where that file
  // would be created. A name already taken leads to the plain file, as a block that does not
  // shrink does.
  std::filesystem::create_symlink(target, status.tempPath + ".comp");
  RunDownload(status, link, host);
  EXPECT_EQ(link.sentPath, status.tempPath);
  EXPECT_EQ(ReadFileBytes(target), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(std::filesystem::is_symlink(status.tempPath + ".comp")) << "not ours to remove";
}

TEST_F(TransferTest, DeclinedOverwriteEndsWithOkAndNoTransfer) {
  struct Case {
    int infoResult;
    bool modified;
    ITransferHost::Answer answer;
    unsigned questionId;
  };
  // A query that succeeds and reports a modified configuration leads to the modified question; a
  // query failing with 2 leads to another one, with id 0. No and Cancel have the same effect.
  const Case cases[] = {
      {0, true, ITransferHost::Answer::No, kStrModifiedQuestion},
      {0, true, ITransferHost::Answer::Cancel, kStrModifiedQuestion},
      {2, false, ITransferHost::Answer::No, 0},
  };
  for (const Case& c : cases) {
    TransferStatus s;
    s.tempPath = status.tempPath;
    // A new link and host for each case keep the recorded questions and calls apart, so exactly
    // one question can be required.
    FakeLink l;
    FakeHost h;
    l.infoResult = c.infoResult;
    l.info.modified = c.modified;
    // The order is modified, size, year, month, day, hour, minute, second.
    l.info = {c.modified, 100, 2025, 2, 31, 13, 5, 9};  // 31 February, as a remote may say
    h.answer = c.answer;
    RunDownload(s, l, h);
    ASSERT_EQ(h.questions.size(), 1u);
    EXPECT_EQ(h.questions[0].first, c.questionId);
    // The wording is compared for the modified question alone. The date in the middle is left out,
    // since 31 February has no weekday to expect.
    if (c.questionId) {
      EXPECT_EQ(h.questions[0].second.find("Zandor contains a modified configuration from "), 0u);
      EXPECT_NE(h.questions[0].second.find(", do you  want to overwrite it?"), std::string::npos);
    }
    EXPECT_EQ(l.Count("dl kvf"), 0);
    // Declining is no failure: the result is OK and the report counts as ok, but it has no
    // message, because nothing was downloaded.
    EXPECT_EQ(s.result, kTransferOk);
    const TransferReport r = DescribeTransfer(s);
    EXPECT_EQ(r.kind, TransferReport::Kind::None);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(Listing().empty());
  }
}

TEST_F(TransferTest, NoRemoteStillWritesForFormatOneThenListsThePorts) {
  link.capResult = 1;
  link.possibleResult = 1;
  link.infoResult = 1;
  RunDownload(status, link, host);
  // An unanswered capability query is repeated up to three times, while the plain download needs
  // one. After that the configuration is still generated, with 1 as both format and capability.
  EXPECT_EQ(link.Count("cap kvf"), 3);
  EXPECT_EQ(host.formats.front(), 1u);
  EXPECT_EQ(host.capabilities, std::vector<uint32_t>{1});
  EXPECT_EQ(status.result, kTransferNoRemote);
  // The failing information query comes before the transfer, so the generated file is dropped
  // without being sent.
  EXPECT_EQ(link.Count("dl kvf"), 0);
  EXPECT_EQ(DescribeTransfer(status).kind, TransferReport::Kind::PortList);
  EXPECT_TRUE(Listing().empty());
}

// A link busy with a cancelled learning: both workers stop at the first call, choose no model, write
// and send nothing, and say that the remote is still busy. A call that meets the busy link later
// (the query before a download) ends the same way.
TEST_F(TransferTest, ABusyLinkStopsEitherWorkerAtOnce) {
  const std::string busy =
      "The RC device is still busy with the learning that was cancelled. Try again once it has finished.";
  for (const bool upload : {false, true}) {
    SCOPED_TRACE(upload ? "upload" : "download");
    // Both passes need empty records, because the checks below require that the host was asked for
    // nothing and the link for one thing.
    FakeLink busyLink;
    FakeHost fresh;
    busyLink.capResult = 4;  // the link library's kLinkBusy
    status.Reset();
    status.upload = upload;
    status.tempPath = dir.File("DOVabc123");
    WriteFileBytes(status.tempPath, {});
    upload ? RunUpload(status, busyLink, fresh) : RunDownload(status, busyLink, fresh);
    EXPECT_TRUE(status.done);
    EXPECT_EQ(status.result, kTransferBusy);
    // Exactly one call: busy is not retried, in contrast to the three attempts made when no remote
    // answers.
    EXPECT_EQ(busyLink.calls, std::vector<std::string>{"cap kvf"});
    EXPECT_EQ(fresh.detections, 0);
    EXPECT_TRUE(fresh.formats.empty());
    EXPECT_TRUE(fresh.capabilities.empty());
    const TransferReport report = DescribeTransfer(status);
    EXPECT_EQ(report.kind, TransferReport::Kind::Warning);
    EXPECT_EQ(report.text, busy);
    // For an upload the temporary file is the place of the result, so its absence is required of
    // the download alone.
    if (!upload) {
      EXPECT_TRUE(Listing().empty());
    }
  }
  // The capability query of this link still answers, so the download gets past its first step and
  // meets the busy link at the information query.
  link.infoResult = 4;
  status.Reset();
  status.tempPath = dir.File("DOVabc123");
  RunDownload(status, link, host);
  EXPECT_EQ(status.result, kTransferBusy);
  EXPECT_EQ(link.Count("dl kvf"), 0);
  EXPECT_EQ(DescribeTransfer(status).text, busy);
  EXPECT_TRUE(Listing().empty());
}

// A temporary file that cannot be opened, or none made at all (its folder takes no file): the
// worker's one warning names the file, or the folder, with the system's reason; the remote is never
// asked anything and nothing is sent, in either direction.
TEST_F(TransferTest, ATemporaryFileThatCannotBeOpenedIsReportedOnce) {
  // This folder is not created by the test, and the last check of the loop makes sure that no
  // worker creates it either.
  const std::string missing = dir.File("missing-folder");
  struct Row {
    const char* what;
    std::string tempPath, tempFolder, tempFailure;
    std::string warning;
  };
  // The first row has a path that fails on opening, so the worker finds the reason itself. The
  // second has an empty path, and the worker takes folder and reason from the status.
  const Row rows[] = {
      {"a file in a missing folder", missing + "/DOVx", "", "",
       "Cannot open " + missing + "/DOVx\nNo such file or directory"},
      {"none made", "", missing, std::strerror(ENOENT),
       "Cannot open " + missing + "\nNo temporary file can be made there: No such file or directory"},
  };
  for (const Row& row : rows) {
    for (const bool upload : {false, true}) {
      SCOPED_TRACE(std::string(row.what) + (upload ? ", upload" : ", download"));
      status.Reset();
      status.upload = upload;
      status.tempPath = row.tempPath;
      status.tempFolder = row.tempFolder;
      status.tempFailure = row.tempFailure;
      // Host and link are shared by all four runs. Without clearing, warnings from earlier runs
      // would add up and the check for a single one would fail.
      host.cannotOpen.clear();
      link.calls.clear();
      if (upload) RunUpload(status, link, host);
      else RunDownload(status, link, host);
      EXPECT_TRUE(status.done);
      EXPECT_EQ(status.result, kTransferCannotOpen);
      EXPECT_EQ(host.cannotOpen, std::vector<std::string>{row.warning});
      EXPECT_TRUE(link.calls.empty());
      // The host has already shown the warning, so the closing report stays silent and the user is
      // not told twice.
      EXPECT_EQ(DescribeTransfer(status).kind, TransferReport::Kind::None);
      EXPECT_FALSE(std::filesystem::exists(missing));
    }
  }
}

TEST_F(TransferTest, ACancelDuringTheTransferWinsOverTheResult) {
  // The hook sets the flag after the report of 0 bytes. The next one, at 50000 of 200000, is
  // refused, the link returns 2, and the report speaks of an abort instead of an ordinary error.
  link.onProgress = [this]() { status.cancelRequested = true; };
  RunDownload(status, link, host);
  EXPECT_EQ(status.result, kTransferFailed);
  EXPECT_EQ(DescribeTransfer(status).text,
            "Downloading into RC device aborted (configuration in RC device may be corrupted)");
  EXPECT_TRUE(Listing().empty());
}

// ---- Upload ----

TEST_F(TransferTest, UploadKeepsAPlainFileAndDecompressesAnMlzoOne) {
  status.upload = true;
  // Two whole blocks: the form in which a remote sends it (its last block carries only what is left).
  const std::vector<uint8_t> plain = WithConfigurationHeader(Compressible(2 * kMlzoBlockSize));
  for (const bool compressed : {false, true}) {
    link.remote = compressed ? Mlzo(plain) : plain;
    // The announced size is checked before anything is fetched, so it has to be above 0 and below
    // the limit for the upload to go on.
    link.info.size = link.remote.size();
    status.done = false;
    RunUpload(status, link, host);
    EXPECT_EQ(status.result, kTransferOk);
    // The same bytes are expected under the same name in both passes: the decompressed form takes
    // the place of the received file.
    EXPECT_EQ(ReadFileBytes(status.tempPath), plain);
    EXPECT_EQ(Listing(), std::vector<std::string>{"DOVabc123"}) << "no .unc file";
  }
  EXPECT_EQ(host.captions.front(), kTextConnecting);
  EXPECT_EQ(host.captions.back(), kTextUploading);
}

// What arrives and is no configuration, plain or in the MLZO form, is said to be none by the upload
// itself, before anything opens it (and asks whether to merge it); a configuration's header passes.
TEST_F(TransferTest, AnUploadThatIsNoConfigurationIsSaidSoBeforeItIsOpened) {
  status.upload = true;
  // Two whole blocks, the form in which a remote sends a compressed configuration.
  const std::vector<uint8_t> good = WithConfigurationHeader(Compressible(2 * kMlzoBlockSize));
  std::vector<uint8_t> noFormatBit = good;
  // Byte 39 is the lowest of the format word, so 0x60301 becomes 0x60300 while the "KVF" before it
  // stays intact.
  noFormatBit[39] = 0x00;
  // The text rows begin with "KVF" at byte 0, which does not count. The 59 bytes contain the whole
  // frame at 32 to 39 and are refused all the same, so a header cut short is not enough. The
  // compressed rows show that the check looks at the decompressed bytes.
  const struct {
    const char* what;
    std::vector<uint8_t> remote;
    int result;
  } cases[] = {
      {"text", Compressible(4000), kTransferNotConfiguration},
      {"text, compressed", Mlzo(Compressible(4000)), kTransferNotConfiguration},
      {"no format bit", noFormatBit, kTransferNotConfiguration},
      {"59 bytes of a header", std::vector<uint8_t>(good.begin(), good.begin() + 59), kTransferNotConfiguration},
      {"a configuration", good, kTransferOk},
      {"a configuration, compressed", Mlzo(good), kTransferOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    link.remote = c.remote;
    link.info.size = c.remote.size();
    status.done = false;
    RunUpload(status, link, host);
    EXPECT_EQ(status.result, c.result);
    const TransferReport report = DescribeTransfer(status);
    EXPECT_EQ(report.ok, c.result == kTransferOk);
    if (c.result != kTransferOk) {
      EXPECT_EQ(report.kind, TransferReport::Kind::Warning);
      EXPECT_EQ(report.text, "File is not a valid RC device configuration");
    }
  }
}

TEST_F(TransferTest, UploadSizesOutsideTheRangeAreNotFetched) {
  status.upload = true;
  // A size of 0: the remote holds no configuration, and the message says so.
  for (unsigned long size : {0ul, kMaxUploadBytes, kMaxUploadBytes + 1}) {
    // The limit itself is already too large: kMaxUploadBytes is refused, and kMaxUploadBytes - 1,
    // tried after the loop, is fetched.
    link.info.size = size;
    link.calls.clear();
    RunUpload(status, link, host);
    EXPECT_EQ(link.Count("ul kvf"), 0);
    EXPECT_EQ(DescribeTransfer(status).text,
              size == 0 ? "The RC device holds no configuration to upload" : "Corrupt or invalid configuration file!");
  }
  link.info.size = kMaxUploadBytes - 1;
  // Three bytes arrive in spite of the large size announced. They are no configuration, so this
  // part checks that the fetch took place and says nothing of the ending.
  link.remote = {1, 2, 3};
  RunUpload(status, link, host);
  EXPECT_EQ(link.Count("ul kvf"), 1);
}

TEST_F(TransferTest, AnUploadThatClaimsTooMuchWhenDecompressedFails) {
  // A small MLZO file of a whole 16 MiB of one byte value: more than any remote holds.
  status.upload = true;
  const std::vector<uint8_t> big(16u * 1024u * 1024u, 0x55);
  link.remote = Mlzo(big);
  // The announced size is that of the small compressed file, so the check before the fetch lets it
  // through. The excess shows during decompression, which has to stop there.
  link.info.size = link.remote.size();
  RunUpload(status, link, host);
  EXPECT_EQ(status.result, kTransferFailed);
  EXPECT_EQ(ReadFileBytes(status.tempPath), link.remote) << "the received file stays as it came";
  EXPECT_EQ(DescribeTransfer(status).kind, TransferReport::Kind::Warning);
}

// ---- Progress and messages ----

TEST_F(TransferTest, LinkProgressSetsTheCaptionOnceAndFollowsTheBytes) {
  // With a total of 400, the 100 bytes give 25 and the 400 bytes give 100. The phase 1 call leaves
  // the bar alone, which is why two positions are recorded for three calls.
  status.byteTotal = 400;
  EXPECT_TRUE(TransferLinkProgress(status, host, 1, 0));
  EXPECT_TRUE(TransferLinkProgress(status, host, 2, 100));
  EXPECT_TRUE(TransferLinkProgress(status, host, 2, 400));
  EXPECT_EQ(host.captions, std::vector<std::string>{kTextDownloading});
  EXPECT_EQ(host.bars, (std::vector<int>{25, 100}));
  status.cancelRequested = true;
  EXPECT_FALSE(TransferLinkProgress(status, host, 2, 400));
  // The call is refused because of the cancel, yet it still moves the bar to 10, the value the
  // last check finds.
  EXPECT_FALSE(TransferGenerateProgress(status, host, 10));
  status.cancelRequested = false;
  TransferGenerateProgress(status, host, 101);
  EXPECT_EQ(host.bars.back(), 10) << "values above 100 leave the bar";
}

TEST(TransferReport, EachEndingHasItsMessage) {
  using Kind = TransferReport::Kind;
  struct Case {
    bool upload, cancel;
    int result, phase;
    unsigned long total;
    Kind kind;
    const char* text;
    bool ok;
  };
  // A cancel outweighs a result of 0. For an upload, 0 means success once phase 2 was reached; in
  // phase 1 the total decides between no configuration and an invalid one. Result 2 also depends
  // on the phase for an upload, but reads the same in both phases for a download.
  const Case cases[] = {
      {false, true, 0, 2, 10, Kind::Warning, "Downloading into RC device aborted (configuration in RC device may be corrupted)", false},
      {true, true, 0, 2, 10, Kind::Warning, "Uploading from RC device aborted", false},
      {false, false, -9, 0, 0, Kind::None, "", false},
      {false, false, 0, 2, 10, Kind::Success, "Downloaded configuration into RC device", true},
      {true, false, 0, 2, 10, Kind::Success, "Uploaded configuration from RC device", true},
      {true, false, 0, 1, 0, Kind::Warning, "The RC device holds no configuration to upload", false},
      {true, false, 0, 1, 6291456, Kind::Warning, "Corrupt or invalid configuration file!", false},
      {true, false, 1, 1, 0, Kind::PortList, "", false},
      {false, false, 3, 2, 10, Kind::Warning, "Error opening temporary file", false},
      {true, false, 2, 1, 10, Kind::Warning, "Failed to get valid information from RC device", false},
      {true, false, 2, 2, 10, Kind::Warning, "Error uploading configuration from RC device", false},
      {false, false, 2, 1, 10, Kind::Warning, "Error downloading configuration into RC device", false},
      {false, false, 2, 2, 10, Kind::Warning, "Error downloading configuration into RC device", false},
      {false, false, -1, 0, 0, Kind::TooLarge, "", false},
      {false, false, -2, 0, 0, Kind::Warning, "Error generating RC device configuration", false},
      {true, false, -3, 2, 10, Kind::Warning, "File is not a valid RC device configuration", false},
  };
  for (const Case& c : cases) {
    TransferStatus s;
    s.upload = c.upload;
    s.cancelRequested = c.cancel;
    s.result = c.result;
    s.phase = c.phase;
    s.byteTotal = c.total;
    const TransferReport r = DescribeTransfer(s);
    // The text names the row in a failure message, since the cases carry no label of their own.
    EXPECT_EQ(r.kind, c.kind) << c.text;
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.ok, c.ok) << c.text;
  }
  TransferStatus quiet;
  // Switching the announcement off removes the message and leaves the success: the kind is None
  // and ok stays true.
  quiet.announceSuccess = false;
  EXPECT_EQ(DescribeTransfer(quiet).kind, Kind::None);
  EXPECT_TRUE(DescribeTransfer(quiet).ok);
}

// The codes stand for the ports in order: 0 is opened without a response, 1 access denied, 2 no
// 115200 baud. A port without a name, or with an empty one, is listed by its number alone, so ten
// codes with three names still give ten lines.
TEST(TransferText, PortLinesNamesAndDates) {
  // One line per port; where the ports are set is not among them (the dialog shows it under the list).
  EXPECT_EQ(ConnectErrorLines({0, 1, 2, 0, 0, 0, 0, 0, 0, 1}, {"/dev/ttyUSB0", "", "/dev/ttyS0"}),
            (std::vector<std::string>{
                "COM1 (/dev/ttyUSB0): opened but no response from RC device",
                "COM2: access denied (in use by other application?)",
                "COM3 (/dev/ttyS0): does not support 115200 baud",
                "COM4: opened but no response from RC device", "COM5: opened but no response from RC device",
                "COM6: opened but no response from RC device", "COM7: opened but no response from RC device",
                "COM8: opened but no response from RC device", "COM9: opened but no response from RC device",
                "COM10: access denied (in use by other application?)"}));
  // Named ports that do not exist: the search stops counting at the first, the rest are not tried.
  EXPECT_EQ(ConnectErrorLines({}, {"/dev/ttyNOPE0", "/dev/ttyNOPE1"}),
            (std::vector<std::string>{"COM1 (/dev/ttyNOPE0): no such device",
                                      "COM2 (/dev/ttyNOPE1): not tried (a port before it does not exist)"}));
  // The number of codes tells how far the search came. One code covers the first port, so the
  // second is the one found not to exist, although its name is the same as before.
  EXPECT_EQ(ConnectErrorLines({0}, {"/dev/pts/7", "/dev/ttyNOPE1"}),
            (std::vector<std::string>{"COM1 (/dev/pts/7): opened but no response from RC device",
                                      "COM2 (/dev/ttyNOPE1): no such device"}));
  EXPECT_EQ(ConnectErrorLines({}, {}), (std::vector<std::string>{"No serial port was found"}));
  // The suffix replaces an extension of the last path component or is appended when there is none.
  // The dot in the folder "a.b" does not count, otherwise the file would land outside that folder.
  EXPECT_EQ(SiblingPath("/tmp/DOVabc", ".comp"), "/tmp/DOVabc.comp");
  EXPECT_EQ(SiblingPath("/tmp/DOVabc.tmp", ".unc"), "/tmp/DOVabc.unc");
  EXPECT_EQ(SiblingPath("/tmp/a.b/DOVabc", ".unc"), "/tmp/a.b/DOVabc.unc");
  // The C locale's long form; 31 February is shown as given.
  EXPECT_EQ(FormatRemoteTime({true, 1, 2024, 1, 15, 9, 30, 0}), "Mon Jan 15 09:30:00 2024");
  // Only the part after the weekday is compared, as a date that does not exist has no weekday to
  // rely on.
  EXPECT_NE(FormatRemoteTime({true, 1, 2025, 2, 31, 13, 5, 9}).find("Feb 31 13:05:09 2025"), std::string::npos);
  // Month 13 has no name to print, so the long form gives way to plain numbers, with the values
  // shown as received.
  EXPECT_EQ(FormatRemoteTime({true, 1, 2025, 13, 40, 25, 61, 61}), "2025-13-40 25:61:61");
}

}  // namespace
}  // namespace kestro::app
