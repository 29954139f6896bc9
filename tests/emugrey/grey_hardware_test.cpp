// The grey build's hardware layer: the LCD backlight, the fixed build date, the send without
// prefix bytes, pen routing and the timers' deletion rules, on the test host.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "firmware/support/recording_handler.h"
#include "firmware/support/test_host.h"
#include "kestro/firmware/build_traits.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/timer.h"

namespace kestro::firmware {
namespace {

// Stops compilation under another build's traits, where the expectations below need not hold.
static_assert(BuildTraits::kGrey, "these tests run the grey build");

using test::RecordingHandler;
using test::TestHost;

TEST(GreyHardware, BackLightTracesAndHoldsOncePerChange) {
  TestHost host;
  test::TestSystem system;
  // Activity is compared with this starting count, so the test doesn't depend on what the system
  // already holds.
  const int base = GetActivityCount();
  EXPECT_FALSE(IsBackLightOn());
  host.ClearTraces();
  BackLight(true);
  // Repeating the same state must add neither a trace nor a second hold; otherwise the count would
  // be base + 2 and one switch-off would not bring it back.
  BackLight(true);
  EXPECT_TRUE(IsBackLightOn());
  EXPECT_EQ(host.Traces(), std::vector<std::string>{"BackLight(ON)\n"});
  EXPECT_EQ(GetActivityCount(), base + 1);
  BackLight(false);
  BackLight(false);
  EXPECT_EQ(host.Traces(), (std::vector<std::string>{"BackLight(ON)\n", "BackLight(OFF)\n"}));
  EXPECT_EQ(GetActivityCount(), base);
  EXPECT_EQ(GetLightSensorLevel(), 0);
}

TEST(GreyHardware, BuildDateIsTheFixedText) {
  // The expected values are constants, so a date taken from the compiler's clock would fail here.
  int year, month, day, hour, minute, second;
  GetBuildDate(&year, &month, &day, &hour, &minute, &second);
  EXPECT_EQ(year, 2000);
  EXPECT_EQ(month, 8);
  EXPECT_EQ(day, 21);
  EXPECT_EQ(hour, 14);
  EXPECT_EQ(minute, 29);
  EXPECT_EQ(second, 14);
}

TEST(GreyHardware, SendCarriesNoPrefixAndOneAtATime) {
  TestHost host;
  test::TestSystem system;
  // One burst pair, big-endian; and the same code in the PC's byte order.
  const uint8_t code[12] = {0, 0, 0, 0x6D, 0, 1, 0, 0, 0, 5, 0, 6};
  // The same six 16-bit words as above: on a little-endian PC 0x6D is stored as 6D 00 instead of
  // 00 6D, which is why this form is sent with true as the second argument.
  const uint16_t words[6] = {0, 0x6D, 1, 0, 5, 6};
  const auto* hostOrder = reinterpret_cast<const uint8_t*>(words);
  EXPECT_TRUE(SendIR(code, false));
  EXPECT_FALSE(SendIR(hostOrder, true));  // busy until StopIR
  StopIR();
  EXPECT_TRUE(SendIR(hostOrder, true));
  StopIR();
  // Three sends were tried but two are recorded: the one refused while busy never reached the
  // host.
  ASSERT_EQ(host.IrSends().size(), 2u);
  EXPECT_EQ(host.IrSends()[0].prefix1, 0);
  EXPECT_EQ(host.IrSends()[0].prefix2, 0);
  EXPECT_FALSE(host.IrSends()[0].swap);
  EXPECT_TRUE(host.IrSends()[1].swap);
  // Six words of two bytes each, so nothing was added to the code or cut from it.
  EXPECT_EQ(host.IrSends()[0].code.size(), 12u);
  EXPECT_EQ(host.IrSends()[1].code.size(), 12u);
  EXPECT_EQ(host.IrStops(), 2);
}

TEST(GreyHardware, FontsComeFromTheProfileFile) {
  TestHost host;
  test::TestSystem system;
  EXPECT_EQ(host.Services().CountFonts(), 6);
  EXPECT_EQ(host.Services().GetMemorySize(), 640u * 1024u);
  EXPECT_TRUE(host.Services().FontsAsked());
}

TEST(GreyHardware, AHandlerDeletingAStoppedTimerKeepsItsOwnTimerFiring) {
  TestHost host;
  test::TestSystem system;
  // Declared before both timers, so the handlers they point to are destroyed after them.
  RecordingHandler a, b;
  auto stopped = std::make_unique<CTimer>(&b, 0, 2);
  std::vector<uint64_t> times;
  a.hook = [&](CFirmwareEvent*) {
    times.push_back(host.Now());
    // Deletes the other timer from inside a running callback; on the second and third firing the
    // pointer is already empty and this does nothing.
    stopped.reset();
  };
  CTimer mine(&a, 100, 1);
  const uint64_t start = host.Now();
  // With a period of 100, firings fall at 100, 200 and 300; the next is due at 400, past the end.
  // A timer lost through the deletion would leave just the first entry.
  host.Advance(350);
  EXPECT_EQ(times, (std::vector<uint64_t>{start + 100, start + 200, start + 300}));
  EXPECT_TRUE(b.events.empty());
}

}  // namespace
}  // namespace kestro::firmware
