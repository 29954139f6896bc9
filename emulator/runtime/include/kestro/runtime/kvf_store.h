#pragma once
// CKVFStore: the configuration store. One configuration image lives whole in the configuration
// memory and is read and changed in place; the runtime never turns it into an object model.
// Records are read on demand into runtime objects (devices, panels with their frames and buttons,
// action lists with their actions, timers, texts and images), and nothing is cached.
//
// The image: all numbers big-endian (16-bit characters of wide texts little-endian), records
// addressed by their offset from the start, 0 meaning none. A fresh image (just read from a file)
// holds its size S at offset 40 and the CRC-16 of [0, S) behind it; validation accepts it, writing
// 0xFFFFFFFF at 40 and 0 at 16, and from then on the hardware layer keeps the pair (S, word sum of
// [0, S)), which every later validation checks.
//
// Error codes: 0 usable, 1 the file cannot be opened, 2 the file or the header cannot be read,
// 3 no "KVF" marker, 4 another format, 6 corrupted. The first error wins and stops every reader.
//
// The System creates one store per load: the constructor takes the configuration memory from the
// hardware layer (reading the file into it when a file load is due), then Validate builds the
// device lists.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kestro/firmware/build_traits.h"
#include "kestro/firmware/item_list.h"
#include "kestro/firmware/text_string.h"
#include "kestro/runtime/store_layout.h"

namespace kestro::firmware {

class CAction;
class CActionList;
class CBitmap;
class CDeviceFont;
class CEventHandler;
class CFrameWidget;
class CIRCodeAction;
class CPlainPanel;
class CRtDevice;
class CSlider;
class CStateButton;
class CTimerAction;
class CWidget;

class CKVFStore {
 public:
  static constexpr int kErrorNone = 0;
  static constexpr int kErrorCannotOpen = 1;
  static constexpr int kErrorFile = 2;
  static constexpr int kErrorNoMarker = 3;
  static constexpr int kErrorFormat = 4;
  static constexpr int kErrorCorrupted = 6;
  static constexpr uint32_t kAccepted = 0xFFFFFFFF;
  static constexpr uint32_t kWorkBufferBytes = 4096;
  static constexpr uint32_t kLowMemoryBytes = 2560;
  static constexpr int kSections = 3;
  // The clean-up works in windows of this many bytes from the end of the header.
  static constexpr uint32_t kCleanUpWindow = BuildTraits::kGrey ? 0x8000 : 15000;
  static constexpr uint32_t kCleanUpStart = 64;
  // Nesting of records a reader follows (aliases, frames, panels reached by jumps, timers) and the
  // records one outermost read (or the whole validation) may visit; beyond either the
  // configuration counts as corrupted. Valid configurations stay far below both.
  static constexpr int kMaxNesting = 400;
  static constexpr uint32_t kMaxReadWork = 1024u * 1024;
  static constexpr uint32_t kMaxValidateWork = 16u * 1024 * 1024;

  CKVFStore();
  ~CKVFStore();
  CKVFStore(const CKVFStore&) = delete;
  CKVFStore& operator=(const CKVFStore&) = delete;

  // --- Image, validation and checksums ---

  // Reads the configuration file into memory (errors 1, 2, 6).
  void ReadFile();
  // Checks the image, accepts a fresh one, reads the system record and builds the device lists.
  int Validate(CEventHandler* listener);
  // A fresh image: even size, size + 2 within memory, CRC-16 of [0, size) equal to the word behind.
  bool CheckImageCrc(uint32_t size) const;
  // The 32-bit sum of the little-endian words of [start down to a multiple of 4, end up to one).
  uint32_t Checksum(uint32_t start, uint32_t end);
  // Writes the image to the configuration file as a fresh image (size at 40, CRC-16 behind),
  // through a temporary file, when no edit is open and the stored pair matches the image. False,
  // with the reason in *error, when the file could not be written (the old file then stays whole);
  // true when it was written or there was nothing to write.
  bool Save(std::string* error = nullptr);
  // The user has answered the save question for this store's changes (saved them or let them go),
  // so that the exit does not ask again.
  void SetSaveAnswered() { m_saveAnswered = 1; }
  bool IsSaveAnswered() const { return m_saveAnswered != 0; }
  // Copies the hardware layer's revert copy back into the image; the System reloads afterwards.
  void Revert();

