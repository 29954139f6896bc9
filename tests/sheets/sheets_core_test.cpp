// The property sheets' rules without windows: the sheet protocol over fake pages, the page sets of
// each sheet, the colour popup's layouts, keys and finish rules, and the pages' checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestro/app/palette.h"
#include "kestro/model/device_model_table.h"
#include "kestro/panel/sheets/colour_popup_model.h"
#include "kestro/panel/sheets/page_rules.h"
#include "kestro/panel/sheets/page_sets.h"
#include "kestro/panel/sheets/sheet_controller.h"

namespace kestro::panel {
namespace {

// Stands in for a real page: it counts the sheet's calls, and the test steers the sheet through
// the two flags. SavePage counts the attempt even when valid is false, so saves tells whether the
// sheet asked, not whether the page accepted.
class FakePage : public ISheetPage {
 public:
  void InitialisePage() override { ++inits; }
  bool SavePage() override {
    ++saves;
    return valid;
  }
  void CancelPage() override { ++cancels; }
  bool IsPageModified() const override { return modified; }
  int inits = 0, saves = 0, cancels = 0;
  bool valid = true, modified = false;
};

// The pages are declared before the sheet, so the sheet is destroyed first and the raw pointers
// given to AddPage outlive it.
TEST(SheetController, PagesInitialiseOnFirstShowAndAFailedCheckKeepsThePage) {
  FakePage a, b, c;
  SheetController sheet;
  for (FakePage* p : {&a, &b, &c}) sheet.AddPage(p);
  sheet.Start(1);
  EXPECT_EQ(sheet.ActiveIndex(), 1);
  EXPECT_EQ(b.inits, 1);
  EXPECT_EQ(a.inits, 0);
  // Page b is still valid here, so its SavePage returns true and the switch goes ahead.
  EXPECT_TRUE(sheet.SetActive(0));
  EXPECT_EQ(b.saves, 1) << "leaving a page saves it";
  EXPECT_TRUE(sheet.SetActive(1));
  EXPECT_EQ(b.inits, 1) << "initialised on the first show only";
  // From here b refuses to save, which blocks both ways of saving it: switching to another page
  // and SaveActive.
  b.valid = false;
  EXPECT_FALSE(sheet.SetActive(2));
  EXPECT_EQ(sheet.ActiveIndex(), 1);
  // The check of the page being left comes before the target's initialisation, so a refused switch
  // leaves c untouched. The Cancel check at the end relies on this.
  EXPECT_EQ(c.inits, 0);
  EXPECT_FALSE(sheet.SaveActive()) << "Apply and OK keep a page whose check fails";
  EXPECT_FALSE(sheet.AnyPageModified());
  c.modified = true;
  EXPECT_TRUE(sheet.AnyPageModified()) << "even a page never shown counts";
  sheet.Cancel();
  EXPECT_EQ(a.cancels, 1);
  EXPECT_EQ(b.cancels, 1);
  EXPECT_EQ(c.cancels, 0) << "Cancel reaches only initialised pages";
}

// Start takes any remembered number and falls back to page 0 when it is out of range: 3 with two
// pages, or -1. An index that fits, such as 1 of 2, is kept.
TEST(SheetController, ARememberedIndexBeyondThePagesOpensTheFirst) {
  FakePage a, b;
  SheetController sheet;
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  sheet.Start(3);
  EXPECT_EQ(sheet.ActiveIndex(), 0);
  EXPECT_EQ(SheetController::StartIndex(-1, 2), 0);
  EXPECT_EQ(SheetController::StartIndex(1, 2), 1);
}

// Reduces a page set to its titles in order, so one comparison checks which pages are present and
// their sequence.
std::vector<std::string> Titles(const std::vector<PageEntry>& pages) {
  std::vector<std::string> t;
  for (const PageEntry& p : pages) t.push_back(p.title);
  return t;
}

TEST(PageSets, EachSheetShowsThePagesOfItsModel) {
  CDeviceModelTable table;
  // Models are picked by their position in the table, so reordering its rows changes which model
  // each expectation below describes.
  const auto& rows = table.GetModels();
  const std::string caption = "RC device System Properties";
  EXPECT_EQ(Titles(SystemSheetPages(rows[3], caption)), (std::vector<std::string>{caption, "RF", "Hard Keys"}));
  EXPECT_EQ(Titles(SystemSheetPages(rows[9], caption)),
            (std::vector<std::string>{caption, "Home Icon", "Scroll arrows icon", "Hard Keys"}));
  EXPECT_EQ(Titles(DeviceSheetPages(rows[1], true)), (std::vector<std::string>{"Action", "Hard Keys"}));
  // The same row is tried with both values of the flag: true adds Icons between RF and Hard Keys.
  // Row 1 above gets no Icons page even with true, so the model has a say as well.
  EXPECT_EQ(Titles(DeviceSheetPages(rows[7], true)),
            (std::vector<std::string>{"Action", "RF", "Icons", "Hard Keys"}));
  EXPECT_EQ(Titles(DeviceSheetPages(rows[7], false)), (std::vector<std::string>{"Action", "RF", "Hard Keys"}));
  EXPECT_EQ(Titles(ButtonSheetPages()), (std::vector<std::string>{"Action", "Properties", "Icons", "Colors"}));
  EXPECT_EQ(Titles(PanelSheetPages()), (std::vector<std::string>{"Properties", "Icons", "Colors"}));
}

// Returns a copy, because the palette object it reads from is local and ends with this function.
std::vector<uint32_t> ColourPalette() {
  app::EditorPalette p;
  return std::vector<uint32_t>(p.colours().begin(), p.colours().end());
}

TEST(ColourPopup, LayoutTables) {
  struct Case {
    bool colour, full;
    int columns, rows;
    std::vector<int> firstShown;
    size_t shown;
  };
  app::EditorPalette p;
  const std::vector<uint32_t> greys(p.greys().begin(), p.greys().end());
  // The reduced colour layout shows every fifth palette index: 0, 5, ... 215 makes 44 colours,
  // three full rows of 12 and a last row of 8. The full layout shows all 216, thirteen rows of 16
  // and again 8. The grey palette fits in one row of 4.
  for (const Case& c : {Case{true, false, 12, 4, {0, 5, 10}, 44}, Case{true, true, 16, 14, {0, 1, 2}, 216},
                        Case{false, false, 4, 1, {0, 1, 2}, 4}}) {
    ColourPopupModel m(c.colour ? ColourPalette() : greys, c.colour, c.full, "", "", 0);
    EXPECT_EQ(m.Columns(), c.columns);
    EXPECT_EQ(m.Rows(), c.rows);
    const auto shown = m.ShownIndices();
    EXPECT_EQ(shown.size(), c.shown);
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 3), c.firstShown);
  }
  ColourPopupModel reduced(ColourPalette(), true, false, "", "More...", 0);
  EXPECT_EQ(reduced.ShownIndices().back(), 215);
  // CellAt takes row and column but returns a palette index, five times the cell number here: cell
  // 11 gives 55, and row 3, column 7 is cell 43, giving 215.
  EXPECT_EQ(reduced.CellAt(0, 11), 55);
  EXPECT_EQ(reduced.CellAt(3, 7), 215);
  // Cell 44 maps to 220, past the last colour, 215. Callers must tell such an empty cell from a
  // real colour; a row outside the grid gives kCellNone instead.
  EXPECT_EQ(reduced.CellAt(3, 8), 220) << "an empty cell at the end of the last row";
  EXPECT_EQ(reduced.CellAt(4, 0), kCellNone);
}

