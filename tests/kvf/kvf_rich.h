#pragma once
// The "rich" configuration of the golden files (tests/fixtures/kvf/README.md), built in memory for
// the model row of a format, with what that format can carry.

#include <cstdint>

#include "kvf/kvf_test_util.h"

namespace kestro::test {

struct RichConfig {
  RichConfig() = default;
  RichConfig(const RichConfig&) = delete;
  RichConfig& operator=(const RichConfig&) = delete;
  ~RichConfig();

  Groups groups;
  CDovPanel* macroTemplate = nullptr;  // one reference held here
  // Named pieces for tests that look inside.
  CDovDevice *home = nullptr, *tv = nullptr, *macros = nullptr;
  CDovPanel *homePanel = nullptr, *morePanel = nullptr, *tvPanel = nullptr;
  CDovButton *power = nullptr, *volume = nullptr, *more = nullptr, *timerButton = nullptr;
  CDovIRCode *tvOn = nullptr, *database = nullptr;
};

// Builds the configuration for writing in `formatId` with the host's current model, opens it in
// the host's scope and installs the macro template panel.
void BuildRich(KvfHost& host, uint32_t formatId, RichConfig* config);

// The options the golden files were written with: the model's capability word, version "v1.0",
// write-protected and home panels write-protected, extra system byte 9 where the format keeps it.
WriteOptions RichWriteOptions(const KvfHost& host, uint32_t formatId);

}  // namespace kestro::test
