#pragma once
// The IR code dialog without windows: the four database lists (device types, brands, code sets,
// functions) with their fills and selections, the selections kept between openings, the dialog's
// own copy of the code, its label, the code text and what learned and preset codes do to them.
// The wx dialog (CAddIRDlg) shows this state and forwards the user's actions.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kestro/ircodedb/ircode_database.h"
#include "kestro/model/dov_action.h"

namespace kestro::ircodedb {

// One of the dialog's lists as it is shown.
struct IRListState {
  CIRCodeList items;
  std::vector<int> icons;  // function list: 0 usable, 1 "Non applicable" or lacking
  int selected = -1;
  int fallback = -1;
  bool enabled = true;
};

class CAddIRModel {
 public:
  // The selections kept for the life of the program, whether a dialog ends with OK or Cancel.
  static CIRCodeItem s_DeviceType, s_Brand, s_CodeSet, s_Function;
  static bool s_bShowCode;
  // Back to no selection (ids 0, 0, 0xFFFF, 0, names "Non applicable").
  static void ResetKept();

  // A dialog for a new code. A raised `modelChanged` flag is cleared and resets the kept
  // selections first.
  explicit CAddIRModel(std::atomic<bool>* modelChanged = nullptr);
  // A dialog for an existing code: its own copy, its full name as label; the kept selections
  // become the code's ids.
  CAddIRModel(const CDovIRCode& code, std::atomic<bool>* modelChanged = nullptr);

  // Takes the database and fills the lists (or leaves them empty and disabled when it failed).
  void Open(std::unique_ptr<CIRCodeDatabase> database);
  CIRCodeDatabase* Database() const { return db_.get(); }
  bool DatabaseUsable() const { return db_ && db_->m_nLastError == 0; }
  bool PackedLoaded() const { return db_ && db_->m_nState == CIRCodeDatabase::kPackedLoaded; }

  IRListState deviceTypes, brands, codeSets, functions;

  void SelectDeviceType(int index);
  void SelectBrand(int index);
  void SelectCodeSet(int index);
  // Selection change or double click in the function list: fetches the function's code.
  void SelectFunction(int index);

  const CDovIRCode* Code() const { return code_.get(); }
  // A new copy the caller owns, or nullptr.
  std::unique_ptr<CDovIRCode> GetCode() const;
  const std::string& GetCodeName() const { return label_; }

  // The code view's text ("" without a code).
  std::string CodeText() const;
  // The edited code view: false (and nothing changes) when the text does not define a code.
  // `buttonText` names the code (the label button's text).
  bool ApplyCodeText(const std::string& text, const std::string& buttonText);
  // The label editor's result: the label and both names of the code. Nothing without a code.
  bool CanEditLabel() const { return code_ != nullptr; }
  void SetLabel(const std::string& label);

  // A learning that ended with its result; the buffer holds the record as the remote sent it.
  enum LearnOutcome { kLearnConnectError, kLearnTimeout, kLearnTaken, kLearnInvalid, kLearnIgnored };
  LearnOutcome TakeLearned(int result, const uint8_t* record);
  // A preset defined on the Advanced sheet: host-order words and the code's name ("" to name it
  // from its format word). False when the code is not valid (the current code stays).
  bool TakePreset(const uint16_t* words, size_t count, const std::string& name);

 private:
  void FillDeviceTypes();
  void FillBrands();
  void FillCodeSets();
  void FillFunctions();
  void AfterCodeSetChange();
  void FetchFunctionCode();
  void Reselect();
  bool Replace(const CDovIRCode& fresh, const std::string& label);

  std::unique_ptr<CIRCodeDatabase> db_;
  std::unique_ptr<CDovIRCode> code_;
  std::string label_;
};

}  // namespace kestro::ircodedb
