#pragma once
// The test IR-code database (rcir.mdb) as a description: the four tables with the column names and
// types the editor reads, a NULL cell, and one [IRCode] memo longer than 255 characters.

#include "jet_writer.h"

namespace kestro::test::jet {

std::vector<Table> RcirFixture();

// The fixture as written by WriteJet4 with its last memo made a long value whose chain leads to
// itself, which keeps a reader that follows it going round for good (rcir_fixture.cpp gives the
// bytes); empty when the written fixture is not laid out as expected.
std::vector<uint8_t> RcirMemoLoop();

}  // namespace kestro::test::jet
