// Run Emulator's side of the reload handshake: which answering emulator gets the file, what the
// others are sent, and how the emulator program is started when nobody answers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "kestro/app/emulator_launch.h"
#include "kestro/model/device_model_table.h"
#include "kestro/platform/local_ipc.h"
#include "support/test_support.h"

namespace kestro::app {
namespace {

// An answering emulator that records what it is sent.
class FakePeer : public IEmulatorPeer {
 public:
  // Every peer writes to the log owned by the rendezvous that made it, so one list shows the order
  // of messages across all peers. The pointer is borrowed: the rendezvous must outlive its peers.
  FakePeer(std::string application, std::string topic, std::vector<std::string>* log, std::string name)
      : application_(std::move(application)), topic_(std::move(topic)), log_(log), name_(std::move(name)) {}
  std::string Application() const override { return application_; }
  std::string Topic() const override { return topic_; }
  // Reports success every time, so a delivery that fails is not covered by these fakes.
  bool SendPath(const std::string& path) override {
    log_->push_back(name_ + " path " + path);
    return true;
  }
  void SendAcknowledge() override { log_->push_back(name_ + " acknowledge"); }
  void SendClose() override { log_->push_back(name_ + " close"); }

 private:
  std::string application_, topic_;
  std::vector<std::string>* log_;
  std::string name_;
};

// Returns the scripted answers whatever application and topic were asked for, so a test can let
// the wrong emulator answer. Peers are named by position from 1: answers[0] logs as "emulator1".
class FakeRendezvous : public IEmulatorRendezvous {
 public:
  struct Answer {
    std::string application, topic;
  };
  std::vector<std::unique_ptr<IEmulatorPeer>> Broadcast(const std::string& application,
                                                        const std::string& topic) override {
    log.push_back("initiate " + application + " " + topic);
    std::vector<std::unique_ptr<IEmulatorPeer>> peers;
    for (size_t i = 0; i < answers.size(); ++i)
      peers.push_back(std::make_unique<FakePeer>(answers[i].application, answers[i].topic, &log,
                                                 "emulator" + std::to_string(i + 1)));
    return peers;
  }
  void CloseWindows(const std::string& windowClass) override { log.push_back("close " + windowClass); }

