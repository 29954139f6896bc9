// Loads a configuration file into the firmware's configuration store on the test host, as the
// remote loads a downloaded file, and prints what the store finds: the load's error code, then each
// timer of the timer chain that starts at the header (in chain order), one line each:
//   load 0
//   timer start <days, hex> <minute of the day> stop <days, hex> <minute of the day>
// For the editor's GUI tests, which check a configuration the editor saved.
//   kestro-store-timers FILE
// Exits 0 when the file loaded and every timer of the chain was read, else 1 (2: usage error).

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "kestro/common/bytes.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/store_layout.h"
#include "runtime/runtime_support.h"

int main(int argc, char** argv) {
  using namespace kestro;
  if (argc != 2) {
    std::fprintf(stderr, "usage: kestro-store-timers FILE\n");
    return 2;
  }
  const std::vector<uint8_t> bytes = test::ReadFileBytes(argv[1]);
  test::RuntimeFixture runtime;
  runtime.WriteConfig(bytes);
  const int error = runtime.Load();
  std::printf("load %d\n", error);
  if (error != 0) return 1;

  firmware::CKVFStore& store = runtime.Store();
  uint32_t record = ReadBE32(store.GetImage() + firmware::kStoreLayout.timerChainAt);
  std::set<uint32_t> seen;
  while (record != 0) {
    if (!seen.insert(record).second) {
      std::printf("timer chain loops at %u\n", record);
      return 1;
    }
    firmware::CTimerAction* timer = store.ReadTimer(record);
    if (!timer) {
      std::printf("timer %u unreadable\n", record);
      return 1;
    }
    timer->SelectEntry(true);
    const unsigned startDays = timer->GetSelectedDays();
    const int startMinute = timer->GetSelectedMinutes();
    timer->SelectEntry(false);
    std::printf("timer start %02x %d stop %02x %d\n", startDays, startMinute, timer->GetSelectedDays(),
                static_cast<int>(timer->GetSelectedMinutes()));
    record = timer->GetLink();
    delete timer;
  }
  return 0;
}
