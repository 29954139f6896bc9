/*
 * Lets the user look through the bitmaps of a pool and replace one with a picture from disk.
 * CBitmapPickerDlg fills a CBitmapListBox from the pool; a double-click opens CBitmapFileDialog,
 * which previews the selected file and returns its path, and the picker loads that file at the
 * same index. List and pool therefore have to keep the same order. The list draws from borrowed
 * bitmap pointers, so the picker may settle or undo the changes only once the dialog is hidden.
 */
#include "kestro/app/gui/bitmap_dialogs.h"

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/generic/filectrlg.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <cctype>
#include <vector>

#include "kestro/app/gui/drag_button.h"
#include "kestro/app/gui/wx_util.h"
#include "kestro/gui/control_keys.h"
#include "kestro/model/dov_bitmap.h"

namespace kestro::app {

namespace {

// The bitmap drawn at its own size into a toolkit bitmap; invalid when it has no picture.
wxBitmap Rendered(CDovBitmap& bitmap) {
  // A bitmap that failed to load or has no area gives an invalid wxBitmap, which callers detect
  // with IsOk or leave to DrawScaled to ignore.
  if (bitmap.GetLoadError() != 0 || bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0) return wxBitmap();
  wxBitmap out(bitmap.GetWidth(), bitmap.GetHeight(), 24);
  wxMemoryDC dc(out);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  PaintBitmap(dc, bitmap, 0, 0);
  // The bitmap is taken out of the DC before it is returned, because one still selected must not
  // be used elsewhere.
  dc.SelectObject(wxNullBitmap);
  return out;
}

void DrawScaled(wxDC& dc, const wxBitmap& picture, const DrawBox& box) {
  if (!picture.IsOk() || box.w <= 0 || box.h <= 0) return;
  // At equal size the picture is drawn directly, which spares the conversion to an image and back
  // and keeps its pixels exact.
  if (box.w == picture.GetWidth() && box.h == picture.GetHeight()) {
    dc.DrawBitmap(picture, box.x, box.y, false);
    return;
  }
  const wxImage scaled = picture.ConvertToImage().Scale(box.w, box.h, wxIMAGE_QUALITY_NORMAL);
  dc.DrawBitmap(wxBitmap(scaled), box.x, box.y, false);
}

// `text` broken into lines at most `width` pixels wide, each line after a line break.
wxString WrappedLines(wxDC& dc, const wxString& text, int width) {
  wxString out;
  wxString line;
  // The '\0' turns off wxSplit's escape character, so a backslash in the text stays as it is.
  // Words are added while the line fits: if "file is" fits but "file is short" does not, the
  // result is "\nfile is\nshort". A single word wider than `width` is kept whole, and empty text
  // gives an empty result, so a message can be followed by it directly.
  for (const wxString& word : wxSplit(text, ' ', '\0')) {
    const wxString longer = line.empty() ? word : line + " " + word;
    if (!line.empty() && dc.GetTextExtent(longer).x > width) {
      out += "\n" + line;
      line = word;
    } else {
      line = longer;
    }
  }
  if (!line.empty()) out += "\n" + line;
  return out;
}

}  // namespace

// ---- CBitmapListBox ----

CBitmapListBox::CBitmapListBox(wxWindow* parent, int id)
    : wxVListBox(parent, id, wxDefaultPosition, wxSize(260, 300), wxBORDER_SUNKEN) {
  gui::TakeNoMoveKeysWhileEmpty(*this);
}

// The pointer is stored as given and read again at every measure and draw, so the bitmap must live
// as long as the list can be painted. The returned index is the entry's position, counted from 0.
int CBitmapListBox::AddBitmap(CDovBitmap* bitmap) {
  bitmaps_.push_back(bitmap);
  SetItemCount(bitmaps_.size());
  return static_cast<int>(bitmaps_.size()) - 1;
}

// Null is refused here, and an index outside the list changes nothing. After a true result the
// list no longer refers to the previous bitmap.
bool CBitmapListBox::SetListBitmap(int index, CDovBitmap* bitmap) {
  if (!bitmap || index < 0 || index >= static_cast<int>(bitmaps_.size())) return false;
  bitmaps_[index] = bitmap;
  // The entry's height follows its picture.
  RefreshAll();
  // The count is the same as before; setting it again makes the control work out its scroll range
  // with the new height.
  SetItemCount(bitmaps_.size());
  Update();
  return true;
}

CDovBitmap* CBitmapListBox::GetListBitmap(int index) const {
  return index >= 0 && index < static_cast<int>(bitmaps_.size()) ? bitmaps_[index] : nullptr;
}

wxCoord CBitmapListBox::OnMeasureItem(size_t n) const {
  const CDovBitmap* b = n < bitmaps_.size() ? bitmaps_[n] : nullptr;
  // An entry without a picture still takes one pixel, so no row has a height of zero and the
  // indices stay in step with bitmaps_.
  return b && b->GetHeight() > 0 ? b->GetHeight() : 1;
}

void CBitmapListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
  CDovBitmap* b = n < bitmaps_.size() ? bitmaps_[n] : nullptr;
  if (!b) return;
  const wxBitmap picture = Rendered(*b);
  if (!picture.IsOk()) return;
  DrawBox box = ListEntrySize(picture.GetWidth(), picture.GetHeight(), rect.width);
  box.x = rect.x;
  box.y = rect.y;
  DrawScaled(dc, picture, box);
  // The frame is drawn after the picture so that it is not covered, and is inset by one pixel
  // because the pen is two wide. An entry without a picture has returned earlier and shows no
  // frame.
  if (IsSelected(n)) {
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT), 2));
    dc.DrawRectangle(rect.x + 1, rect.y + 1, rect.width - 1, rect.height - 1);
  }
}

