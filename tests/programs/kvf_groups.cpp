// kvf_groups MODEL_ROW FILE: reads a configuration file with the editor's record reader (for the model
// of that row of the model table) and prints each group, one a line: its section (home, device, macro),
// its name and its number of panels. Exit status 0 when the file was read whole, 1 otherwise (the
// reader's result on standard error).
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "fakes/fake_model_context.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/kvf_data.h"

int main(int argc, char** argv) {
  using namespace kestro;
  if (argc != 3) {
    std::cerr << "usage: kvf_groups MODEL_ROW FILE\n";
    return 2;
  }
  test::FakeModelHost host(std::atoi(argv[1]));
  CKVFData data;
  const int result = data.ReadFile(argv[2]);
  if (result != kKVFOk) {
    std::cerr << "kvf_groups: " << argv[2] << ": reader result " << result << "\n";
    return 1;
  }
  static const char* const kSections[3] = {"home", "device", "macro"};
  for (int section = 0; section < 3; ++section) {
    data.ResetSection(section);
    // Each group belongs to the caller once read.
    while (CDovDevice* g = data.GetNextGroup(section)) {
      const std::unique_ptr<CDovDevice> owned(g);
      std::cout << kSections[section] << " " << g->GetName() << "/" << g->Panels().size() << "\n";
    }
  }
  return 0;
}