  std::vector<Answer> answers;
  std::vector<std::string> log;
};

class RecordingLauncher : public platform::IProcessLauncher {
 public:
  // The start is recorded before the result is decided, so a refused start would still be counted.
  bool Start(const platform::ProcessStart& start, std::string* error) override {
    starts.push_back(start);
    if (!succeed && error) *error = "cannot run";
    return succeed;
  }
  bool succeed = true;
  std::vector<platform::ProcessStart> starts;
};

// Waits up to five seconds for the condition.
bool WaitFor(const std::function<bool()>& condition) {
  // The steady clock keeps the limit right if the system time is changed during the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Row numbers index the device model table, so these tests depend on the order of its rows.
constexpr int kZandorRow = 3;
constexpr int kYondelRFRow = 13;

EmulatorModel Model(int row) { return MakeEmulatorModel(CDeviceModelTable(), row, "/opt/kestro/bin/"); }

// The first matching answer is kept and further matches are only acknowledged. The path goes out
// after all answers have been looked at, which is why "emulator2 acknowledge" comes before
// "emulator1 path". A wrong answer is asked to close and also drops a peer kept earlier, which
// then gets no message at all.
TEST(EmulatorLaunch, AnswersDecideWhoGetsTheFile) {
  const std::string path = "/run/user/1/kestro/handover/DOVabc123";
  struct Case {
    const char* name;
    std::vector<FakeRendezvous::Answer> answers;
    std::vector<std::string> log;
    EmulatorRun run;
  };
  const std::string started = "close KESTROEMULATOR";
  // Application names must match in case, topics need not: "zandoremulator" is closed while
  // "Reload" is accepted. With nobody kept, one close goes out for each family row in table order,
  // without removing repeats. The four grey families share KESTROEMULATOR, so rows 1 to 6 give it
  // twice, then ZandorEmulator, then it twice more, then OmbrinEmulator.
  const Case cases[] = {
      {"two answers",
       {{"ZandorEmulator", "RELOAD"}, {"ZandorEmulator", "reload"}},
       {"initiate ZandorEmulator RELOAD", "emulator2 acknowledge", "emulator1 path " + path},
       EmulatorRun::Reloaded},
      {"a wrong name drops the one kept",
       {{"ZandorEmulator", "RELOAD"}, {"KESTROEMULATOR", "RELOAD"}},
       {"initiate ZandorEmulator RELOAD", "emulator2 close", "close KESTROEMULATOR", "close KESTROEMULATOR",
        "close ZandorEmulator", "close KESTROEMULATOR", "close KESTROEMULATOR", "close OmbrinEmulator"},
       EmulatorRun::Started},
      {"a later answer after a wrong one is kept",
       {{"zandoremulator", "RELOAD"}, {"ZandorEmulator", "Reload"}},
       {"initiate ZandorEmulator RELOAD", "emulator1 close", "emulator2 path " + path},
       EmulatorRun::Reloaded},
      {"a topic of another length",
       {{"ZandorEmulator", "RELOADS"}},
       {"initiate ZandorEmulator RELOAD", "emulator1 close", "close KESTROEMULATOR", "close KESTROEMULATOR",
        "close ZandorEmulator", "close KESTROEMULATOR", "close KESTROEMULATOR", "close OmbrinEmulator"},
       EmulatorRun::Started},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRendezvous rendezvous;
    rendezvous.answers = c.answers;
    RecordingLauncher launcher;
    EXPECT_EQ(HandOverToEmulator(Model(kZandorRow), path, rendezvous, launcher), c.run);
    // Comparing the whole log makes a surplus message or a changed order fail as well as a missing
    // one.
    EXPECT_EQ(rendezvous.log, c.log);
    EXPECT_EQ(launcher.starts.size(), c.run == EmulatorRun::Started ? 1u : 0u);
  }
}

TEST(EmulatorLaunch, WithoutAnswerTheModelsProgramStartsWithTheFile) {
  const std::string path = "/tmp/DOVabcdef";  // 14 characters
  // The encoded form is one longer than the path: 14 characters give 15.
  EXPECT_EQ(platform::EncodePathData(path).size(), 15u);
  struct Case {
    int row;
    std::vector<std::string> argv;
    bool initiate;
  };
  const Case cases[] = {
      {kZandorRow, {"/opt/kestro/bin/Zandor/kestroemulator", path, "0"}, true},
      {1, {"/opt/kestro/bin/Quorin/kestroemulator", path, "0"}, true},
      // The RF model is a partner model: no family row, so no initiate; its extra argument follows.
      {kYondelRFRow, {"/opt/kestro/bin/Yondel/TobrinEmulator", path, "0", "-c:RF"}, false},
  };
  for (const Case& c : cases) {
    // No answers are scripted, so a broadcast comes back empty and the launch path is taken.
    FakeRendezvous rendezvous;
    RecordingLauncher launcher;
    EXPECT_EQ(HandOverToEmulator(Model(c.row), path, rendezvous, launcher), EmulatorRun::Started);
    // Must stop the test here, since starts[0] below would read past the end of an empty list.
    ASSERT_EQ(launcher.starts.size(), 1u);
    EXPECT_EQ(launcher.starts[0].argv, c.argv);
    // The working folder is the program folder handed to Model, not the family's subfolder that
    // holds the program.
    EXPECT_EQ(launcher.starts[0].workingFolder, "/opt/kestro/bin/");
    // rfind with position 0 tests for a prefix. For the RF model the first entry is already a
    // close.
    EXPECT_EQ(rendezvous.log.front().rfind("initiate", 0) == 0, c.initiate) << c.row;
    EXPECT_EQ(rendezvous.log.back(), "close OmbrinEmulator") << "every family's emulators are closed first";
  }
  // A program that cannot run.
  FakeRendezvous rendezvous;
  platform::ProcessLauncher real;
  std::string error;
  EmulatorModel missing = Model(kZandorRow);
  // Changed after the model is built, so the real launcher is given a program that does not exist
  // and no process is left running.
  missing.programFolder = "/nonexistent-kestro-folder";
  EXPECT_EQ(HandOverToEmulator(missing, path, rendezvous, real, &error), EmulatorRun::CannotStart);
  EXPECT_FALSE(error.empty());
}

// Each emulator build reads one format: the grey-screen build (the four grey families) 0x60001, the
// colour build (Zandor, Ombrin) 0x60301. The hand-over file of a model of another format is written
// for the first model of the format its emulator reads; a model without a family row keeps its own.
TEST(EmulatorLaunch, TheHandOverFileIsWrittenInTheFormatTheFamilysEmulatorReads) {
  const CDeviceModelTable table;
  struct Case {
    int row;
    uint32_t format;  // of the row written for
  };
  const Case cases[] = {
      {1, 0x60001},                // Quorin, 0x20001
      {2, 0x60001},                // Velmar
      {kZandorRow, 0x60301},       // Zandor
      {4, 0x60001},                // Hesket, 0x20001
      {5, 0x60001},                // Teskel, 0x20001
      {6, 0x60301},                // Ombrin
      {7, 0xB01},                  // Gantor: no family row
      {kYondelRFRow, table.GetModels()[kYondelRFRow].formatId},
  };
  for (const Case& c : cases) {
    const EmulatorModel m = Model(c.row);
    // Checked before the value is used as an index. Row 0 is not accepted as a hand-over row
    // either.
    ASSERT_GT(m.handOverRow, 0) << c.row;
    EXPECT_EQ(table.GetModels()[m.handOverRow].formatId, c.format) << table.GetModels()[c.row].name;
    // Several rows can share a format, so a matching format alone is not enough: a model that
    // already has the right one must keep its own row, not move to the first row with that format.
    if (table.GetModels()[c.row].formatId == c.format) {
      EXPECT_EQ(m.handOverRow, c.row) << "no conversion";
    }
  }
}

TEST(EmulatorLaunch, ProgramPathsAndArgumentsAsTheTableGivesThem) {
  // Backslashes become slashes, the .exe ending goes in either case, and exactly one slash joins
  // folder and program, whether the folder ends with one or the table entry begins with one.
  EXPECT_EQ(EmulatorProgramFile("/usr/bin", "Zandor\\kestroemulator.exe"), "/usr/bin/Zandor/kestroemulator");
  EXPECT_EQ(EmulatorProgramFile("/usr/bin/", "\\Zandor\\KESTRO.EXE"), "/usr/bin/Zandor/KESTRO");
  // The path stays one argument despite its space, while the extra arguments are split at spaces,
  // with leading, trailing and repeated spaces giving no empty entries.
  EXPECT_EQ(EmulatorArguments("p", "/tmp/a b", "  -c:RF  -x "),
            (std::vector<std::string>{"p", "/tmp/a b", "0", "-c:RF", "-x"}));
  EXPECT_TRUE(AnswerMatches("ZandorEmulator", "ZandorEmulator", "rElOaD"));
  // Two empty names are equal but still do not count as a match.
  EXPECT_FALSE(AnswerMatches("", "", "RELOAD"));
  EXPECT_FALSE(AnswerMatches("ZandorEmulator", "ZandorEmulator ", "RELOAD"));
}

// The real local messages: an emulator's receiver in a private folder gets the path; one of another
// family is asked to close.
TEST(EmulatorLaunch, ARunningEmulatorReloadsOverTheLocalMessages) {
  // Declared before the receivers, so it is destroyed after them and their folder outlasts them.
  test::TempDir dir;
  // Guards reloads, which the receivers' handlers fill while the pump thread polls and the test
  // thread waits on it.
  std::mutex mutex;
  std::vector<std::string> reloads;
  std::atomic<int> zandorCloses{0}, greyCloses{0};
  // The close handler copies the closes pointer, because the parameter is gone once make returns
  // while the handler lives on in the receiver.
  auto make = [&](const char* windowClass, std::atomic<int>* closes) {
    auto r = std::make_unique<platform::LocalIpcReceiver>(
        platform::LocalIpcReceiver::Options{windowClass, dir.path(), static_cast<uid_t>(-1), {}},
        platform::LocalIpcReceiver::Handlers{[&](const std::string& p) {
                                               std::lock_guard<std::mutex> lock(mutex);
                                               reloads.push_back(p);
                                             },
                                             [closes] { ++*closes; }});
    std::string error;
    // An ASSERT would not compile here, as it returns without a value and this lambda returns the
    // receiver.
    EXPECT_TRUE(r->Open(&error)) << error;
    return r;
  };
  auto zandor = make("ZandorEmulator", &zandorCloses);
  auto grey = make("KESTROEMULATOR", &greyCloses);
  std::atomic<bool> stop{false};
  // The receivers are polled on their own thread because the hand-over below runs on the test
  // thread and needs them to answer meanwhile.
  std::thread pump([&] {
    while (!stop) {
      zandor->Poll(5);
      grey->Poll(5);
    }
  });

  LocalIpcRendezvous rendezvous(dir.path());
  RecordingLauncher launcher;
  EXPECT_EQ(HandOverToEmulator(Model(kZandorRow), "/tmp/DOVabcdef", rendezvous, launcher), EmulatorRun::Reloaded);
  EXPECT_TRUE(launcher.starts.empty());
  // The hand-over may return before the receiver's handler has run, so the arrival is waited for.
  EXPECT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> lock(mutex);
    return reloads.size() == 1;
  }));
  EXPECT_EQ(reloads, std::vector<std::string>{"/tmp/DOVabcdef"});
  EXPECT_EQ(greyCloses, 0) << "the grey emulator did not answer and is left alone";

  // A colour model of the other family: nobody answers, both are asked to close, its program starts.
  EXPECT_EQ(HandOverToEmulator(Model(6), "/tmp/DOVother", rendezvous, launcher), EmulatorRun::Started);
  // At least one, not exactly one: the grey class is asked to close once for each of its four
  // family rows, so its counter can go higher.
  EXPECT_TRUE(WaitFor([&] { return zandorCloses >= 1 && greyCloses >= 1; }));
  EXPECT_EQ(launcher.starts.size(), 1u);
  // The pump must be stopped and joined before the receivers and counters it uses are destroyed;
  // destroying a thread that is still joinable would also end the program.
  stop = true;
  pump.join();
}

}  // namespace
}  // namespace kestro::app