// ---- CBitmapFileDialog ----

std::string AnyCaseWildcard(const std::string& wildcard) {
  std::vector<std::string> fields;
  for (size_t at = 0;;) {
    // Text after the last bar is stored before the loop ends, so there is at least one field, even
    // for an empty wildcard.
    const size_t bar = wildcard.find('|', at);
    fields.push_back(wildcard.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
  // Every second field is a pattern list ("*.bmp;*.dib"); each pattern becomes one per case of its
  // extension's letters (the file control matches with case, and lists the union).
  for (size_t i = 1; i < fields.size(); i += 2) {
    std::string out;
    size_t from = 0;
    // The `<=` lets an empty list or a trailing ';' run once more with an empty pattern; substr
    // allows a start equal to the length.
    while (from <= fields[i].size()) {
      const size_t semi = fields[i].find(';', from);
      const std::string pattern = fields[i].substr(from, semi == std::string::npos ? std::string::npos : semi - from);
      const size_t dot = pattern.find_last_of('.');
      std::vector<size_t> letters;
      if (dot != std::string::npos)
        for (size_t k = dot + 1; k < pattern.size(); ++k)
          if (std::isalpha(static_cast<unsigned char>(pattern[k]))) letters.push_back(k);
      if (letters.size() > 6) letters.clear();  // long extensions keep their one spelling
      // Each bit of the mask sets the case of one letter. For "*.bmp" there are 8 variants: mask 0
      // gives "*.bmp", mask 1 "*.Bmp" and mask 7 "*.BMP". Digits do not count, so "*.mp3" gives 4,
      // and "*.*" has no letters and passes through once. With at most 6 letters a pattern yields
      // no more than 64 variants.
      for (unsigned mask = 0; mask < (1u << letters.size()); ++mask) {
        std::string variant = pattern;
        for (size_t k = 0; k < letters.size(); ++k) {
          const auto c = static_cast<unsigned char>(variant[letters[k]]);
          variant[letters[k]] = static_cast<char>((mask >> k & 1) ? std::toupper(c) : std::tolower(c));
        }
        if (!out.empty()) out += ';';
        out += variant;
      }
      if (semi == std::string::npos) break;
      from = semi + 1;
    }
    fields[i] = out;
  }
  std::string joined;
  // The number of fields has not changed, so each description still stands before its own pattern
  // list.
  for (size_t i = 0; i < fields.size(); ++i) joined += (i ? "|" : "") + fields[i];
  return joined;
}

CBitmapFileDialog::CBitmapFileDialog(wxWindow* parent, const std::string& defaultExt, const std::string& fileName,
                                     const std::string& filter)
    : wxDialog(parent, wxID_ANY, "Open", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      defaultExt_(defaultExt) {
  // The filter's "||" end marker is not a pattern pair of its own.
  std::string wildcard = filter;
  while (!wildcard.empty() && wildcard.back() == '|') wildcard.pop_back();
  // Names from other systems often end in ".BMP" or ".Bmp": the patterns match in any case.
  wildcard = AnyCaseWildcard(wildcard);
  files_ = new wxGenericFileCtrl(this, wxID_ANY, wxGetCwd(), ToolkitPath(fileName), WxText(wildcard),
                                 wxFC_OPEN, wxDefaultPosition, wxSize(420, 320));
  auto* previewBox = new wxStaticBoxSizer(wxVERTICAL, this, "Preview");
  previewWnd_ = new wxWindow(previewBox->GetStaticBox(), 1301, wxDefaultPosition, wxSize(160, 160));
  // This style leaves the whole background to the paint handler, which must therefore clear the
  // window itself.
  previewWnd_->SetBackgroundStyle(wxBG_STYLE_PAINT);
  previewBox->Add(previewWnd_, 1, wxEXPAND | wxALL, 4);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(files_, 1, wxEXPAND | wxALL, 6);
  row->Add(previewBox, 0, wxEXPAND | wxALL, 6);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(row, 1, wxEXPAND);
  top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
  SetSizerAndFit(top);

  files_->Bind(wxEVT_FILECTRL_SELECTIONCHANGED, &CBitmapFileDialog::OnSelection, this);
  files_->Bind(wxEVT_FILECTRL_FOLDERCHANGED, &CBitmapFileDialog::OnFolderOrFilter, this);
  files_->Bind(wxEVT_FILECTRL_FILTERCHANGED, &CBitmapFileDialog::OnFolderOrFilter, this);
  files_->Bind(wxEVT_FILECTRL_FILEACTIVATED, &CBitmapFileDialog::OnActivated, this);
  // OnOk does not skip the event, so the dialog's own handling of OK does not run and the dialog
  // closes only when the file exists. Cancel keeps the default handling.
  Bind(wxEVT_BUTTON, &CBitmapFileDialog::OnOk, this, wxID_OK);
  previewWnd_->Bind(wxEVT_PAINT, &CBitmapFileDialog::OnPaintPreview, this);
}

CBitmapFileDialog::~CBitmapFileDialog() = default;

std::string CBitmapFileDialog::GetPath() const {
  wxFileName name(files_->GetPath());
  // With the default extension "bmp" a typed "logo" becomes "logo.bmp". OnOk tests this completed
  // path, so a file named just "logo" cannot be chosen while an extension is set.
  if (!name.HasExt() && !defaultExt_.empty()) name.SetExt(WxText(defaultExt_));
  return FileSystemPath(name.GetFullPath());
}

void CBitmapFileDialog::PreviewPath(const std::string& path) {
  // The old picture is dropped first, so a file that is not previewed leaves preview_ empty
  // instead of showing the previous selection.
  preview_.Reset();
  // Only .bmp files are previewed; a damaged one shows why it cannot be.
  if (IsBitmapPath(path)) preview_.Reset(new CDovBitmap(path));
  previewWnd_->Refresh();
}

void CBitmapFileDialog::OnSelection(wxFileCtrlEvent&) {
  PreviewPath(files_->GetFilename().empty() ? std::string() : FileSystemPath(files_->GetPath()));
}

void CBitmapFileDialog::OnFolderOrFilter(wxFileCtrlEvent&) {
  preview_.Reset();
  previewWnd_->Refresh();
}

void CBitmapFileDialog::OnActivated(wxFileCtrlEvent&) {
  // Activating a file calls OnOk with a made-up event, so it has to pass the same existence test
  // as the button.
  wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
  OnOk(ok);
}

void CBitmapFileDialog::OnOk(wxCommandEvent&) {
  // The file must exist.
  if (files_->GetFilename().empty() || !wxFileName::FileExists(ToolkitPath(GetPath()))) {
    wxBell();
    return;
  }
  EndModal(wxID_OK);
}

void CBitmapFileDialog::OnPaintPreview(wxPaintEvent&) {
  wxPaintDC dc(previewWnd_);
  dc.SetBackground(wxBrush(previewWnd_->GetParent()->GetBackgroundColour()));
  dc.Clear();
  const wxSize size = previewWnd_->GetClientSize();
  // PreviewMessage must return 57382 or 0 only when there is a bitmap, because both of those paths
  // dereference preview_.
  const unsigned message = PreviewMessage(preview_.get());
  if (message != 0) {
    dc.SetTextForeground(*wxRED);
    dc.SetBackgroundMode(wxTRANSPARENT);
    // The message, then why on the lines below it, broken to the preview's width.
    const std::string reason = message == 57382 ? preview_->GetLoadReason() : std::string();
    // The width is reduced by 8 so that the centred lines keep about 4 pixels free on each side.
    // WrappedLines starts each line with a break, so the reason begins below the message.
    dc.DrawLabel(BitmapMessageText(message) + WrappedLines(dc, WxText(reason), size.x - 8), wxRect(size),
                 wxALIGN_CENTER);
    return;
  }
  const wxBitmap picture = Rendered(*preview_);
  DrawScaled(dc, picture, FitPreview(picture.GetWidth(), picture.GetHeight(), 0, 0, size.x, size.y));
}

// ---- CBitmapPickerDlg ----

CBitmapPickerDlg::CBitmapPickerDlg(wxWindow* parent, CBitmapPool& pool, const KVFDocument* doc, ReplaceFn replace)
    : wxDialog(parent, wxID_ANY, "Bitmap picker"), pool_(pool), picker_(pool), replace_(std::move(replace)) {
  list_ = new CBitmapListBox(this, 1316);
  auto* description = new wxStaticBoxSizer(wxVERTICAL, this, "Description");
  auto* text = new wxStaticText(description->GetStaticBox(), wxID_ANY,
                                "Double-click a bitmap to replace that bitmap by a new bitmap into the kvf-file.");
  text->Wrap(180);
  description->Add(text, 0, wxEXPAND | wxALL, 4);
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxEXPAND | wxBOTTOM, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxEXPAND | wxBOTTOM, 12);
  buttons->Add(description, 0, wxEXPAND);
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(list_, 1, wxEXPAND | wxALL, 8);
  top->Add(buttons, 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(top);

  {
    // The busy cursor lasts until the end of this block. Open comes before the loop, so the list
    // shows the pool as Open leaves it, and entries are added in pool order, which makes a list
    // index valid as a pool index.
    wxBusyCursor wait;
    picker_.Open(doc);
    for (int i = 0; i < pool.GetCount(); ++i) list_->AddBitmap(pool.GetBitmap(i));
  }
  list_->Bind(wxEVT_LISTBOX_DCLICK, &CBitmapPickerDlg::OnDoubleClick, this);
  Bind(wxEVT_BUTTON, &CBitmapPickerDlg::OnOk, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CBitmapPickerDlg::OnCancel, this, wxID_CANCEL);
}

void CBitmapPickerDlg::ReplaceFromFile(int index, const std::string& path) {
  std::string reason;
  // A result other than 0 means the file could not be loaded; the user is told why and the list
  // entry stays as it was.
  if (picker_.LoadReplacement(index, path, &reason) != 0) {
    gui::AskQuestion(this, WxText(WithLoadReason(BitmapMessageText(57382), reason)), "KestroEdit", wxOK | wxICON_WARNING);
    return;
  }
  // The entry is pointed at the pool's present bitmap, since the list would otherwise go on
  // drawing from the pointer it was given earlier.
  list_->SetListBitmap(index, pool_.GetBitmap(index));
}

void CBitmapPickerDlg::OnDoubleClick(wxCommandEvent&) {
  const int index = list_->GetSelection();
  // GetSelection gives -1 when nothing is selected, for instance after a double-click in an empty
  // list.
  if (index < 0) return;
  CBitmapFileDialog dlg(this, "bmp", "", "Windows Bitmap Files (*.bmp)|*.bmp||");
  if (dlg.ShowModal() != wxID_OK) return;
  ReplaceFromFile(index, dlg.GetPath());
}

// The list draws the picker's pictures, and hiding the dialog redraws it (the focus leaves it): the
// dialog goes first, then the picker hands on or frees the pictures the list showed.
void CBitmapPickerDlg::OnOk(wxCommandEvent&) {
  EndModal(wxID_OK);
  picker_.Ok(replace_);
}

void CBitmapPickerDlg::OnCancel(wxCommandEvent&) {
  // EndModal hides the dialog but does not destroy it, so picker_ can still be used on the next
  // line. Escape and the window's close box also arrive here, as wxID_CANCEL.
  EndModal(wxID_CANCEL);
  picker_.Cancel();
}

}  // namespace kestro::app
