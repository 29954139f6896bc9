#pragma once
// Windows-1252 <-> Unicode. Configuration texts are stored as Windows-1252 bytes. The five bytes
// that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control points of
// the same value, so every byte string survives a round trip through Unicode.

#include <cstdint>
#include <optional>
#include <string>

namespace kestro {

char32_t Cp1252ToUnicode(uint8_t byte);
// The byte for a code point, or nothing when Windows-1252 cannot show it.
std::optional<uint8_t> UnicodeToCp1252(char32_t cp);

// Whole strings: bytes <-> UTF-8. Code points without a byte are dropped; malformed UTF-8 sequences
// are dropped byte by byte.
std::string Cp1252ToUtf8(const std::string& bytes);
std::string Utf8ToCp1252(const std::string& utf8);

}  // namespace kestro