  uint32_t GetUsedMemory() const;
  uint32_t GetFreeMemory() const;
  bool IsLowOnMemory() const;
  bool StartsInHome() const { return (m_systemFlags & 4) != 0; }
  bool IsModified() const { return (m_systemFlags & 0x80000000u) != 0; }
  bool HasAliases() const { return m_hasAliases != 0; }
  bool CanRevert() const { return m_canRevert != 0; }
  bool IsEditOpen() const { return m_editOpen != 0; }
  // The device object of the record in the three lists, or null.
  CRtDevice* FindDevice(uint32_t recordOffset) const;

  int GetErrorCode() const { return m_error; }
  // Sets the error code unless one is set already.
  void SetError(int code);

  // --- Positioned access ---

  // False, position unchanged, when offset >= memory size.
  bool Seek(uint32_t offset);
  // False, nothing copied, when position + n >= memory size.
  bool Read(void* destination, uint32_t n);
  bool Write(const void* source, uint32_t n);
  uint32_t GetPosition() const { return m_position; }
  void SetPositionUnchecked(uint32_t offset) { m_position = offset; }
  uint8_t* GetDataAtPosition() const { return m_image + m_position; }

  // --- Records (the caller owns what it gets) ---

  CTextString* ReadText(uint32_t reference, bool lastWord);
  CBitmap* ReadImage(uint32_t reference);
  CIRCodeAction* ReadIRCode(uint32_t reference);
  // Reads one 9-byte entry at `position` (0: the current position) and appends what it makes to
  // the list; the position ends behind the entry.
  CAction* ReadAction(CActionList* list, uint32_t position);
  // Never null: an empty list when nothing can be read.
  CActionList* ReadActionList(uint32_t reference);
  CTimerAction* ReadTimer(uint32_t reference);
  bool ReadButton(uint32_t reference, CWidget* parent, int16_t x, int16_t y, bool skipInactive);
  bool ReadFrame(uint32_t reference, CWidget* parent, int16_t x, int16_t y, bool skipInactive);
  CPlainPanel* ReadPanel(uint32_t device, uint32_t reference, bool skipInactive, bool* anyActive);
  bool ReadPanelInfo(uint32_t reference, bool* hasContent, bool* hidden);
  uint32_t ReadNextPanel(uint32_t reference);
  uint32_t GetNextPanelRecord(uint32_t reference) { return ReadNextPanel(reference); }
  // Builds the device at *reference and moves *reference to the next device (0 on failure).
  CRtDevice* ReadDevice(uint32_t* reference, uint32_t section);

  int CountActions(uint32_t listReference);
  bool HasOnlyEmptyCodes(uint32_t listReference);
  bool IsButtonActive(uint32_t buttonReference);
  bool IsFrameActive(uint32_t frameReference);
  bool DeviceHasActions(const CRtDevice* device);
  CTextString* ReadKeyLabel(uint32_t device, int key);
  CBitmap* ReadHomeIcon();
  // The system record's RF channel and, with a device, its RF extender id (0 when not read).
  bool ReadChannelSettings(uint32_t device, uint8_t* channel, uint8_t* extender);

  CTextString* ReadDeviceName(uint32_t device);
  uint32_t ReadNameOffset(uint32_t device);
  CTextString* ReadPanelName(uint32_t panel);
  CTextString* ReadButtonLabel(uint32_t button);
  uint32_t ReadLabelOffset(uint32_t button);
  uint32_t ReadButtonListOffset(uint32_t button);
  CActionList* ReadButtonActions(uint32_t button);
  // With a zero reference a list is made only when forced; keys outside the build give null.
  CActionList* ReadKeyActions(uint32_t device, int key, bool force);
  CActionList* ReadDeviceActions(uint32_t device);

  // Whether the home panels follow the device groups: the configuration starts in the home
  // section and the first panel of the first home group is named "home".
  bool ComputeHasAliases();
  // Binds the buttons of the automatic home page to the device groups; true without error.
  bool UpdateAliases();

