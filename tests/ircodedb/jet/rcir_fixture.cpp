#include "rcir_fixture.h"

#include "kestro/common/bytes.h"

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

// The fixture with its last memo (IR Codes row 3, device 12: "5 6 7") made a long value whose
// chain leads to itself, which keeps libmdb going round for good. The row starts at 0x0ACC of data
// page 11; after its column count and fixed columns (14 bytes) come Label "Play" (8 bytes),
// FullText (NULL) and Details "0x5000" (12 bytes), so the memo's 12-byte head lies at row byte 34,
// page byte 2,798: its length word 10 with the inline flag 0x80000000, then its long-value pointer.
// The change: the inline flag off, the pointer made page 11, row 5, and the offsets of rows 5 and
// 4 (page bytes 24 and 22) made 2,802 and 2,806: row 5 is the pointer's own four bytes.
std::vector<uint8_t> RcirMemoLoop() {
  auto bytes = WriteJet4(RcirFixture());
  constexpr size_t page = 11 * 4096, head = page + 2798;
  if (ReadLE32(&bytes[head]) != 0x8000000A || ReadLE32(&bytes[head + 4]) != 0 || ReadLE32(&bytes[page + 22]) != 0)
    return {};  // the fixture changed
  bytes[head + 3] = 0x00;
  bytes[head + 4] = 0x05;
  bytes[head + 5] = 0x0B;
  WriteLE16(&bytes[page + 24], 2802);
  WriteLE16(&bytes[page + 22], 2806);
  return bytes;
}

}  // namespace kestro::test::jet
