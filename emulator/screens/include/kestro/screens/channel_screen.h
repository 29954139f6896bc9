#pragma once
// CChannelUserInterface: the RF/IR settings screen of the device section's "RF IR" mode. For each
// device of the device section the user chooses infrared or an RF extender id (1 to 16), and sets
// the remote's RF channel (1 to 4), one setting of the whole configuration. The screen edits working
// copies and writes them into the image in one edit only when it is left with changes.
//
// The screen ends itself: its Close button and the navigation screen's centre piece send a
// CChannelEvent to the controller, which deletes the screen inside that call. Nothing of the screen
// is touched after the event is sent.

#include <cstdint>
#include <vector>

#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widgets/frame_widget.h"

namespace kestro::firmware {

class CFramedButton;
class CMenuScreen;
class CRtDevice;
class CSpinner;
class CUserInterface;

class CChannelUserInterface : public CFrameWidget {
 public:
  enum : uint32_t { kCancelId = 421, kAcceptId = 422, kIrId = 423, kRfId = 424 };
  enum State : int32_t { kList = 0, kIr = 1, kRfExtender = 2, kRfChannel = 3, kRf = 4 };
  static constexpr int kPrompts = 3;

  // The panel (240 x 219 at 0, 77 of the parent) with its buttons, spinners and the device menu.
  CChannelUserInterface(CUserInterface& ui, CWidget* parent);
  ~CChannelUserInterface() override;

  bool HandleEvent(CFirmwareEvent* event) override;
  // The result to the controller: 1 the Close button, 0 the centre piece.
  void SendChoice(uint8_t value);

  int32_t GetState() const { return m_state; }
  uint8_t GetChannel() const { return m_channel; }
  uint8_t GetLastExtender() const { return m_lastExtender; }
  CRtDevice* GetDevice() const { return m_device; }
  // The working copy of a device's extender byte (-1: no entry).
  int GetWorkingExtender(const CRtDevice* device) const;
  CMenuScreen* GetMenu() const { return m_deviceMenu; }
  CFramedButton* GetButton(uint32_t id) const;
  CSpinner* GetChannelSpinner() const { return m_channelSpinner; }
  CSpinner* GetExtenderSpinner() const { return m_extenderSpinner; }
  const CTextString& GetPrompt(int line) const { return m_promptTexts[line]; }
  bool IsPromptShown(int line) const;
  // Whether a working copy differs from the image.
  bool Changed();

 private:
  struct Entry {
    uint32_t device = 0;  // record offset; 0 a free entry
    uint8_t extender = 0;
  };

  void EnterListState();
  void ShowSettings();
  void ChooseDevice(uint32_t record);
  Entry* EntryOf(uint32_t record, bool take);
  void Prompt(int line, const CTextString& text, int16_t y, bool centred);
  void HidePrompt(int line);
  void SelectSpinner(CSpinner* spinner, bool select);
  void DeselectSpinners();
  void CloseDevice();
  void Save();
  uint8_t StoredExtender(uint32_t record);
  bool OnButton(uint32_t id, bool pressed);
  bool OnSelect(CFirmwareEvent* event);
  bool OnNavigation(CFirmwareEvent* event);

  CUserInterface& m_ui;
  CFrameWidget* m_promptFrames[kPrompts] = {};
  CTextString m_promptTexts[kPrompts];
  int32_t m_state = kList;
  std::vector<Entry> m_devices;
  uint8_t m_channel = 0;
  uint8_t m_lastExtender = 1;
  CRtDevice* m_device = nullptr;
  CFramedButton* m_rfButton = nullptr;
  CFramedButton* m_irButton = nullptr;
  CTextString m_rfText{"RF"};
  CTextString m_irText{"IR"};
  CFramedButton* m_acceptButton = nullptr;
  CFramedButton* m_cancelButton = nullptr;
  CTextString m_acceptText{"Accept"};
  CTextString m_cancelText{"Cancel"};
  CTextString m_closeText{"Close"};
  CMenuScreen* m_deviceMenu = nullptr;
  CSpinner* m_channelSpinner = nullptr;
  CSpinner* m_extenderSpinner = nullptr;
  CTextString m_channelCaption{"Channel"};
  CTextString m_extenderCaption{"Extender ID"};
};

}  // namespace kestro::firmware
