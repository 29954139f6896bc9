/*
 * Maps a message id to its fixed English text through one switch, returning a pointer to a string
 * literal that lives as long as the program and must not be freed.
 */
#include "kestro/ircodedb/ir_strings.h"

namespace kestro::ircodedb {

const char* IRString(unsigned id) {
  switch (id) {
    case kStrLearnDone: return "Learning completed successfully";
    case kStrLearnTimeout: return "Learning failed (timeout)";
    case kStrLearned: return "LEARNED";
    case kStrNonApplicable: return "Non applicable";
    case kStrViewIR: return "View IR >>";
    case kStrHideIR: return "Hide IR <<";
    case kStrRcPage: return "RC5/6 Mode";
    case kStrRcmmPage: return "RC-MM Code";
    case kStrUdb: return "UDB";
    case kStrQxb: return "QXB";
    case kStrInvalidCode: return "Invalid IR code data";
    // The limits quoted in this and the following texts are wording only; nothing here checks a
    // value against them.
    case kStrRc5System: return "System value of RC5 code must be from [0, 31]";
    case kStrRc5Command: return "Command value of RC5 code must be from [0, 127]";
    case kStrRc6System: return "System value of RC6 code must be from [0, 255]";
    case kStrRc6Command: return "Command value of RC6 code must be from [0, 255]";
    case kStrRc5xData: return "Data value of RC5x code must be from [0, 63]";
    case kStrNoMemory: return "Unable to open database (memory exception thrown)";
    case kStrLabelCaption: return "IR Code Label";
    case kStrBadCodeText: return "Data does not define a valid IR code";
    case kStrRc6Customer:
      return "Customer Code value of RC6 code must be from [0-127] or from [32768-65535]";
    // An id without a case gives an empty string, not null, so the result can be printed or copied
    // directly.
    default: return "";
  }
}

}  // namespace kestro::ircodedb
