#pragma once
// Local messages between the suite's programs of one user: how the editor finds a running emulator
// and hands it a configuration to load, and how it asks an emulator to close.
//
// Every emulator window listens on a Unix-domain socket (sequenced packets) named after its window
// class, "<class>.<pid>", in a private folder of the user ($XDG_RUNTIME_DIR/kestro, else
// /tmp/kestro-<uid>; mode 0700, owned by the user). Both ends check that the peer runs under the
// same user. The exchange follows the reload handshake:
//
//   sender                                  receiver (window class C)
//   Initiate(application, topic)     ->     answers when application == C (exactly) and the topic,
//                                           in capitals, is "RELOAD"; the sender becomes its partner
//                                  <-       Answer(pid, C, application, topic)
//                                  <-       Decline, for any other initiate: the window has handled
//                                           it and does not answer (a broadcast waits for no more)
//   CopyData(tag, data)              ->     accepted once, from the partner only, with the tag
//                                           0x4B564600 and data of fewer than 1024 bytes: a path
//                                           and its terminating zero; ends the partnership either way
//   Close                            ->     the receiver closes as if its window were closed
//   Acknowledge                      ->     no effect (the sender already has an emulator)
//
// Files handed over this way are made in the private hand-over folder (HandoverFolder); the
// receiver takes, and later deletes, only files that are there.
//
// Wire form of a message (one packet, big-endian numbers): kind (32 bits), then
//   Initiate:  application (16-bit length, bytes), topic (16-bit length, bytes)
//   Answer:    pid (32 bits), window class, application, topic (each 16-bit length, bytes)
//   CopyData:  tag (32 bits), data length (32 bits), data
//   Close, Acknowledge, Decline: nothing

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestro::platform {

// The copy-data tag of a configuration path: "KVF" in the three high bytes, 0 in the low byte.
constexpr uint32_t kReloadTag = 0x4B564600;
// The data of a copy-data message (path and terminating zero) must be shorter than this.
constexpr size_t kMaxReloadDataBytes = 1024;
constexpr const char* kReloadTopic = "RELOAD";
// Names in an initiate longer than this are never accepted.
constexpr size_t kMaxIpcNameBytes = 256;
// Largest packet either side reads; longer packets are refused whole.
constexpr size_t kMaxIpcPacketBytes = 4096;

enum class IpcKind : uint32_t {
  kInitiate = 1,
  kAnswer = 2,
  kCopyData = 3,
  kClose = 4,
  kAcknowledge = 5,
  kDecline = 6,
};

// The private folder of the sockets, created when missing; "" (and *error) when it cannot be made
// private (another owner, not a folder).
std::string LocalIpcFolder(std::string* error = nullptr);
// The private folder of handed-over files ("handover" inside LocalIpcFolder), created when missing.
std::string HandoverFolder(std::string* error = nullptr);
// A new, empty file "<prefix>XXXXXX" in the hand-over folder, readable and writable by the user
// only; its full path, or "" when it cannot be made.
std::string MakeHandoverFile(const std::string& prefix = "DOV", std::string* error = nullptr);
// True for a regular file (not a link) of this user directly inside the hand-over folder.
bool IsHandoverFile(const std::string& path);
// Deletes the file when IsHandoverFile holds; false (and nothing deleted) otherwise.
bool DeleteHandoverFile(const std::string& path);

// The data of a copy-data message as a path: its bytes, then exactly one zero as the last byte,
// fewer than kMaxReloadDataBytes in all, and at least one character. Nothing otherwise.
std::optional<std::string> DecodePathData(const uint8_t* data, size_t size);
// The path and its terminating zero; empty when the path holds a zero or is too long.
std::vector<uint8_t> EncodePathData(const std::string& path);

// One message as received.
struct IpcMessage {
  IpcKind kind = IpcKind::kClose;
  uint32_t pid = 0;          // Answer
  std::string windowClass;   // Answer
  std::string application;   // Initiate, Answer
  std::string topic;         // Initiate, Answer
  uint32_t tag = 0;          // CopyData
  std::vector<uint8_t> data; // CopyData
};
// Decodes one packet; false for an unknown kind, a packet cut short or one with bytes left over.
bool DecodeIpcMessage(const uint8_t* packet, size_t size, IpcMessage* out);

// Message building (both ends, and tests that send damaged messages).
std::vector<uint8_t> EncodeInitiate(const std::string& application, const std::string& topic);
std::vector<uint8_t> EncodeCopyData(uint32_t tag, const void* data, size_t size);
std::vector<uint8_t> EncodeBare(IpcKind kind);

// Whether an initiate names this window class and the reload topic: the application exactly as
// the class (in any letter case with `applicationAnyCase`, as the grey build answers), the topic in
// any letter case.
bool InitiateMatches(const std::string& windowClass, const std::string& application,
                     const std::string& topic, bool applicationAnyCase = false);
// A window class usable in a socket name: 1 to 64 letters, digits, '_' or '-'.
bool IsValidWindowClass(const std::string& windowClass);

// The receiving end: one per window.
class LocalIpcReceiver {
 public:
  struct Options {
    std::string windowClass;                      // also the application name it answers to
    std::string folder;                           // "" = LocalIpcFolder()
    uid_t peerUid = static_cast<uid_t>(-1);       // -1 = the program's own effective uid
    std::function<void(const std::string&)> trace;  // refusals and notes, one line each
    bool applicationAnyCase = false;              // the application name in any letter case
  };
  struct Handlers {
    std::function<void(const std::string& path)> reload;  // an accepted copy-data
    std::function<void()> close;                          // a close request
  };

  LocalIpcReceiver(Options options, Handlers handlers);
  ~LocalIpcReceiver();
  LocalIpcReceiver(const LocalIpcReceiver&) = delete;
  LocalIpcReceiver& operator=(const LocalIpcReceiver&) = delete;

  // Creates the socket; false (and *error) when it cannot.
  bool Open(std::string* error = nullptr);
  bool IsOpen() const { return listen_fd_ >= 0; }
  const std::string& SocketPath() const { return path_; }
  // Accepts connections and handles the messages that have arrived, waiting at most timeoutMs for
  // the first (0: no waiting). Handlers run inside this call; a nested call (from a handler that
  // runs an event loop) returns at once.
  void Poll(int timeoutMs = 0);
  // Open connections (for tests).
  size_t ConnectionCount() const { return clients_.size(); }

 private:
  struct Client {
    int fd = -1;
    uint64_t id = 0;
  };
  void Trace(const std::string& text) const;
  void Accept();
  // False when the connection is to be dropped.
  bool ReadFrom(Client& client);
  void Handle(Client& client, const uint8_t* data, size_t size);
  void CloseAll();

  Options options_;
  Handlers handlers_;
  std::string path_;
  int listen_fd_ = -1;
  std::vector<Client> clients_;
  uint64_t next_id_ = 1;
  uint64_t partner_ = 0;  // connection id of the accepted initiate; 0 = none
  bool polling_ = false;
};

// The sending end: one connection to one window.
class LocalIpcConnection {
 public:
  // Connects to the socket and checks that it belongs to this user; nothing (and *error) otherwise.
  static std::unique_ptr<LocalIpcConnection> Connect(const std::string& socketPath,
                                                     std::string* error = nullptr);
  ~LocalIpcConnection();
  LocalIpcConnection(const LocalIpcConnection&) = delete;
  LocalIpcConnection& operator=(const LocalIpcConnection&) = delete;

  struct Answer {
    pid_t pid = 0;
    std::string windowClass;
    std::string application;
    std::string topic;
  };

  bool SendInitiate(const std::string& application, const std::string& topic);
  // The answer to an initiate, waiting at most timeoutMs; nothing when none comes, when the window
  // declines or when it closes the connection.
  std::optional<Answer> ReadAnswer(int timeoutMs);
  // The path with its terminating zero under the reload tag.
  bool SendPath(const std::string& path);
  bool SendCopyData(uint32_t tag, const void* data, size_t size);
  bool SendClose();
  bool SendAcknowledge();
  // One packet as given.
  bool SendPacket(const std::vector<uint8_t>& packet);
  const std::string& SocketPath() const { return path_; }
  // The socket, for waiting on several connections at once.
  int fd() const { return fd_; }

 private:
  LocalIpcConnection(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
};

// The sockets of the windows of a class in the folder (all windows for an empty class), sorted. The
// class matches in any letter case, as window classes do; each window decides by its own rule
// whether it answers (InitiateMatches).
std::vector<std::string> FindIpcWindows(const std::string& windowClass, const std::string& folder = "");

// An answer to a broadcast initiate, with the connection to send the copy-data on.
struct IpcBroadcastAnswer {
  LocalIpcConnection::Answer answer;
  std::unique_ptr<LocalIpcConnection> connection;
};
// Sends the initiate to every window in the folder and collects the answers, in the order of the
// socket names. It returns as soon as every window has answered or declined; timeoutMs only bounds
// the wait for a window that does neither (one that hangs, or a stopped program whose socket still
// takes connections). Once a window of the class `application` names has answered, the others have
// kBroadcastGraceMs more to answer, then the broadcast ends: a hanging window does not hold up the
// one that answered. A window whose program is stopped (its socket takes the connection, but
// nothing runs to answer) is waited for no longer than kBroadcastGraceMs either; a running one that
// is merely slow keeps the whole time-out. Windows that do not answer are left alone; sockets that
// nobody listens on any more (left by a window that ended abruptly) are removed.
inline constexpr int kBroadcastGraceMs = 500;
std::vector<IpcBroadcastAnswer> BroadcastInitiate(const std::string& application,
                                                  const std::string& topic, int timeoutMs,
                                                  const std::string& folder = "");
// Sends a close request to every window of the class (in any letter case); the number of windows
// reached. Removes
// sockets that nobody listens on any more.
int CloseIpcWindows(const std::string& windowClass, const std::string& folder = "");

}  // namespace kestro::platform
