#pragma once
// Elements and groups made for a model of the other kind of display (grey or colour) brought into
// the current model's form, as reading a file of that kind brings them: colour entries between
// palette indices and grey levels, bitmaps to the grey form or from the conversion colours. The
// editor's clipboard uses it when what it holds is pasted after the model changed.

namespace kestro {

class CDovDevice;
class CDovItem;

// sourceColour: the element or group was made for a colour model. Nothing changes when that is the
// current model's kind. Frames and panels convert with all their children, groups with their panels
// and icons; a bitmap shared by several places stays shared, and one that cannot be converted is
// dropped (never kept in the other kind's form).
void ConvertForCurrentDisplay(CDovItem& item, bool sourceColour);
void ConvertForCurrentDisplay(CDovDevice& group, bool sourceColour);

}  // namespace kestro