  // --- Edits ---
  //
  // Edits change the image in place inside a transaction: BeginEdit takes the stored pair (S, sum)
  // as the running pair and leaves the invalid pair in the hardware layer, so that an edit that
  // never ends fails the next validation; EndEdit stores the running pair again. Every write of a
  // range [a, b) takes Checksum(a, b) off the running sum before and adds it after; records are
  // appended at S and never grown in place (action lists have spare slots). Every writer below
  // does nothing and fails (false or 0) without an open edit. A writer that fails leaves the image,
  // S and the sum as they were. Writers position the store themselves and restore nothing.

  void BeginEdit(bool showBusy);
  void EndEdit(bool quiet, bool markModified);
  // The running S of the open edit.
  uint32_t GetEditSize() const { return m_editSize; }
  uint32_t GetEditSum() const { return m_editSum; }

  // A new text record at S; 0 for an empty text or a failed write.
  uint32_t WriteText(const CTextString* text);
  // The list reference of a button record (offset 4). With a widget: its id is the record and its
  // tag the list; when the old list differs and starts with a timer, that timer leaves the chain.
  bool SetButtonActions(CStateButton* button);
  bool SetButtonActions(uint32_t button, uint32_t list);
  bool SetDeviceActions(CRtDevice* device);
  bool SetKeyActions(CRtDevice* device, int key);
  bool SetDeviceHidden(CRtDevice* device, bool hide);
  // The label reference of a button record (offset 8). With a widget its label text is written
  // first; an empty text gives 0.
  bool SetButtonLabel(CStateButton* button);
  bool SetButtonLabel(uint32_t button, uint32_t text);
  bool SetFrameText(CFrameWidget* frame);
  bool SetDeviceName(CRtDevice* device);
  // Keys with a label field only (0, 1, 7, 8 in the colour build).
  bool SetKeyLabel(CRtDevice* device, int key);
  // With a device its RF extender byte, else the system record's RF channel; a failed write sets
  // error 6.
  bool WriteChannelSettings(uint32_t device, uint8_t systemByte, uint8_t deviceByte);
  // One 9-byte entry at the position (null: an empty entry, unless writeEmpty is false).
  bool WriteAction(const CAction* action, bool writeEmpty = true);
  // Code words held in host order, written big-endian at the position (byteCount bytes).
  bool WriteCodeWords(const uint16_t* words, uint32_t byteCount);
  // Writes the list back: new IR codes, timers, then the list record (in place while it fits its
  // capacity, else a new one of count + 8 slots, at most 255). The list's record offset may change.
  bool WriteActionList(CActionList* list);
  bool IsActionListUnchanged(CActionList* list);
  bool IsTimerUnchanged(CTimerAction* timer);
  // The timer's record offset (a new record at the chain's head when it had none); 0 on failure.
  uint32_t WriteTimer(CTimerAction* timer);
  // Links a timer record into the chain (at the head) or takes it out. Link: true when it is in
  // the chain afterwards; unlink: true when it was found. A damaged or cyclic chain gives false.
  bool LinkTimer(uint32_t record, bool unlink);
  bool ChainTimer(uint32_t record, bool release) { return LinkTimer(record, release); }
  // LinkTimer for every timer entry below the record; true when any call gave true.
  bool LinkListTimers(uint32_t list, bool unlink);
  bool LinkButtonTimers(uint32_t button, bool unlink);
  bool LinkFrameTimers(uint32_t frame, bool unlink);
  bool LinkPanelTimers(uint32_t panel, bool unlink);
  bool LinkDeviceTimers(uint32_t device, bool unlink);
  // The timer records of the chain that fire next from (weekday 0 Monday, minute of the day): all
  // those sharing the smallest time; empty when none fires.
  std::vector<uint32_t> ScheduleTimers(int weekday, int minute);

  // --- Device and group operations (inside an open edit) ---