TEST(ColourPopup, ArrowKeys) {
  ColourPopupModel m(ColourPalette(), true, false, "", "More...", 0);
  m.Highlight(55);  // cell 11, the last column of row 0
  EXPECT_EQ(m.KeyTarget(ColourPopupModel::Key::Right), 60) << "column 0 of row 1";
  m.Highlight(175);  // cell 35: row 2, column 11 (the last row has no colour there)
  // KeyTarget returns the raw destination: cell 35 plus 12 columns is cell 47, index 235, which
  // has no colour. OnArrow below turns that into a cell that can be highlighted.
  EXPECT_EQ(m.KeyTarget(ColourPopupModel::Key::Down), 235);
  auto preview = m.OnArrow(ColourPopupModel::Key::Down);
  EXPECT_EQ(m.Highlighted(), kCellMore) << "down into a last-row column without colour";
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->colour, 0u) << "the preview of More... is the initial colour";
  EXPECT_EQ(m.KeyTarget(ColourPopupModel::Key::Down), 0) << "no automatic box: the first cell";
  // Up from the More... box goes to the last colour, not to the column the highlight came from.
  EXPECT_EQ(m.KeyTarget(ColourPopupModel::Key::Up), 215);
  // The caller passes CPM_CHOSEN, but the highlighted cell decides the result: on the More... box
  // the message becomes CPM_MORE.
  EXPECT_EQ(m.Finish(CPM_CHOSEN).message, CPM_MORE);
  m.Highlight(0);
  // Leaving the first cell backwards wraps to the More... box, since this popup has no automatic
  // box before the colours.
  EXPECT_EQ(m.KeyTarget(ColourPopupModel::Key::Left), kCellMore);
  EXPECT_EQ(m.KeyTarget(ColourPopupModel::Key::Up), kCellMore);

  // The picker's popup has no "More..." box: an empty cell there counts as empty.
  ColourPopupModel picker(ColourPalette(), true, false, "", "", 0);
  picker.Highlight(175);
  picker.OnArrow(ColourPopupModel::Key::Down);
  EXPECT_EQ(picker.Highlighted(), 0) << "the fallback, the first cell";
  picker.Highlight(215);
  // Right from 215 leads to cell 44, which is empty, so the highlight falls back to the first cell
  // as it did for Down.
  picker.OnArrow(ColourPopupModel::Key::Right);
  EXPECT_EQ(picker.Highlighted(), 0);
  EXPECT_EQ(picker.Finish(CPM_CHOSEN).message, CPM_CHOSEN);

  ColourPopupModel full(ColourPalette(), true, true, "Automatic", "", 0);
  full.Highlight(kCellAuto);
  EXPECT_EQ(full.Current(), CLR_DEFAULT);
  // The automatic box sits before the first colour in key order: Down enters the grid at 0, and
  // Left wraps to the last colour because there is no More... box.
  EXPECT_EQ(full.KeyTarget(ColourPopupModel::Key::Down), 0);
  EXPECT_EQ(full.KeyTarget(ColourPopupModel::Key::Left), 215);
  // In the full layout cell number and palette index are equal: 13 * 16 + 2 = 210. Down from the
  // last row leaves the grid and reaches the automatic box.
  full.Highlight(210);  // row 13, column 2
  EXPECT_EQ(full.KeyTarget(ColourPopupModel::Key::Down), kCellAuto);
  full.Highlight(0);
  EXPECT_EQ(full.KeyTarget(ColourPopupModel::Key::Up), kCellAuto);
}

