#pragma once
// A canonical text of everything the firmware store reads from an image: devices with their
// flags, labels, lists, panels, frames and buttons, actions in full. Tests compare it with the
// same text made from the editor's model, and before and after edits and clean-ups.

#include <cstdint>
#include <string>

#include "kestro/runtime/kvf_store.h"

namespace kestro::test {

std::string DumpStore(firmware::CKVFStore& store);

// Pieces of the text, shared with the model's side.
namespace dump {
extern const int kLabelKeys[4];
std::string Quote(const std::string& s);
std::string Text(const firmware::CTextString* t);
// The name as the store reads IR code names: the last word, trailing blanks kept.
std::string LastWord(const std::string& s);
std::string Size(int w, int h);
std::string Hex8(uint32_t v);
std::string Bytes(const uint8_t* p, size_t n);
}  // namespace dump

}  // namespace kestro::test
