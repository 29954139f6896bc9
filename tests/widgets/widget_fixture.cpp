/*
 * Sets up the surroundings that a widget needs in a test and records what it asks of them.
 * Generated images go through BuildRomStore() into the active store, and a controller and a system
 * that log or serve calls are installed globally before the 240 x 320 root frame is made. Tests
 * then send events, and read the results from the controller's logs or as pixels from the host's
 * frame buffer. Teardown starts with the root, while the global objects are still in place.
 */
#include "widgets/widget_fixture.h"

#include "kestro/firmware/hardware.h"
#include "kestro/firmware/palette.h"

namespace kestro::firmware::wtest {

// Calls are appended and not merged, so a test can count them as well as look up the newest.
// hasText keeps a null text apart from an empty one.
void RecordingController::SetKeyLabel(int key, const CTextString* text, CDeviceFont* font,
                                      CEventHandler* handler, uint32_t value) {
  LabelCall call;
  call.key = key;
  call.hasText = text != nullptr;
  // The characters are copied by length, so the log does not depend on the caller's text staying
  // alive.
  if (text && text->GetNarrowText()) call.text.assign(text->GetNarrowText(), static_cast<size_t>(text->GetLength()));
  call.font = font;
  call.handler = handler;
  call.value = value;
  labels.push_back(call);
}

void RecordingController::CloseMessageBox(uint8_t answer) {
  // The answer is logged before the hook runs, so the hook already finds it in closed.
  closed.push_back(answer);
  if (onClose) onClose(answer);
}

void RecordingController::OnKeyboardText(const CTextString& text) {
  typed.emplace_back(text.GetNarrowText() ? std::string(text.GetNarrowText(), static_cast<size_t>(text.GetLength())) : "");
}

std::string RecordingController::Label(int key) const {
  // The search runs from the newest call backwards. A key that was never labelled and one whose
  // label was taken down both give an empty string.
  for (auto it = labels.rbegin(); it != labels.rend(); ++it) {
    if (it->key == key) return it->text;
  }
  return "";
}

RecordingSystem::RecordingSystem() {
  for (int i = 0; i < CDeviceFont::GetCount(); ++i) fonts_.push_back(std::make_unique<CDeviceFont>(i));
}

CDeviceFont* RecordingSystem::GetFont(int index) {
  // The same index gives the same pointer each time, so tests can compare fonts by address. The
  // sign is checked before the cast, which would turn -1 into a huge index.
  return index >= 0 && static_cast<size_t>(index) < fonts_.size() ? fonts_[static_cast<size_t>(index)].get() : nullptr;
}

std::vector<uint8_t> ColourImage(int width, int height, const std::function<uint8_t(int, int)>& colour) {
  // 8 bits a pixel take 8 x height x ((width + 7) / 8) data bytes; the bytes after the pixels are 0.
  const size_t data = static_cast<size_t>(8) * height * ((width + 7) / 8);
  std::vector<uint8_t> r(8 + data, 0);
  const size_t size = r.size();
  // The size counts the 8 header bytes and is stored high byte first: 2440 becomes 9, 136. It has
  // two bytes, so an image must stay below 65536 in total.
  r[0] = static_cast<uint8_t>(size >> 8);
  r[1] = static_cast<uint8_t>(size);
  r[2] = static_cast<uint8_t>(width >> 8);
  r[3] = static_cast<uint8_t>(width);
  r[4] = static_cast<uint8_t>(height >> 8);
  r[5] = static_cast<uint8_t>(height);
  r[6] = 0x07;  // 8 bits a pixel, not compressed
  r[7] = 0x01;  // palette indices
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) r[8 + static_cast<size_t>(y) * width + x] = colour(x, y);
  return r;
}

std::vector<uint8_t> SolidImage(int width, int height, uint8_t colour) {
  return ColourImage(width, height, [colour](int, int) { return colour; });
}

// Just the low two bits of the level are used, so 0 to 3 are distinct; level 2 gives the flag byte
// 0x17.
std::vector<uint8_t> GreyLevelImage(int width, int height, int level) {
  // Flag bits 0-2 all set with the colour byte 0: one level (bits 3-4) and no pixel data.
  return {0, 8, static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width), static_cast<uint8_t>(height >> 8),
          static_cast<uint8_t>(height), static_cast<uint8_t>(0x07 | (level & 3) << 3), 0};
}

// The two button images change colour with each column, so a pixel tells which column was drawn;
// the arrow and slider images have one colour each, all different.
ImageRecords DefaultImages() {
  return {
      {"Button52.cib", ColourImage(60, 38, [](int x, int) { return static_cast<uint8_t>(1 + x); })},
      {"Button53.cib", ColourImage(60, 38, [](int x, int) { return static_cast<uint8_t>(101 + x); })},
      {"Up00.cib", SolidImage(38, 38, 12)},
      {"Up02.cib", SolidImage(38, 38, 10)},
      {"Up03.cib", SolidImage(38, 38, 11)},
      {"Down00.cib", SolidImage(38, 38, 22)},
      {"Down02.cib", SolidImage(38, 38, 20)},
      {"Down03.cib", SolidImage(38, 38, 21)},
      {"Pointer.cib", SolidImage(11, 18, 30)},
      {"Bar.cib", SolidImage(73, 18, 31)},
      {"BarBack.cib", SolidImage(73, 18, 32)},
  };
}

WidgetTest::WidgetTest() {
  UseImages(DefaultImages());
  system = std::make_unique<test::TestSystem>();
  widgetSystem = std::make_unique<RecordingSystem>();
  SetWidgetController(&controller);
  SetWidgetSystem(widgetSystem.get());
  Display(true);
  root_ = new CFrameWidget(nullptr, 0, 0, 240, 320);
  root_->SetColors(kWhite, kWhite, kWhite, kBlack);
  root_->Show(true);
}

WidgetTest::~WidgetTest() {
  // The root goes first because dying widgets still use the controller, for instance to take
  // labels down. The global pointers are cleared before the objects behind them are freed.
  delete root_;
  SetWidgetController(nullptr);
  SetWidgetSystem(nullptr);
  widgetSystem.reset();
  system.reset();
  SetActiveRomStore(nullptr);
}

void WidgetTest::UseImages(const ImageRecords& records) {
  // The store is given just the address and size of these bytes, so they are kept in a member
  // beside it and filled first.
  storeBytes_ = BuildRomStore(records);
  store_ = std::make_unique<RomFileStore>(storeBytes_.data(), storeBytes_.size());
  SetActiveRomStore(store_.get());
}

uint32_t WidgetTest::Pixel(int x, int y) const { return host.FrameBuffer()->Pixel(x, y); }

// All four bounds are inclusive. Colours are compared after the palette lookup, so indices that
// map to the same colour count as equal.
std::set<std::pair<int, int>> WidgetTest::PixelsOf(int l, int t, int r, int b, uint8_t index) const {
  std::set<std::pair<int, int>> out;
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x)
      if (Pixel(x, y) == Pal(index)) out.insert({x, y});
  return out;
}

uint32_t WidgetTest::Pal(uint8_t index) { return DevicePaletteColour(index); }

void WidgetTest::Mark(int l, int t, int r, int b, uint8_t index) {
  LcdFillRect(static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r),
              static_cast<int16_t>(b), index);
}

// A press and its release are separate events; without the second call the key stays held and its
// repetition goes on.
bool WidgetTest::Key(CEventHandler* handler, int code, bool down) {
  return CFirmwareEvent::Send(new CKeyEvent(static_cast<uint8_t>(code), down ? 1 : 0), handler);
}

}  // namespace kestro::firmware::wtest