TEST(ColourPopup, ChosenCellAndFinish) {
  const auto palette = ColourPalette();
  // CLR_DEFAULT selects the automatic box if there is one. Without it the value is treated like a
  // colour outside the palette: More... if present, otherwise kCellNone, as the next two popups
  // show.
  ColourPopupModel withAuto(palette, true, false, "Automatic", "More...", CLR_DEFAULT);
  EXPECT_EQ(withAuto.Chosen(), kCellAuto);
  ColourPopupModel noAuto(palette, true, false, "", "More...", CLR_DEFAULT);
  EXPECT_EQ(noAuto.Chosen(), kCellMore);
  ColourPopupModel plain(palette, true, false, "", "", 0x123456);
  EXPECT_EQ(plain.Chosen(), kCellNone);
  ColourPopupModel m(palette, true, false, "", "More...", palette[10]);
  EXPECT_EQ(m.Chosen(), 10);
  // Highlighting moves Current but leaves the initial colour alone, which is why Escape can still
  // return palette[10].
  m.Highlight(60);
  EXPECT_EQ(m.Current(), palette[60]);
  const auto escaped = m.OnEscape();
  EXPECT_EQ(escaped.message, CPM_CANCELLED);
  EXPECT_EQ(escaped.colour, palette[10]) << "Escape gives the initial colour back";
  EXPECT_EQ(m.Tooltip(7), "(Red=51,Green=51,Blue=0");
}

