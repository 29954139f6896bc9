/*
 * Gives a configuration to an emulator, preferably one that is already running. MakeEmulatorModel
 * first collects window classes, program path and arguments from the model table.
 * HandOverToEmulator then broadcasts a reload request, settles the answers and sends the path to
 * the peer that was kept; if that fails it closes the running emulators and starts the model's own
 * program. Rendezvous and launcher are passed in as interfaces, so the sequence does not depend on
 * how they work.
 */
#include "kestro/app/emulator_launch.h"

#include <cctype>

#include "kestro/model/device_model_table.h"
#include "kestro/platform/local_ipc.h"

namespace kestro::app {

namespace {

// Takes over one broadcast answer together with its connection. The methods use the connection
// unchecked, which holds because Broadcast makes no peer for an answer without one.
class IpcPeer : public IEmulatorPeer {
 public:
  explicit IpcPeer(platform::IpcBroadcastAnswer answer) : answer_(std::move(answer)) {}
  std::string Application() const override { return answer_.answer.application; }
  std::string Topic() const override { return answer_.answer.topic; }
  bool SendPath(const std::string& path) override { return answer_.connection->SendPath(path); }
  void SendAcknowledge() override { answer_.connection->SendAcknowledge(); }
  void SendClose() override { answer_.connection->SendClose(); }

 private:
  platform::IpcBroadcastAnswer answer_;
};

}  // namespace

std::vector<std::unique_ptr<IEmulatorPeer>> LocalIpcRendezvous::Broadcast(const std::string& application,
                                                                        const std::string& topic) {
  std::vector<std::unique_ptr<IEmulatorPeer>> peers;
  for (platform::IpcBroadcastAnswer& a : platform::BroadcastInitiate(application, topic, timeoutMs_, folder_))
    if (a.connection) peers.push_back(std::make_unique<IpcPeer>(std::move(a)));
  return peers;
}

void LocalIpcRendezvous::CloseWindows(const std::string& windowClass) {
  platform::CloseIpcWindows(windowClass, folder_);
}

// The application name must match exactly, the topic without regard to case. Only the answer's
// topic is converted, so the letters of kReloadTopic itself have to be upper case.
bool AnswerMatches(const std::string& windowClass, const std::string& application, const std::string& topic) {
  if (windowClass.empty() || application != windowClass) return false;
  const std::string reload = platform::kReloadTopic;
  if (topic.size() != reload.size()) return false;
  for (size_t i = 0; i < topic.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(topic[i])) != reload[i]) return false;
  return true;
}

// Returns the index of the peer to talk to, or -1. While one peer is kept, further matching ones
// are just acknowledged, so that a single emulator gets the path.
int SettleEmulatorAnswers(const std::string& windowClass, std::vector<std::unique_ptr<IEmulatorPeer>>& answers) {
  int kept = -1;
  for (size_t i = 0; i < answers.size(); ++i) {
    IEmulatorPeer& peer = *answers[i];
    if (AnswerMatches(windowClass, peer.Application(), peer.Topic())) {
      if (kept < 0) kept = static_cast<int>(i);
      else peer.SendAcknowledge();
    } else {
      peer.SendClose();
      kept = -1;
    }
  }
  return kept;
}

EmulatorModel MakeEmulatorModel(const CDeviceModelTable& table, int row, const std::string& programFolder) {
  EmulatorModel m;
  m.programFolder = programFolder;
  // A row outside the table leaves the path and window class empty, which HandOverToEmulator later
  // reports as CannotStart.
  if (row < 0 || row >= table.GetModelCount()) return m;
  const DeviceModelInfo& info = table.GetModels()[row];
  uint32_t reads = 0;
  for (int f = 0; f < table.GetFamilyCount(); ++f) {
    const char* windowClass = table.GetEmulatorWindowClass(f);
    // Collected for every family, not just the model's own, because all running emulators are
    // closed before a new one starts.
    m.familyClasses.push_back(windowClass ? windowClass : "");
    if (table.GetFamilies()[f].modelId == info.modelId && m.windowClass.empty() && windowClass) {
      m.windowClass = windowClass;
      reads = table.GetFamilies()[f].emulatorFormat;
    }
  }
  m.emulatorPath = info.emulatorPath ? info.emulatorPath : "";
  m.extraArguments = info.emulatorArguments ? info.emulatorArguments : "";
  m.handOverRow = row;
  const int readsRow = reads ? table.FindModelRowByFormatId(reads) : -1;
  // When the emulator reads another format than the model writes, the row of that format is handed
  // over instead. Without such a row, or with no format given, the model's own row stays.
  if (info.formatId != reads && readsRow > 0) m.handOverRow = readsRow;
  return m;
}

// Makes a table path usable under the program folder: "\Emu\Run.EXE" with folder "/opt/app"
// becomes "/opt/app/Emu/Run". The ending is compared in lower case, and leading slashes go so that
// the path stays relative to the folder.
std::string EmulatorProgramFile(const std::string& programFolder, const std::string& tablePath) {
  std::string path = tablePath;
  for (char& c : path)
    if (c == '\\') c = '/';
  const std::string exe = ".exe";
  if (path.size() > exe.size()) {
    std::string tail = path.substr(path.size() - exe.size());
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail == exe) path.erase(path.size() - exe.size());
  }
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  std::string folder = programFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + path;
}

std::vector<std::string> EmulatorArguments(const std::string& programFile, const std::string& configPath,
                                           const std::string& extraArguments) {
  // The program itself comes first, then the configuration and a fixed "0"; extra arguments can
  // only follow these.
  std::vector<std::string> argv = {programFile, configPath, "0"};
  std::string word;
  for (char c : extraArguments) {
    if (c == ' ') {
      // Several spaces in a row make no empty argument. There is no quoting, so an extra argument
      // cannot contain a space.
      if (!word.empty()) argv.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) argv.push_back(word);
  return argv;
}

EmulatorRun HandOverToEmulator(const EmulatorModel& model, const std::string& configPath,
                               IEmulatorRendezvous& rendezvous, platform::IProcessLauncher& launcher,
                               std::string* error) {
  if (!model.windowClass.empty()) {
    std::vector<std::unique_ptr<IEmulatorPeer>> answers =
        rendezvous.Broadcast(model.windowClass, platform::kReloadTopic);
    const int kept = SettleEmulatorAnswers(model.windowClass, answers);
    // A peer that does not take the path is treated like no peer at all, and control goes on to
    // starting a new emulator.
    if (kept >= 0 && answers[kept]->SendPath(configPath)) return EmulatorRun::Reloaded;
  }
  // Nobody took it: running emulators of every family go, and the model's own is started.
  for (const std::string& windowClass : model.familyClasses) rendezvous.CloseWindows(windowClass);
  if (model.emulatorPath.empty()) {
    if (error) *error = "the model has no emulator";
    return EmulatorRun::CannotStart;
  }
  platform::ProcessStart start;
  start.argv = EmulatorArguments(EmulatorProgramFile(model.programFolder, model.emulatorPath), configPath,
                                 model.extraArguments);
  // The working folder is the program folder, even when the emulator lies in a folder below it.
  start.workingFolder = model.programFolder;
  return launcher.Start(start, error) ? EmulatorRun::Started : EmulatorRun::CannotStart;
}

}  // namespace kestro::app
