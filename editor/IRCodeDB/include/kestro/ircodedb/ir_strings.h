#pragma once
// The texts the IR code dialogs and databases show, by string id.

#include <string>

namespace kestro::ircodedb {

// The text of a string id; empty for an id the dialogs do not use.
const char* IRString(unsigned id);
inline std::string IRText(unsigned id) { return IRString(id); }

enum IRStringId : unsigned {
  kStrLearnDone = 103,
  kStrLearnTimeout = 105,
  kStrLearned = 113,
  kStrNonApplicable = 114,
  kStrViewIR = 115,
  kStrHideIR = 116,
  kStrRcPage = 118,
  kStrRcmmPage = 119,
  kStrUdb = 120,
  kStrQxb = 121,
  kStrInvalidCode = 32781,
  kStrRc5System = 32846,
  kStrRc5Command = 32847,
  kStrRc6System = 32848,
  kStrRc6Command = 32849,
  kStrRc5xData = 32851,
  kStrNoMemory = 32855,
  kStrLabelCaption = 32871,
  kStrBadCodeText = 32872,
  kStrRc6Customer = 32876,
};

}  // namespace kestro::ircodedb
