/*
 * Builds the declared sample database that tests turn into file images, along with the inputs they
 * derive expected results from. SampleDatabase joins names, key lists and brand lists with encoded
 * records: preset sets go from SamplePresetGroups through Preset, timing sets from the key vectors
 * or SampleFlashSet through their encoders. Tests read the same groups and vectors, so an edit
 * there moves both record and expectation, but some tests also hold literal words and keys. The
 * database is returned by value, so a test can alter its own copy.
 */
#include "sample_db.h"

namespace kestro::codedb::gen {

namespace {

constexpr uint16_t kRc5 = 0x5000;
constexpr uint16_t kRc6 = 0x6000;
constexpr uint16_t kNecPreset = 0x9000;
constexpr uint16_t kNecShortPreset = 0x9001;
constexpr uint16_t kUnknownPreset = 0x7777;
constexpr uint16_t kFreq36k = 115;  // 27.74 us
constexpr uint16_t kFreq38k = 109;  // 26.30 us

// The second parameter is derived from the key, so key 5 carries 0x15 and a record shows which
// entry it came from.
PresetGroup Rc5(uint8_t system, std::vector<uint8_t> keys) {
  PresetGroup g{kRc5, kFreq36k, 1, 0, {}};
  for (uint8_t k : keys) g.entries.push_back({k, {system, static_cast<uint8_t>(0x10 + k)}});
  return g;
}

std::vector<uint8_t> Preset(uint16_t set) { return EncodePresetSet(SamplePresetGroups(set)); }

}  // namespace

const std::vector<NecKey> kVcrKeys2Byte = {{1, 0x10, 0x01}, {4, 0x10, 0x04}, {13, 0x10, 0x0D}, {14, 0x10, 0x0E}};
const std::vector<NecKey> kVcrKeys1Byte = {{1, 0x22, 0x41}, {4, 0x22, 0x44}, {13, 0x22, 0x4D}, {14, 0x22, 0x4E}};
// Without a key table the position is the key, so these must stay 1, 2, 3 in order.
const std::vector<PulseWidthKey> kSatCodes = {{1, 0x01, 0x15}, {2, 0x01, 0x14}, {3, 0x01, 0x12}};
// Commands stay below 0x40 because the toggle variant flips bit 6: 0x1A becomes 0x5A. Tests rely
// on keys 2 and 15 being absent here.
const std::vector<PulseWidthKey> kSatToggle1 = {{13, 0x03, 0x1A}, {1, 0x03, 0x15}};
const std::vector<PulseWidthKey> kSatToggle2 = {{13, 0x04, 0x1A}, {1, 0x04, 0x15}, {2, 0x04, 0x14}};

std::vector<PresetGroup> SamplePresetGroups(uint16_t set) {
  switch (set) {
    case 0x0101: return {Rc5(0x00, {1, 2, 3, 4, 5})};
    case 0x0102:
      return {PresetGroup{kRc6, kFreq36k, 1, 0, {{1, {0x00, 0x0C}}, {2, {0x00, 0x0D}}}},
              Rc5(0x01, {3, 4, 5})};
    case 0x0103: return {Rc5(0x02, {1, 2, 3})};
    case 0x0104:
      // Keys 1 to 5 lie behind a group of unknown format whose entries are bare key bytes.
      return {PresetGroup{kUnknownPreset, kFreq38k, 0, 0, {{9, {}}, {8, {}}}},
              PresetGroup{kNecPreset, kFreq38k, 2, 0,
                          {{1, {0x04, 0xFB, 0x08, 0xF7}}, {2, {0x04, 0xFB, 0x09, 0xF6}}}},
              PresetGroup{kNecShortPreset, kFreq38k, 1, 0, {{3, {0x04, 0x10}}, {4, {0x04, 0x11}}}},
              Rc5(0x03, {5})};
    case 0x0401: return {Rc5(0x07, {1})};
    case 0x0501: return {Rc5(0x05, {1, 2, 15})};
    default:
      // The system byte follows the set number, so 0x0115 gives 0x15 and the twelve sets differ in
      // content.
      if (set >= 0x0110 && set <= 0x011B) return {Rc5(static_cast<uint8_t>(set - 0x0100), {1, 2})};
      return {};
  }
}

TimingSetDecl SampleFlashSet() {
  TimingSetDecl set;
  set.flags = 0x80 | 0x20 | 0x10 | 0x04;  // class 0x80, time base word 13, scaled, lead-out is the gap
  set.carrier = 130;                      // pulse of 130 x 241.25 ns
  // The top bit selects 4 ms units, hence 5 x 4; with it clear the unit would be 500 us.
  set.leadOut = 0x80 | 5;                 // 20 ms
  set.table = {10, 20};
  set.keys = KeyTable::OneByte;
  // Table byte 20 scales to 20 x 30880 / 3136 = 196 periods and 10 to 98, so key 13 reads 196, 98,
  // 196, 98.
  set.codes = {{13, {Mark(1), Mark(0), Mark(1), Mark(0)}, {}},
               {1, {Mark(0), Mark(1), Mark(1), Mark(0)}, {}}};
  return set;
}

DatabaseDecl SampleDatabase() {
  DatabaseDecl d;
  d.brandNames = {{1, "Arvona"},  {2, "ARVONATEK"}, {3, "Belmaro"},  {4, "Corvex"},
                  {5, "Dunaline"}, {6, "Elsvik"},   {7, "Grisholm"}, {8, "Halvani"}};
  d.keyNames = {{0x10, "POWER"}, {0x11, "MUTE"}, {0x12, "VOL+"}, {0x13, "VOL-"}, {0x14, "CH+"},
                {0x15, "CH-"},   {0x16, "PLAY"}, {0x17, "STOP"}, {0x18, "EJECT"}};

  TypeDecl tv{1, "TV", {{1, 0x10}, {2, 0x11}, {3, 0x12}, {4, 0x14}, {5, 0x15}}, {}, {}};
  // 0x0115 comes first so that list order differs from numeric order.
  std::vector<uint16_t> twelve{0x0115, 0x0110, 0x0111, 0x0112, 0x0113, 0x0114,
                               0x0116, 0x0117, 0x0118, 0x0119, 0x011A, 0x011B};
  tv.brands = {{3, twelve}, {1, {0x0101}}, {2, {0x0103, 0x0102, 0x0104}},
               {4, {0x0104, 0x0101, 0x0102, 0x0103}}};
  for (uint16_t s : {0x0104, 0x0103, 0x0102, 0x0101}) tv.sets.push_back({s, Preset(s)});
  for (uint16_t s : twelve) tv.sets.push_back({s, Preset(s)});

  TypeDecl vcr{2, "VCR", {{1, 0x10}, {4, 0x14}, {13, 0x16}, {14, 0x17}}, {{5, {0x0201, 0x0202}}}, {}};
  vcr.sets = {{0x0201, NecStyleSet(kVcrKeys2Byte, KeyTable::TwoByte, true)},
              {0x0202, NecStyleSet(kVcrKeys1Byte, KeyTable::OneByte, false)}};

  TypeDecl sat{3, "SAT", {{13, 0x16}, {1, 0x10}, {2, 0x11}},
               {{6, {0x0301, 0x0302, 0x0303}}, {7, {0x0304}}}, {}};
  sat.sets = {{0x0301, PulseWidth12Set(kSatCodes, KeyTable::None, false)},
              {0x0302, PulseWidth12Set(kSatToggle1, KeyTable::OneByte, true)},
              {0x0303, PulseWidth12Set(kSatToggle2, KeyTable::TwoByte, true)},
              {0x0304, EncodeTimingSet(SampleFlashSet())}};

  TypeDecl aux{4, "AUX", {{1, 0x10}}, {}, {{0x0401, Preset(0x0401)}}};

  TypeDecl dvd{5, "DVD", {{4, 0x14}, {1, 0x10}, {2, 0x11}, {15, 0x18}}, {{1, {0x0501}}},
               {{0x0501, Preset(0x0501)}}};

  // A type's record is located by its number minus one, so this order must match the numbers.
  d.types = {tv, vcr, sat, aux, dvd};
  return d;
}

}  // namespace kestro::codedb::gen
