// Freeing and copying what the store's readers hand out, and IR code sizes.

#include <cstring>

#include "kestro/common/bytes.h"
#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/kvf_store.h"

namespace kestro::firmware {

// Copies and frees text strings, frees buttons and whole widget trees with the bitmaps and texts
// they show, and computes the byte size of an IR code. CopyTextString allocates the characters
// with new[] and the string object with new, which is the pairing DeleteTextString releases.
// DeleteWidgetTree works depth first and hands buttons to DeleteButtonWidget; both pass their text
// to DeleteTextString.
CTextString* CopyTextString(const CTextString* text) {
  if (!text) return nullptr;
  int length = text->GetLength() > 0 ? text->GetLength() : 0;
  if (text->IsWide()) {
    auto* chars = new uint16_t[static_cast<size_t>(length) + 1];
    if (length) std::memcpy(chars, text->GetWideText(), sizeof(uint16_t) * static_cast<size_t>(length));
    chars[length] = 0;
    return new CTextString(chars);
  }
  auto* chars = new char[static_cast<size_t>(length) + 1];
  if (length) std::memcpy(chars, text->GetNarrowText(), static_cast<size_t>(length));
  chars[length] = 0;
  return new CTextString(chars);
}

void DeleteTextString(CTextString* text) {
  if (!text) return;
  if (text->IsWide()) {
    delete[] const_cast<uint16_t*>(text->GetWideText());
  } else {
    delete[] const_cast<char*>(text->GetNarrowText());
  }
  delete text;
}

void DeleteButtonWidget(CStateButton* button) {
  if (!button) return;
  // Take everything the button shows before it goes, so nothing freed is painted.
  button->Show(false);
  CTextString* label = button->GetText(0);
  CBitmap* images[2][2] = {};
  int state = button->GetState();
  // With state 1 the passes select 1, then 0. Both image pairs must be collected here because they
  // are reached only through the button, which is deleted next.
  for (int pass = 0; pass < 2; ++pass) {
    int s = pass == 0 ? state : 1 - state;
    button->SelectState(s);
    images[s][0] = button->GetImage(0);
    images[s][1] = button->GetImage(1);
  }
  delete button;
  for (auto& row : images) {
    for (CBitmap* image : row) delete image;
  }
  DeleteTextString(label);
}

void DeleteWidgetTree(CWidget* frame, bool deleteFrame) {
  if (!frame) return;
  CWidget* child = frame->GetFirstChild();
  while (child) {
    // The sibling is read first because the child is gone after this pass.
    CWidget* next = child->GetNextSibling();
    if (child->IsButton()) {
      DeleteButtonWidget(static_cast<CStateButton*>(child));
    } else {
      DeleteWidgetTree(child, true);
    }
    child = next;
  }
  if (auto* f = dynamic_cast<CFrameWidget*>(frame)) {
    CBitmap* image = f->GetImage();
    CTextString* text = f->GetText();
    // Detached before being freed, so a frame that is kept (deleteFrame false) holds no dangling
    // pointers.
    f->SetImage(nullptr);
    f->SetText(nullptr, kAlignLeft, 0);
    delete image;
    DeleteTextString(text);
  }
  if (deleteFrame) delete frame;
}

// Two big-endian counts at bytes 4 and 6, four bytes per pair, after an 8-byte header: counts 2
// and 34 give 36 * 4 + 8 = 152.
uint32_t GetIRCodeSize(const uint8_t* code) {
  return code ? (static_cast<uint32_t>(ReadBE16(code + 4)) + ReadBE16(code + 6)) * 4 + 8 : 0;
}

// The same counts, at words 2 and 3, already in the host's byte order.
uint32_t GetIRCodeSizeHostOrder(const uint16_t* code) {
  return code ? (static_cast<uint32_t>(code[2]) + code[3]) * 4 + 8 : 0;
}

}  // namespace kestro::firmware