TEST(ColourPopup, GeometryAndHitTest) {
  ColourPopupModel m(ColourPalette(), true, false, "", "More...", 0);
  m.LayOut(100, 100, 2, 40, 13, 1600, 1200, 20);
  // Twelve cells of 18 pixels plus a 2 pixel margin on both sides make 220.
  EXPECT_EQ(m.WindowRect().Width(), 12 * 18 + 4);
  const PopupRect more = m.MoreRect();
  EXPECT_EQ(more.top, 4 * 18 + 4);
  EXPECT_EQ(more.Height(), 13 + 8 + 2 + 2);
  EXPECT_EQ(m.WindowRect().Height(), 4 * 18 + 4 + more.Height() + 4);
  // Cell rectangles are relative to the popup, not the screen: left is 2 although the popup was
  // laid out at 100. HitTest takes the same coordinates.
  const PopupRect c60 = m.CellRect(60);  // row 1, column 0
  EXPECT_EQ(c60.left, 2);
  EXPECT_EQ(c60.top, 20);
  EXPECT_EQ(m.HitTest(c60.left + 5, c60.top + 5), 60);
  EXPECT_EQ(m.HitTest(more.left + 10, more.top + 10), kCellMore);
  // Near the bottom of the screen it opens above its owner.
  ColourPopupModel low(ColourPalette(), true, false, "", "", 0);
  // At 1590 the 220 pixel width would run past 1600, so the window is pushed left until its right
  // edge touches the screen's. Below, 1190 + 76 exceeds 1200, so the top becomes 1190 - 20 - 76 =
  // 1094.
  low.LayOut(1590, 1190, 2, 0, 0, 1600, 1200, 20);
  EXPECT_EQ(low.WindowRect().right, 1600);
  EXPECT_EQ(low.WindowRect().top, 1190 - 20 - (4 * 18 + 4));
}

TEST(PageRules, SwatchColours) {
  SwatchPalette p;
  p.colours = ColourPalette();
  p.colourModel = true;
  p.greyColours = {p.colours[0], p.colours[7], p.colours[100], p.colours[215]};
  EXPECT_EQ(SwatchIndexToColour(p, 2), p.colours[2]);
  // While a grey file is loading, indices 0 to 3 go through greyColours, so 2 becomes
  // colours[100]; index 4 lies beyond the four greys and uses the colour palette.
  p.loadingGrey = true;
  EXPECT_EQ(SwatchIndexToColour(p, 2), p.colours[100]) << "a grey file read into a colour model";
  EXPECT_EQ(SwatchIndexToColour(p, 4), p.colours[4]);
  // The way back searches the colour palette even with loadingGrey set, so the trip is not
  // symmetric: grey index 2 comes back as 100.
  EXPECT_EQ(SwatchColourToIndex(p, p.colours[100]), 100);
  EXPECT_EQ(SwatchColourToIndex(p, 0x00ABCDEF), 0) << "not in the palette";
}

TEST(PageRules, SizeFieldsOnAModelOfHeight219) {
  const auto r = GeneralPageRanges(219);
  struct Case {
    size_t field;
    const char* text;
    bool ok;
  };
  // Fields 0 and 3 follow the model's height, fields 1 and 2 a width of 240. The lowest offset is
  // one less than the size, negated: -218 for 219 and -239 for 240. Text that is not a number
  // fails like a value out of range.
  for (const Case& c : {Case{0, "220", false}, Case{0, "219", true}, Case{1, "241", false}, Case{1, "240", true},
                        Case{2, "239", true}, Case{2, "-239", true}, Case{2, "-240", false},
                        Case{3, "-218", true}, Case{3, "-219", false}, Case{3, "x", false}}) {
    int v = 0;
    // An empty result means the text was accepted; otherwise it holds the message to show.
    const auto msg = CheckIntegerField(c.text, r[c.field].min, r[c.field].max, &v);
    EXPECT_EQ(!msg.has_value(), c.ok) << r[c.field].id << " " << c.text;
  }
  int v = 0;
  EXPECT_EQ(*CheckIntegerField("220", 1, 219, &v), "Please enter an integer between 1 and 219.");
  EXPECT_EQ(r[0].id, 1220);
  EXPECT_EQ(SizePageRanges(219)[3].min, -218);
}

