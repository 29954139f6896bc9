#pragma once
// Colour-entry rules shared by frames, panels and buttons.

#include <cstdint>

namespace kestro::colours {

// An entry made on a model of the other kind of display (sourceColour: a colour model's) in the
// current model's form: a palette index becomes its grey level, a grey level the palette index of
// its conversion colour; an entry of the current kind is kept (a grey level modulo 4).
uint32_t FromDisplay(uint32_t value, bool sourceColour);
// The entry stored for `value`: converted between grey levels and colour-cube indices while a file
// of the other kind of display is read, else a grey level modulo 4 or the index unchanged.
uint32_t ConvertForStore(uint32_t value);
// An entry as the colour file layouts need it (cube index) and as the grey layouts need it (level).
uint32_t ForColourFormat(uint32_t entry);
uint32_t ForGreyFormat(uint32_t entry);
// A named default colour (0 black, 1 dark grey, 2 light grey, 3 white) in the current model's form.
uint32_t Default(int level);

}  // namespace kestro::colours
