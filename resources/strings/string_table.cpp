#include "kestro/resources/string_table.h"

#include <algorithm>
#include <iterator>

namespace kestro {
namespace {

struct Entry {
  unsigned id;
  const char* text;
};

// Keep sorted by id.
constexpr Entry kStrings[] = {
    {57362, "Left"},
    {57363, "Right"},
    {57364, "Vol-"},
    {57365, "Vol+"},
    {57366, "Chan-"},
    {57367, "Chan+"},
    {57368, "Mute"},
    {57369, "Light"},
    {57429, "Back"},
    {57430, "Ahead"},
    {57431, "Vol-"},
    {57432, "Vol+"},
    {57433, "Prog-"},
    {57434, "Prog+"},
    {57435, "Mute"},
    {57436, "key 7"},
    {57437, "key 8"},
    {57438, "key 9"},
    {57439, "Cursor Up"},
    {57440, "Cursor left"},
    {57441, "Cursor right"},
    {57442, "Cursor down"},
    {57443, "home"},
    {57444, "Light"},
    {61451, "KestroEdit detected and removed %d circular alias(es) to this button."},
};

}  // namespace

const char* LoadString(unsigned id) {
  auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                             [](const Entry& e, unsigned v) { return e.id < v; });
  if (it == std::end(kStrings) || it->id != id) return nullptr;
  return it->text;
}

}  // namespace kestro
