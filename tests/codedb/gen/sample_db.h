#pragma once
// The declared sample code database of the tests: five device types, eight brands (one a
// case-insensitive prefix of another), brands with 1, 3, 4 and 12 code sets, a type without
// brands, preset sets of the formats 0x5000, 0x6000, 0x9000, 0x9001 and one unknown format, and
// timing sets of a NEC-style and a 12-bit pulse-width protocol with every key-table form, toggle
// variants and a common part, and one set of carrier class 0x80. All names are invented.
//
// Preset groups 0x9000 carry four bytes per key (address, inverted address, command, inverted
// command: a NEC-style code, once 2); 0x9001 carries two (address, command: the inverted halves
// implied, once 1).

#include <vector>

#include "codedb_gen.h"

namespace kestro::codedb::gen {

DatabaseDecl SampleDatabase();

// The preset groups of the TV (type 1) sets, by set number.
std::vector<PresetGroup> SamplePresetGroups(uint16_t set);

// Keys of the timing sets.
extern const std::vector<NecKey> kVcrKeys2Byte;      // type 2, set 0x0201: two-byte keys, common part
extern const std::vector<NecKey> kVcrKeys1Byte;      // type 2, set 0x0202: one-byte keys
extern const std::vector<PulseWidthKey> kSatCodes;   // type 3, set 0x0301: no key table
extern const std::vector<PulseWidthKey> kSatToggle1; // type 3, set 0x0302: one-byte keys, toggling
extern const std::vector<PulseWidthKey> kSatToggle2; // type 3, set 0x0303: two-byte keys, toggling
// Type 3, set 0x0304: carrier class 0x80.
TimingSetDecl SampleFlashSet();

}  // namespace kestro::codedb::gen
