// Support for the grey screens' tests (see grey_screens_support.h).

#include "emugrey/grey_screens_support.h"

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/emu_bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/system.h"

namespace kestro::test {

using namespace kestro::firmware;

// Shows nothing; it writes the request down as one string and keeps the handler that is to get the
// answer. Lines "A" and "B" at 10 and 30 with the button "OK" give "A|B @ 10 30 [OK]"; a null
// button text gives "[]".
void RecordingScreenHost::ShowMessageBox(CDeviceFont*, int lineCount, int16_t, CTextString** lines,
                                         const int16_t* positions, CTextString* buttonText, CEventHandler* answerTo,
                                         int16_t, int16_t, int16_t, int16_t) {
  std::string box;
  for (int i = 0; i < lineCount; ++i) box += (i ? "|" : "") + std::string(lines[i]->GetNarrowText());
  box += " @";
  for (int i = 0; i < lineCount; ++i) box += " " + std::to_string(positions[i]);
  box += " [" + (buttonText ? std::string(buttonText->GetNarrowText()) : std::string()) + "]";
  boxes.push_back(box);
  answerHandler = answerTo;
}

GreyScreensRun::GreyScreensRun() {
  // The configuration and the settings are put in place before Start, so that the system comes up
  // with them.
  run.UseFixture("rich_60001.kvf");
  run.StoreSettings(SettingsBlock(10, 4));
  run.Start();
}

CWidget* GreyScreensRun::Root() { return run.System().GetRoot(); }

CRtDevice* GreyScreensRun::MakeDevice(const std::string& name, uint8_t flags) {
  // The offset comes from the count before the device is added: 0x1000, 0x1040, 0x1080 and so on.
  // Each is unique and far above the small values 0 to 2 that the menu sends as its own events.
  auto device = std::make_unique<CRtDevice>(static_cast<uint32_t>(0x1000 + 0x40 * devices.size()), 1);
  // The device owns its name as the store makes names: a copy with its own characters.
  const CTextString view(name.c_str());
  device->SetName(CopyTextString(&view));
  device->SetFlags(flags);
  devices.push_back(std::move(device));
  // The vector owns the device. The returned pointer stays good when the vector grows, as only the
  // unique_ptr moves.
  return devices.back().get();
}

bool SendButton(CEventHandler* handler, CWidget* sender, bool pressed) {
  return CFirmwareEvent::Send(new CButtonEvent(pressed ? 1 : 0, sender), handler);
}

// The top byte of the pixel is masked off before the match. Without a screen bitmap the result is
// also -1, so a test expecting a grey value fails instead of crashing.
int GreyAt(int x, int y) {
  const EmuBitmap* lcd = GetScreenBitmap() ? GetScreenBitmap()->GetHandle() : nullptr;
  if (!lcd) return -1;
  switch (lcd->Pixel(x, y) & 0xFFFFFF) {
    case 0x000000: return 0;
    case 0x555555: return 1;
    case 0xAAAAAA: return 2;
    case 0xFFFFFF: return 3;
    default: return -1;
  }
}

std::vector<int> CopiesTo(const TestHost& host, int x, int y) {
  std::vector<int> tops;
  for (const DrawRecord& record : host.DrawLog()) {
    // Fills and draws of named images are left out, and the position must match exactly. The tops
    // keep the order of drawing, so a slide reads as its successive steps; a test clears the log
    // first to see one scroll alone.
    if (record.onScreen && !record.fill && record.image.empty() && record.x == x && record.y == y) {
      tops.push_back(record.area.top);
    }
  }
  return tops;
}

}  // namespace kestro::test