  // A new text, equal to no visible, non-template device name of the section: the base, or the
  // base (shortened to fit 78 pixels in font 3) with "2".."9", or with "+".
  CTextString* MakeUniqueName(const CTextString* base, uint32_t section);
  // A copy of the device (sharing texts, images and IR codes) appended to its section; null, with
  // the image as before, on failure. `timerCopied`: a timer record was copied.
  CRtDevice* CopyDevice(CRtDevice* source, bool copyCodes, bool* timerCopied);
  // A new macro (or timer) group with five copies of the first template panel; null on failure.
  CRtDevice* CreateGroup(bool timer);
  bool HasTemplatePanels() const { return m_templateChain != 0; }
  bool CanCreateGroup() const { return HasTemplatePanels(); }
  uint32_t CopyActionList(uint32_t list, bool copyCodes, bool* timerCopied);
  uint32_t CopyButton(uint32_t button, bool copyCodes, bool* timerCopied);
  uint32_t CopyFrame(uint32_t frame, bool copyCodes, bool* timerCopied);
  uint32_t CopyPanel(uint32_t panel, bool copyCodes, bool* timerCopied);
  // Old and new panel records of one device copy.
  using PanelMap = std::vector<std::pair<uint32_t, uint32_t>>;
  // Jump entries to a panel of the map get the new device and the new panel.
  bool FixListJumps(uint32_t list, uint32_t device, const PanelMap& map);
  bool FixButtonJumps(uint32_t button, uint32_t device, const PanelMap& map);
  bool FixFrameJumps(uint32_t frame, uint32_t device, const PanelMap& map);
  bool FixPanelJumps(uint32_t panel, uint32_t device, const PanelMap& map);
  bool RemapListJumps(uint32_t list, uint32_t device, const PanelMap& map) { return FixListJumps(list, device, map); }
  bool RemapButtonJumps(uint32_t button, uint32_t device, const PanelMap& map) { return FixButtonJumps(button, device, map); }
  bool RemapFrameJumps(uint32_t frame, uint32_t device, const PanelMap& map) { return FixFrameJumps(frame, device, map); }
  bool RemapPanelJumps(uint32_t panel, uint32_t device, const PanelMap& map) { return FixPanelJumps(panel, device, map); }
  // Whether the devices (of one section) do not appear in this order in the store's list.
  bool ListsDiffer(const std::vector<CRtDevice*>& devices) const;
  bool DeviceOrderDiffers(const std::vector<CRtDevice*>& devices) const { return ListsDiffer(devices); }
  // Rewrites the section's chain in the given order (devices left out keep their place behind
  // the device they followed); the store's list follows.
  bool ReorderDevices(const std::vector<CRtDevice*>& devices);
  bool ReorderDevices(uint32_t section, const std::vector<CRtDevice*>& devices);
  // Clears the device's needs-programming mark, in the object and in its record's flags; true when
  // the record had the mark and lost it.
  bool ClearNeedsProgramming(CRtDevice* device);
  // Rebuilds the device's code-database IR codes for the database's current code set, in one edit.
  void ApplyCodeSet(CRtDevice* device);
  void RestoreDevice(CRtDevice* device) { ApplyCodeSet(device); }
  // The distinct non-zero database device types of the device's IR codes; the caller owns the
  // buffer (delete[]).
  void GetDeviceIds(CRtDevice* device, uint8_t** ids, uint8_t* count);
  // Appends a type to the buffer (growing it by one byte when full); 0 and known types are ignored.
  void AddDeviceId(uint8_t type, uint8_t** ids);

  // --- Memory clean-up ---

  // Drops deleted devices, keeps what the configuration still reaches and moves it together,
  // correcting every reference; progress 0 to 100 on the bar, the marker blinks per device. Runs
  // its own edit; a record it cannot read leaves the stored pair invalid (the image is refused).
  void CleanUp(CSlider* progress, CWidget* marker);

  // --- State ---

  CItemList* GetDeviceList(int section) const;
  const CTextString& GetHeaderText() const { return m_headerText; }
  const CTextString* GetDefaultKeyName(int key) const;
  // The suffixes "2" to "9" and "+" that make names unique.
  const CTextString* GetSuffixText(int index) const;
  uint32_t GetMemorySize() const { return m_memorySize; }
  uint8_t* GetImage() const { return m_image; }
  uint32_t GetHomeDevice() const { return m_homeDevice; }
  uint32_t GetSystemFlags() const { return m_systemFlags; }
  uint32_t GetTemplateChain() const { return m_templateChain; }
  uint32_t GetSystemWord() const { return m_systemWord; }
  uint8_t GetSystemByte() const { return m_systemByte; }
  uint32_t GetSizeWordOffset() const { return m_sizeWordOffset; }
  // False while Validate or Revert runs: edits made then show no busy indicator.
  bool IsBusyIndicatorAllowed() const { return m_busyIndicator != 0; }
  uint32_t GetSystemRecordOffset() const { return m_systemRecord; }
  uint32_t GetNameRecordOffset() const { return m_nameRecord; }
  CEventHandler* GetListener() const { return m_listener; }
  bool WasLoadedFresh() const { return m_freshLoad != 0; }
  int16_t GetYear() const { return m_year; }
  int16_t GetMonth() const { return m_month; }
  int16_t GetDay() const { return m_day; }
  int16_t GetHour() const { return m_hour; }
  int16_t GetMinute() const { return m_minute; }
  int16_t GetSecond() const { return m_second; }

