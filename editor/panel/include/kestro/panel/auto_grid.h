#pragma once
// The auto-grid dialog's rules without its window: the spacings offered in its two lists, the last
// accepted values it shows again, and the check of OK.

#include <optional>
#include <string>
#include <vector>

namespace kestro::panel {

struct AutoGridLimits {
  int min = 1;
  int max = 99;
  int listFirst = 1;
  int listEnd = 33;  // exclusive
  int listStep = 2;
};

// The limits the panel view opens the dialog with on a panel `screenHeight` pixels high: the smallest
// spacing at which 64 lines reach the bottom, up to 99; lists from that minimum below 33 in steps of 2.
AutoGridLimits AutoGridLimitsFor(int screenHeight);

class AutoGridChoice {
 public:
  static constexpr int kMaxTypedCharacters = 2;
  // "%d" texts of the list values.
  static std::vector<std::string> ListValues(const AutoGridLimits& limits);
  // The texts the two fields start with: the last accepted spacings (10 before any).
  static std::string LastHorizontalText();
  static std::string LastVerticalText();
  // OK: the decimal values of the texts (0 for text that is not a number). In range: both are kept
  // as the last accepted values and returned. Out of range: the message to show (32834 filled with
  // the limits), the last values unchanged.
  struct Result {
    bool accepted = false;
    int horizontal = 0, vertical = 0;
    std::string message;
  };
  static Result Accept(const std::string& horizontal, const std::string& vertical, const AutoGridLimits& limits);
  // Back to the values of a fresh start (tests).
  static void ResetLastValues();

 private:
  static int s_nLastHorizontal;
  static int s_nLastVertical;
};

}  // namespace kestro::panel
