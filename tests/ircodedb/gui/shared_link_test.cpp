// The editor's learning and its transfers share the link library's one link: an upload made while a
// learning the remote never answers still runs finds the link busy and touches no port (before, it
// closed the port the learning was reading: a use after free the sanitizer build reports); once the
// learning has ended, the upload works. No window is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "kestro/app/gui/transfer_dlg.h"
#include "kestro/app/transfer.h"
#include "kestro/ircodedb/learn.h"
#include "support/sim_remote.h"
#include "support/test_support.h"

namespace kestro {
namespace {

class Host : public app::ITransferHost {
 public:
  void SetCaption(const std::string&) override {}
  void SetBar(int) override {}
  Answer AskYesNoCancel(unsigned, const std::string&) override { return Answer::Cancel; }
  void ShowCannotOpen(const std::string&, const std::string&) override {}
  void SelectModelByFormat(uint32_t, const app::CapabilityAnswer&) override {}
  int DetectDeviceModel(const app::CapabilityAnswer&) override {
    ++detections;
    return 0;
  }
  std::string ModelName() override { return "Zandor"; }
  int WriteConfiguration(const std::string&, uint32_t, const KVFProgress&) override { return kKVFOk; }
  int detections = 0;
};

template <class F>
bool WaitFor(F f, std::chrono::seconds deadline = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!f() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return f();
}

TEST(SharedLink, AnUploadDuringALearningFindsTheLinkBusy) {
  test::SimRemote remote;
  ASSERT_TRUE(remote.ok());
  std::vector<uint8_t> configuration(3000);
  for (size_t i = 0; i < configuration.size(); ++i) configuration[i] = static_cast<uint8_t>(i * 7 + 1);
  // The header frame an upload checks: "KVF", a zero byte and a format id with its required bit.
  const uint8_t header[8] = {'K', 'V', 'F', 0, 0x00, 0x06, 0x03, 0x01};
  std::copy(header, header + 8, configuration.begin() + 32);
  remote.SetConfiguration(configuration);
  remote.SetReply("irlearn 5000", "");  // the learning is taken, and no code follows
  remote.SetLearnHold(3000);            // for a while, whatever the learner's waits
  test::ScopedEnv ports("KESTRO_PORTS", remote.path());
  test::TempDir dir;

  auto job = std::make_shared<ircodedb::LearnJob>(ircodedb::KvfLink());
  std::atomic<bool> learned{false};
  job->Attach([&] { learned = true; });
  ircodedb::LearnJob::Start(job);
  ASSERT_TRUE(WaitFor([&] {
    const auto c = remote.Commands();
    return std::find(c.begin(), c.end(), "irlearn 5000") != c.end();
  }));

  app::CKVFUtilLink link;
  Host host;
  app::TransferStatus status;
  status.upload = true;
  status.tempPath = dir.File("upload.kvf");
  app::RunUpload(status, link, host);
  const bool stillLearning = !learned.load();
  EXPECT_TRUE(status.done.load());
  EXPECT_EQ(status.result.load(), app::kTransferBusy);
  const app::TransferReport report = app::DescribeTransfer(status);
  EXPECT_EQ(report.kind, app::TransferReport::Kind::Warning);
  EXPECT_EQ(report.text,
            "The RC device is still busy with the learning that was cancelled. Try again once it has finished.");
  EXPECT_EQ(host.detections, 0) << "the model was chosen without an answer";
  EXPECT_EQ(remote.Commands(), std::vector<std::string>{"irlearn 5000"}) << "the upload reached the remote";
  ASSERT_TRUE(stillLearning) << "the learning ended before the upload was made";

  // The learning gives up; then the same upload works.
  ASSERT_TRUE(WaitFor([&] { return learned.load(); }));
  EXPECT_EQ(job->Result(), 2);
  job->Detach(false);
  status.Reset();
  status.upload = true;
  status.tempPath = dir.File("upload.kvf");
  app::RunUpload(status, link, host);
  EXPECT_EQ(status.result.load(), app::kTransferOk);
  const std::vector<uint8_t> got = test::ReadFileBytes(status.tempPath);
  ASSERT_GE(got.size(), configuration.size());
  EXPECT_TRUE(std::equal(configuration.begin(), configuration.end(), got.begin()));
}

}  // namespace
}  // namespace kestro