 private:
  class PositionGuard;
  class NestingGuard;
  class EditScope;
  class WorkScope;
  struct CleanUpState;

  // --- Edit primitives ---
  // Ends the open edit without storing its pair (interrupts and the busy box as before it).
  void CloseEdit();
  // Reads n bytes without touching the error code (edits treat a bad record as a failed step).
  bool Peek(uint32_t offset, void* destination, uint32_t n) const;
  bool PeekWord(uint32_t offset, uint32_t* value) const;
  // Writes with the running-sum rule; nothing written (false) beyond the memory.
  bool EditWrite(uint32_t offset, const void* source, uint32_t n);
  // The same; an append at S moves S behind the range.
  bool EditWriteRange(uint32_t offset, const void* source, uint32_t n, bool append);
  bool EditWrite32(uint32_t offset, uint32_t value);
  // Appends at S with the running-sum rule; the record's offset, 0 on failure.
  uint32_t EditAppend(const void* source, uint32_t n);
  // A new IR code record (with its name text) for a code that has none; 0 on failure.
  uint32_t AppendIRCode(CIRCodeAction* code);
  // Whether the action list record holds a timer entry of this timer record.
  bool ListHoldsTimer(uint32_t list, uint32_t timer) const;
  bool LinkChildrenTimers(uint32_t record, uint32_t countAt, uint32_t headBytes, bool unlink, int depth);
  bool LinkFrameTimersAt(uint32_t frame, bool unlink, int depth);
  // Counts one record visited by the outermost edit walk; false beyond kMaxReadWork.
  bool CountEditWork();
  // A list copy: true with *copy 0 when nothing of the list is worth copying.
  bool CopyList(uint32_t list, bool copyCodes, bool* timerCopied, uint32_t* copy);
  uint32_t CopyContainer(uint32_t record, uint32_t headBytes, uint32_t countAt, bool copyCodes,
                         bool* timerCopied, int depth);
  uint32_t CopyFrameAt(uint32_t frame, bool copyCodes, bool* timerCopied, int depth);
  bool FixChildrenJumps(uint32_t record, uint32_t countAt, uint32_t headBytes, uint32_t device,
                        const PanelMap& map, int depth);
  // Appends a new device record, links it at the end of the section and reads it into the list.
  CRtDevice* AppendDevice(const uint8_t* record, uint32_t section);
  void CollectDeviceIds(uint32_t list, uint8_t** ids);
  void CollectContainerIds(uint32_t record, uint32_t countAt, uint32_t headBytes, uint8_t** ids, int depth);
  bool ApplyCodeSetToList(uint32_t list, uint8_t dbType, uint32_t* newList);
  bool ApplyCodeSetToContainer(uint32_t record, uint32_t countAt, uint32_t headBytes, uint8_t dbType, int depth);

  // --- Clean-up (the state lives only during CleanUp) ---
  bool CleanRead(uint32_t offset, void* destination, uint32_t n);
  // Marks the bytes [start, end] that lie in the window (mark pass only).
  void MarkRange(uint32_t start, uint32_t end);
  // Queues the correction of the reference in the field's masked bits (relocate pass only, each
  // field once).
  void RelocateReference(uint32_t field, uint32_t mask);
  void FlushPendingWrites();
  void MoveWindowData();
  void KeepChainedTimers();
  void WalkAll();
  void WalkDevice(uint32_t device);
  void WalkPanel(uint32_t panel);
  void WalkFrame(uint32_t frame, int depth);
  void WalkChildren(uint32_t record, uint32_t headBytes, uint32_t count, int depth);
  void WalkButton(uint32_t button);
  void WalkActionList(uint32_t list, int depth);
  void WalkActionEntry(uint32_t entry, int depth);
  void WalkTimer(uint32_t timer, int depth);
  void WalkIRCode(uint32_t code);
  void WalkText(uint32_t text);
  void WalkImage(uint32_t image);