TEST(PageRules, FontMapsSkipUnavailableFonts) {
  std::vector<app::FontEntry> fonts{{"Sans", 8, true}, {"Serif", 10, false}, {"Mono", 12, true}};
  // Font numbers start at 1, with 0 for no font, and unavailable fonts take no row. Serif is font
  // 2, so Mono stays font 3 but moves up to row 2, and rowToFont and FontRow must translate
  // between the two.
  const FontMaps maps = BuildFontMaps(fonts);
  EXPECT_EQ(maps.rows, (std::vector<std::string>{"<none>", "Sans 8", "Mono 12"}));
  EXPECT_EQ(maps.rowToFont[2], 3);
  EXPECT_EQ(FontRow(maps, 2), 0) << "an unavailable font shows as <none>";
  EXPECT_EQ(FontRow(maps, 3), 2);
  // A number beyond the font count becomes 0, no font, rather than the last font.
  EXPECT_EQ(ClampFontNumber(4, 3), 0);
  EXPECT_EQ(ClampFontNumber(2, 3), 2);
}

TEST(PageRules, IconMessages) {
  EXPECT_FALSE(BitmapLoadMessage(0, 219));
  EXPECT_EQ(BitmapLoadMessage(2, 219)->text, "Cannot load bitmap: not 1, 4 or 8 bits per pixel");
  EXPECT_EQ(BitmapLoadMessage(4, 219)->text, "Bitmap is too large (must be at most 240 x 219 pixels)");
  EXPECT_EQ(BitmapLoadMessage(5, 219)->text, "Bitmap is too small (must be at least 1 x 1 pixels)");
  EXPECT_EQ(BitmapLoadMessage(-1, 219)->id, 57382u);
  EXPECT_EQ(BitmapLoadMessage(1, 219)->id, 57382u);
  EXPECT_EQ(RequiredSizeMessage(40, 30, 40, 24)->text, "Bitmap has wrong dimensions (must be 40 x 24 pixels)");
  EXPECT_TRUE(RequiredSizeMessage(39, 24, 40, 24));
  EXPECT_FALSE(RequiredSizeMessage(40, 24, 40, 24));
  // A required size of -1 x -1 means that any size will do.
  EXPECT_FALSE(RequiredSizeMessage(39, 24, -1, -1));
  int w, h;
  // The tighter side sets one scale for both: 200 to 100 halves the width, so 50 becomes 25 and
  // the proportions hold.
  ReducedSize(200, 50, 100, 100, &w, &h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 25);
  EXPECT_EQ(IconSlotTitles(2)[3], "Selected scroll down icon");
  EXPECT_EQ(IconSlotTitles(0)[0], "Icon");
}

TEST(PageRules, StateButtonLayout) {
  struct Case {
    bool image, text, automatic, pressed;
    ButtonPoint img, txt;
  };
  // A 100 x 24 button, a 16 x 16 icon, a 30 x 12 text, margin 4, gap 10.
  const Case cases[] = {
      {true, true, true, false, {4, 4}, {30, 5}},
      {true, true, true, true, {5, 5}, {31, 6}},
      {true, false, true, false, {42, 4}, {-1, -1}},
      {false, true, true, false, {-1, -1}, {35, 5}},
      {true, true, false, false, {7, 4}, {50, 8}},  // fixed image (7, -1), text (50, 8)
  };
  for (const Case& c : cases) {
    StateButtonLayoutInput in;
    in.width = 100;
    in.height = 24;
    in.hasImage = c.image;
    in.imageWidth = in.imageHeight = 16;
    in.hasText = c.text;
    in.textWidth = 30;
    in.textHeight = 12;
    in.gap = 10;
    in.automatic = c.automatic;
    in.pressed = c.pressed;
    // Used only when automatic is false. A coordinate of -1 asks for centring on that axis, so the
    // last case expects the image at (7, 4).
    in.fixedImage = {7, -1};
    in.fixedText = {50, 8};
    const StateButtonLayout out = LayOutStateButton(in);
    EXPECT_EQ(out.image, c.img);
    EXPECT_EQ(out.text, c.txt);
  }
  EXPECT_EQ(FocusInset(100, 24), 3);
  EXPECT_EQ(FocusInset(100, 12), 3);
  EXPECT_EQ(FocusInset(40, 14), 3);
  EXPECT_EQ(FocusInset(40, 15), 3);
  // The small width pulls the inset down to 2 despite the height of 40; the sizes above all stay
  // at 3.
  EXPECT_EQ(FocusInset(8, 40), 2);
}

}  // namespace
}  // namespace kestro::panel
