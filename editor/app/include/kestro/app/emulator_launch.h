#pragma once
// Run Emulator without windows: handing a written configuration to a running emulator of the
// current model's family through the reload handshake (kestro/platform/local_ipc.h), or, when none
// answers, closing the emulators of every family and starting the model's emulator program with the
// file on its command line.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kestro/platform/process.h"

namespace kestro {
class CDeviceModelTable;
}

namespace kestro::app {

// One emulator that answered the initiate.
class IEmulatorPeer {
 public:
  virtual ~IEmulatorPeer() = default;
  // The application and topic names the answer carries.
  virtual std::string Application() const = 0;
  virtual std::string Topic() const = 0;
  virtual bool SendPath(const std::string& path) = 0;
  virtual void SendAcknowledge() = 0;
  virtual void SendClose() = 0;
};

// How the editor reaches running emulators.
class IEmulatorRendezvous {
 public:
  virtual ~IEmulatorRendezvous() = default;
  // The answers to an initiate sent to every window, in the order of the windows' socket names.
  virtual std::vector<std::unique_ptr<IEmulatorPeer>> Broadcast(const std::string& application,
                                                                const std::string& topic) = 0;
  // Asks every window of the class to close.
  virtual void CloseWindows(const std::string& windowClass) = 0;
};

// How long a broadcast waits for a window that neither answers nor declines (one that hangs); every
// window that handles the initiate ends the wait for itself at once, so a busy machine, where an
// emulator may take seconds to get to its messages, never passes a running emulator over.
constexpr int kEmulatorAnswerTimeoutMs = 10000;

// The real rendezvous over the local IPC folder ("" = the user's own).
class LocalIpcRendezvous : public IEmulatorRendezvous {
 public:
  explicit LocalIpcRendezvous(std::string folder = "", int answerTimeoutMs = kEmulatorAnswerTimeoutMs)
      : folder_(std::move(folder)), timeoutMs_(answerTimeoutMs) {}
  std::vector<std::unique_ptr<IEmulatorPeer>> Broadcast(const std::string& application,
                                                        const std::string& topic) override;
  void CloseWindows(const std::string& windowClass) override;

 private:
  std::string folder_;
  int timeoutMs_;
};

// Whether an answer names the current family's emulator window class (exactly, letter case
// included) and the topic "RELOAD" (6 letters, any case). An empty class matches nothing.
bool AnswerMatches(const std::string& windowClass, const std::string& application, const std::string& topic);

// Settles the answers in order: the first matching answer is kept; a later matching one is sent the
// acknowledgement; a mismatching one is sent a close request and drops the kept one. The index of
// the emulator that gets the file, or -1.
int SettleEmulatorAnswers(const std::string& windowClass, std::vector<std::unique_ptr<IEmulatorPeer>>& answers);

// What a Run needs to know of the current model.
struct EmulatorModel {
  std::string windowClass;                // "" for a model without a family (no handshake)
  std::vector<std::string> familyClasses;  // the family table's window classes, in table order
  std::string programFolder;              // where the editor's program is installed
  std::string emulatorPath;               // the model table's relative program path
  std::string extraArguments;             // the model table's extra arguments ("" or " -c:RF")
  // The row whose format the hand-over file is written in: the emulator of a family reads one format
  // only (the grey-screen build, window class "KESTROEMULATOR", 0x60001; the colour build 0x60301),
  // so a model of another format converts for that file as a download converts for the remote. The
  // row itself for a model without a family row.
  int handOverRow = 0;
};

// What the model table says of a row; a row without a family row has no window class.
EmulatorModel MakeEmulatorModel(const CDeviceModelTable& table, int row, const std::string& programFolder);

// The table's program path at the point of use: '/' for '\', no ".exe", inside the program folder.
std::string EmulatorProgramFile(const std::string& programFolder, const std::string& tablePath);
// The program's argument vector: [program, path, "0", extra arguments split at blanks].
std::vector<std::string> EmulatorArguments(const std::string& programFile, const std::string& configPath,
                                           const std::string& extraArguments);

enum class EmulatorRun { Reloaded, Started, CannotStart };
// Hands the file (made in the private hand-over folder) to a running emulator, or starts one.
EmulatorRun HandOverToEmulator(const EmulatorModel& model, const std::string& configPath,
                               IEmulatorRendezvous& rendezvous, platform::IProcessLauncher& launcher,
                               std::string* error = nullptr);

constexpr unsigned kStrCannotRunEmulator = 57371;  // "Cannot find or run KestroEmulator"

}  // namespace kestro::app