  // Reads n bytes at the offset (error 6 on failure).
  bool ReadRecord(uint32_t offset, void* destination, uint32_t n);
  bool ReadWord(uint32_t offset, uint32_t* value);
  // Counts one visited record of the current outermost read; false (error 6) beyond the limit.
  bool CountWork();
  CDeviceFont* FontFor(uint8_t number) const;
  bool IsIRCodeEmpty(uint32_t reference);
  bool ReadChildren(uint32_t reference, uint32_t countAt, uint32_t headBytes, CWidget* parent,
                    bool skipInactive);
  bool ChildrenActive(uint32_t reference, uint32_t countAt, uint32_t headBytes);
  bool ReadPanelContent(uint32_t reference);
  void DeleteDeviceLists();
  bool BuildDeviceLists();

  char m_headerBuffer[80] = {};
  CTextString m_headerText;
  int16_t m_year = 0, m_month = 0, m_day = 0, m_hour = 0, m_minute = 0, m_second = 0;
  CTextString* m_defaultKeyNames[kMaxKeyLists] = {};
  CDeviceFont** m_fonts = nullptr;
  int16_t m_lastFont = -1;
  int m_error = 0;
  CItemList* m_devices[kSections] = {nullptr, nullptr, nullptr};
  CEventHandler* m_listener = nullptr;
  uint32_t m_homeDevice = 0;
  uint32_t m_systemFlags = 0;
  uint32_t m_templateChain = 0;
  uint32_t m_systemWord = 0;
  uint8_t m_systemByte = 0;
  CTextString* m_suffixes[9] = {};
  uint32_t m_memorySize = 0;
  uint8_t* m_image = nullptr;
  uint32_t m_position = 0;
  uint32_t m_sizeWordOffset = 0;
  uint32_t m_systemRecord = 0;
  uint32_t m_nameRecord = 0;
  std::vector<uint8_t> m_workBuffer;
  uint8_t m_canRevert = 0;
  uint8_t m_saveAnswered = 0;
  uint8_t m_hasAliases = 0;
  uint8_t m_editOpen = 0;
  uint8_t m_busyIndicator = 1;
  uint8_t m_freshLoad = 0;

  // The open edit: running pair, the interrupt state before it, whether it shows the busy box.
  uint32_t m_editSize = 0;
  uint32_t m_editSum = 0;
  int m_editInterrupts = 0;
  uint8_t m_editBusy = 0;
  // Old bytes of every write made inside an EditScope, so that a failed step can be taken back.
  struct UndoRecord {
    uint32_t offset;
    std::vector<uint8_t> bytes;
  };
  std::vector<UndoRecord> m_journal;
  int m_journalDepth = 0;
  uint32_t m_editWork = 0;
  int m_editWorkDepth = 0;
  // The device-type list of GetDeviceIds.
  uint8_t m_deviceIdCount = 0;
  uint8_t m_deviceIdCapacity = 0;
  CleanUpState* m_cleanUp = nullptr;

  // Records being read by the outermost reader: list and panel references (a reference met again
  // is a loop), frames (a frame inside itself is corrupt), the nesting depth and the work done.
  std::vector<uint32_t> m_listStack;
  std::vector<uint32_t> m_panelStack;
  std::vector<uint32_t> m_frameStack;
  int m_nesting = 0;
  uint32_t m_work = 0;
  bool m_validating = false;
};

// Functions that free or copy what the readers hand out.
CTextString* CopyTextString(const CTextString* text);
// Frees a text made by the store (or CopyTextString) and its characters.
void DeleteTextString(CTextString* text);
// Frees a reader-built state button: its four images, its label, the button.
void DeleteButtonWidget(CStateButton* button);
// Frees the children of a reader-built frame or panel (recursively), then the frame's image and
// text, and the frame itself when asked.
void DeleteWidgetTree(CWidget* frame, bool deleteFrame);
// An IR code's size in bytes from its big-endian pair counts: (once + repeat) x 4 + 8.
uint32_t GetIRCodeSize(const uint8_t* code);
uint32_t GetIRCodeSizeHostOrder(const uint16_t* code);

}  // namespace kestro::firmware
