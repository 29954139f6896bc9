#pragma once
// The template classes of the generator (generator.h): a section of the device list
// (CKVFDevice, with the five static maps that join names across sections and templates) and the
// elements of a template file ([Button] CKVFButton, [Panel] CKVFPanel, [Page] CKVFPage). The 44-
// export library exports these classes' members and the maps, and the members of the model classes
// declared by the headers below (KestroUtil44.h).
//
// Library-wide state: the token array, the current device, the maps and the references the
// generator holds on what it made. One caller at a time; a caller that uses the classes itself
// shares this state with GenerateKVF and must not run both at once.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kestro/model/dov_action.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_bitmap.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"

namespace kestro {

class CKVFButton;
class CKVFPage;
class CKVFPanel;
class CKVFLibraryDoc;

// ---- Template elements ----

// A button of a template ([Button]).
class CKVFButton : public CDovButton {
 public:
  // A 1 x 1 button with the default colours; `device` becomes the current device.
  explicit CKVFButton(class CKVFDevice* device);
  ~CKVFButton() override;
  // Keys: name, label, font, dimension, inactiveUnselected, inactiveSelected, activeUnselected,
  // activeSelected. Always 0.
  virtual int Parse(std::string& line);
  // Fill and both edges of the state become c1, the text c2 (each reduced into 0..3); `bitmap`,
  // when given, is the state's bitmap: the one already loaded under that name, else loaded from
  // the current device's template prefix followed by the name (a file that does not load changes
  // nothing).
  void SetColorAndBitmap(bool active, bool selected, int c1, int c2, const char* bitmap);
};

// A frame of a template ([Panel]), placed on pages and other frames.
class CKVFPanel : public CDovFrame {
 public:
  explicit CKVFPanel(class CKVFDevice* device);
  ~CKVFPanel() override;
  // Keys: name, label, font, bitmap, dimension, button, panel. Always 0.
  virtual int Parse(std::string& line);
};

// A page of a template ([Page]): one panel of the group.
class CKVFPage : public CDovPanel {
 public:
  explicit CKVFPage(class CKVFDevice* device);
  ~CKVFPage() override;
  // Keys: name, button, panel. Always 0.
  virtual int Parse(std::string& line);
};

// ---- Sections of the device list ----

class CKVFDevice : public CDovDevice {
 public:
  // Keys are the group's plain name, "-" and the element's name; a later entry replaces an
  // earlier one. Filled during one GenerateKVF and emptied at its end (the objects are not deleted
  // by the maps).
  static std::map<std::string, CKVFButton*> buttonMap;
  static std::map<std::string, CKVFPage*> pageMap;
  static std::map<std::string, CDovBitmap*> bitmapMap;      // by file name as written
  static std::map<std::string, CDovAlias*> aliasMap;        // aliasOf targets to complete
  static std::map<std::string, CDovActionList*> pageJumpMap;  // jumpTo targets to complete

  explicit CKVFDevice(const char* templatePrefix);
  ~CKVFDevice() override;

  // One line of the device list: pass 1 (pass not 0) the keys type, group, name, bitmap and
  // separator; pass 0 the keys button and action. Always 0.
  int Parse(std::string& line, int pass);
  // Reads the template file: the template prefix, "_", the second token of the current "type"
  // line and ".xjq". 3 when it cannot be read, else 0.
  int ProcessTemplate();

  int GetList() const { return list_; }
  const std::string& GetTemplatePrefix() const { return prefix_; }
  CDovButton* GetCurrentButton() const { return currentButton_; }
  CDovActionList* GetCurrentList() const { return currentList_; }
  // The frames of this device's template by name.
  std::map<std::string, CKVFPanel*>& PanelMap() { return panelMap_; }
  // The key of an element of this device: its plain name, "-" and the element's name.
  std::string Key(const std::string& element) const { return GetName() + "-" + element; }

 private:
  void ProcessGroup();
  void ProcessName();
  void ProcessBitmap();
  void ProcessSeparator();
  void ProcessButton();
  void ProcessAction();

  int list_ = 1;
  std::string prefix_;
  CDovButton* currentButton_ = nullptr;
  CDovActionList* currentList_ = nullptr;
  std::map<std::string, CKVFPanel*> panelMap_;
};

}  // namespace kestro
