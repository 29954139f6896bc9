/*
 * Looks up fixed message texts by number in two separate tables, one for the editor and one for
 * the Download program. Each public function runs a binary search over its own table and hands
 * back a pointer to the stored text, or nullptr for an id that has no row. The search relies on
 * the rows being in ascending id order, which nothing here checks at compile time or at run time.
 * The tables are constant and the functions keep no state, so calls may come in any order.
 */
#include "kestro/resources/string_table.h"

#include <algorithm>
#include <iterator>

namespace kestro {
namespace {

// One row of a table. The text points at a string literal, so a pointer handed to a caller stays
// valid for the whole run and must not be freed or written through.
struct Entry {
  // The search key, unique only within one table: 106 is the program name "KestroEdit" in the
  // editor's table and a question about overwriting the device's configuration in the other.
  unsigned id;
  // Stored unfilled: marks such as %1, %s and %d reach the caller as they stand, and both styles
  // occur, so whoever shows a text has to fill it in the style of that row.
  const char* text;
};

// Keep sorted by id.
constexpr Entry kStrings[] = {
    {106, "KestroEdit"},
    {125, "You are loading a kvf of type %1.\nWould you like to convert this to a kvf of type %2."},
    {129, "Select Gallery"},
    {213, "RF"},
    {32779, "Button: 100 x 100 at (100, 100) "},
    {32780, "Button"},
    {32789, "Home Icon"},
    {32790, "Rename home"},
    {32791, "Rename device"},
    {32792, "Rename macro group"},
    {32793, "Rename panel"},
    {32794, "https://kestro.example.org/"},
    {32795, "Rename hard key"},
    {32796, "Name is not allowed to be empty"},
    {32799, "KestroEdit was not properly installed. Please Reinstall.\""},
    {32801, "Cannot load macro.kvf (saved configurations will not\nsupport creation of new macro groups on RC device)"},
    {32803, "kvf"},
    {32812, "panel"},
    {32815, "device"},
    {32816, "group"},
    {32817, "Rename frame"},
    {32820, "HOME"},
    {32821, "Rename button"},
    {32822, "Open"},
    {32823, "No URL specified"},
    {32825, "Grid Definition Files (*.txt)|*.txt||"},
    {32826, "DEVICES"},
    {32828, "Import Grid Definitions"},
    {32829, "MACRO GROUPS"},
    {32833, "Default delay"},
    {32834, "Width and height must be in [%1, %2]"},
    {32835, "No Icon"},
    {32841, "MOUSE MODE"},
    {32858, "Error importing grid definitions"},
    {32859, "Error exporting grid definitions"},
    {32860, "Default grid definitions exported"},
    {32861, "Default grid definitions imported"},
    {32874, "SCROLL DOWN"},
    {32875, "SCROLL UP"},
    {32877, "Frame"},
    {32878, "Define Timer Action"},
    {32879, "Edit Timer Action"},
    {32880, "Define Beep Action"},
    {32881, "Edit Beep Action"},
    {32883, "Save as"},
    {32885, "BACKWARD"},
    {32888, "FORWARD"},
    {32889, "Scroll arrows icon"},
    {32893, "Unselected scroll up icon"},
    {32894, "Selected scroll up icon"},
    {32895, "Unselected scroll down icon"},
    {32896, "Selected scroll down icon"},
    {32951, "Export Grid Definitions"},
    {57347, "Device Properties - %1"},
    {57348, "Colors"},
    {57351, "Icons"},
    {57352, "Icon"},
    {57355, "Frame Properties"},
    {57356, "Button Properties"},
    {57358, "Bitmap is too small (must be at least %1 x %1 pixels)"},
    {57359, "Frame Properties - %1"},
    {57360, "Action"},
    {57361, "Button Properties - %1"},
    {57362, "Left"},
    {57363, "Right"},
    {57364, "Vol-"},
    {57365, "Vol+"},
    {57366, "Chan-"},
    {57367, "Chan+"},
    {57368, "Mute"},
    {57369, "Light"},
    {57370, "File is not a valid RC device configuration"},
    {57371, "Cannot find or run KestroEmulator"},
    {57372, "Bitmap is too large (must be at most %1 x %2 pixels)"},
    {57373, "Saving RC device Configuration..."},
    {57374, "Loading Configuration into KestroEdit..."},
    {57375, "Merging RC device Configuration..."},
    {57377, "<none>"},
    {57378, "modified"},
    {57380, "Horizontal Grid Line"},
    {57382, "Cannot load bitmap"},
    {57383, "Bitmap has wrong dimensions (must be %1 x %2 pixels)"},
    {57384, "%s contains a modified configuration from %s, do you  want to overwrite it?"},
    {57385, "Error saving %s configuration: file is %s bytes (%s%%) too large to fit in %s"},
    {57389, "Cannot load bitmap: not 1, 4 or 8 bits per pixel"},
    {57390, "Macro Group Properties - %1"},
    {57391, "RC device System Properties"},
    {57392, "Error saving RC device configuration"},
    {57396, "This panel or frame does not accept more items"},
    {57398, "Some font(s) in RC device configuration not available"},
    {57399, "Vertical Grid Line"},
    {57401, "Cannot load bitmap: out of memory"},
    {57414, "Grid %1"},
    {57415, "Are you sure you want to reset to the factory default grids?"},
    {57416, "Edit Grid %1"},
    {57417, "Copied current grid of active panel into default grid %1"},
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
    {57607, "Properties"},
    {57608, "Untitled"},
    {57610, "System Properties"},
    {59142, "Snap %1 to Grid %2"},
    {59143, "Top Left"},
    {59144, "Top Right"},
    {59145, "Bottom Left"},
    {59146, "Bottom Right"},
    {59147, "Center"},
    {61447, "%s\n\nThis file is read-only.  You must save to a different filename."},
    {61448, "Export File"},
    {61449, "Select Configuration"},
    {61450, "Create New Configuration"},
    {61451, "KestroEdit detected and removed %d circular alias(es) to this button."},
};

// The Download program's table. Keep sorted by id.
constexpr Entry kDownloaderStrings[] = {
    {102, "Downloading Configuration file into your device..."},
    {104, "Connecting to the device..."},
    {105, "Your device contains a modified configuration from %1, do you want to overwrite it?"},
    {106, "Failed to get valid information from the device, do you want to overwrite any configuration "
          "currently in the device?"},
    {107, "Cannot open %1"},
    {108, "Downloading into device aborted!\nConfiguration in the device may be corrupted!"},
    {109, "Error downloading configuration file into the device!"},
    {111, "Failed to get valid information from the device!"},
    {112, "Error opening temporary file"},
    {114, "Device does not contain a valid configuration"},
    {119, "Wizard"},
    {121, "Device is not connected to the PC!"},
    {125, "Incorrect archive file."},
    {126, "The .Exe file doesn't contain extractable configuration file !"},
    {127, "KVF Downloader"},
    {129, "No valid device detected."},
    {130, "Could not create a temporary file! It is possible that there is not enough free harddisk space."},
    {133, "https://kestro.example.org/"},
};

// N is deduced from the array passed in, so a new row needs no count kept in step with it.
template <size_t N>
const char* Find(const Entry (&table)[N], unsigned id) {
  // Finds the first row whose id is not below the wanted one, in a number of steps that grows with
  // the logarithm of the table size. A row put in out of order can make this miss ids that are
  // present, and of two rows with the same id only the first would be found.
  auto it = std::lower_bound(std::begin(table), std::end(table), id,
                             [](const Entry& e, unsigned v) { return e.id < v; });
  // The end test has to come first, since there is no row to read there. In the Download program's
  // table, 200 runs to the end, while 103 stops at the row for 104 and is turned down by the id
  // comparison.
  if (it == std::end(table) || it->id != id) return nullptr;
  return it->text;
}

}  // namespace

const char* LoadDownloaderString(unsigned id) { return Find(kDownloaderStrings, id); }

// Carries the same search as Find written out for the editor's table, so a change to the lookup
// rule has to be made in both places. StringText in the header builds on this and turns the
// nullptr into an empty string.
const char* LoadString(unsigned id) {
  auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                             [](const Entry& e, unsigned v) { return e.id < v; });
  // Gaps between ids are common here, so the row found is often just the next higher one: 107
  // stops at 125 and 32781 at 32789, and both give nullptr. An id above the last row, such as
  // 61452, reaches the end instead.
  if (it == std::end(kStrings) || it->id != id) return nullptr;
  return it->text;
}

}  // namespace kestro
