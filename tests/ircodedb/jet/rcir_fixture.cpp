#include "rcir_fixture.h"

namespace kestro::test::jet {

std::vector<Table> RcirFixture() {
  using T = ColumnType;
  auto n = [](int v) -> Cell { return std::to_string(v); };
  auto s = [](const char* v) -> Cell { return std::string(v); };
  // 128 numbers (64 once pairs, repeat 0): a memo of 383 characters.
  std::string longCode;
  for (int i = 0; i < 128; ++i) longCode += (i ? " " : "") + std::to_string(100 + i);
  return {
      {"Device Types", {{"DeviceTypeID", T::Long}, {"Name", T::Text}},
       {{n(2), s("VCR")}, {n(1), s("TV")}, {n(3), s("Amplifier")}}},
      {"Manufacturers", {{"ID", T::Long}, {"Name", T::Text}}, {{n(5), s("Acme")}, {n(7), s("Z\xE9ta")}}},
      {"Devices",
       {{"DeviceID", T::Long}, {"DeviceTypeID", T::Long}, {"ManufacturerID", T::Long}, {"Model", T::Text}},
       {{n(10), n(1), n(5), s("A-100")},
        {n(11), n(1), n(5), s("A-200")},
        {n(12), n(2), n(7), std::nullopt}}},
      {"IR Codes",
       {{"DeviceID", T::Long}, {"FunctionID", T::Integer}, {"Label", T::Text}, {"FullText", T::Text},
        {"Details", T::Text}, {"Carrier", T::Integer}, {"OnceCounter", T::Integer},
        {"RepeatCounter", T::Integer}, {"IRCode", T::Memo}},
       {{n(10), n(1), s("Power"), s("Power on/off"), s("0x5000"), n(0), n(0), n(1), s("12 34")},
        {n(10), n(2), s("Mute"), s("Mute"), s("0x0000"), n(115), n(0), n(1), s("12")},
        {n(11), n(1), s("Power"), s("Power"), s("0x0000"), n(115), n(64), n(0), s(longCode.c_str())},
        {n(12), n(1), s("Play"), std::nullopt, s("0x5000"), n(0), n(0), n(1), s("5 6 7")}}},
  };
}

}  // namespace kestro::test::jet
