#pragma once
// The test IR-code database (rcir.mdb) as a description: the four tables with the column names and
// types the editor reads, a NULL cell, and one [IRCode] memo longer than 255 characters.

#include "jet_writer.h"

namespace kestro::test::jet {

std::vector<Table> RcirFixture();

}  // namespace kestro::test::jet
