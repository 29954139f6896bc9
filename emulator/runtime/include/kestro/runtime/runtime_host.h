#pragma once
// What the configuration store, the actions and the player ask of their neighbours: the System
// object (fonts, the busy indicator, the error beep, the store and the controller it owns), the
// user-interface controller and the setup wizard's code database. The System object derives from
// CSystemBase and from IRuntimeSystem; GetRuntimeSystem finds it through GetSystem.

#include <array>
#include <cstdint>

namespace kestro::firmware {

class CDeviceFont;
class CEventHandler;
class CKVFStore;
class CTextString;

// An IR code record that names a code of the code database (words in host order):
// 0x8000, 0, 2, 0, device type, code set, key, 0.
using CodeReference = std::array<uint16_t, 8>;

// The code database's query state as the player uses it in TRY mode.
class IRuntimeCodeDatabase {
 public:
  virtual ~IRuntimeCodeDatabase() = default;
  virtual uint8_t GetDeviceType() const = 0;
  // The brand and code set chosen in the wizard.
  virtual uint16_t GetBrand() const = 0;
  virtual uint16_t GetCodeSet() const = 0;
  // True with the full reference when the current code set holds the key.
  virtual bool MakeCodeReference(uint8_t key, CodeReference& reference) = 0;
};

// The user-interface controller as the runtime uses it.
class IRuntimeController {
 public:
  virtual ~IRuntimeController() = default;
  // Record offset of the current device of the current section; 0 none.
  virtual uint32_t GetCurrentDeviceRecord() = 0;
  // 1 starts the transmit-icon animation, 0 stops it.
  virtual void AnimateIRIcon(int start) = 0;
  // Whether the wizard's current code set can send the key for that device type.
  virtual bool CanSendDatabaseCode(uint8_t key, uint8_t deviceType) = 0;
  // The controller's mode (BuildTraits::kModeTry while code sets are tried).
  virtual int GetMode() = 0;
  // The wizard's code database; null outside its modes.
  virtual IRuntimeCodeDatabase* GetCodeDatabase() = 0;
  // The code database's reference of the key in the current code set; false without a database
  // or when the code set lacks the key.
  virtual bool MakeDatabaseCode(uint8_t key, CodeReference& reference) {
    IRuntimeCodeDatabase* database = GetCodeDatabase();
    return database && database->MakeCodeReference(key, reference);
  }
  // The soft keys (0, 1, 7, 8) as the action editor uses them: a label (null: none) with a font
  // (null: the key's own) whose presses go to the handler with the value (null handler: the
  // navigation screen); parking and restoring all labels, or those of keys 0 and 1. The
  // controller's own; a controller without soft keys ignores them.
  virtual void SetKeyLabel(int key, const CTextString* text, CDeviceFont* font, CEventHandler* handler, uint32_t value) {
    (void)key, (void)text, (void)font, (void)handler, (void)value;
  }
  virtual void SaveAllKeyLabels(bool save) { (void)save; }
  virtual void SaveKeyLabels(bool save, bool key0, bool key1) { (void)save, (void)key0, (void)key1; }
};

class IRuntimeSystem {
 public:
  virtual ~IRuntimeSystem() = default;
  virtual CKVFStore* GetStore() = 0;
  virtual IRuntimeController* GetUserInterface() = 0;
  // The fonts made at start: GetFontCount() entries.
  virtual CDeviceFont** GetFonts() = 0;
  virtual int GetFontCount() = 0;
  // The busy box ("Please wait..."), placed low or in the middle.
  virtual void ShowPleaseWait(bool show, bool low) = 0;
  virtual void PlayErrorBeep() = 0;
  // The click of on-screen buttons.
  virtual void PlayTouchSound() = 0;
};

// The System object when it offers these services; null otherwise.
IRuntimeSystem* GetRuntimeSystem();
IRuntimeController* GetRuntimeController();

}  // namespace kestro::firmware
