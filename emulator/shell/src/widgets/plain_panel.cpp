/*
 * Provides a white panel that owns its name text and runs exchangeable clean-up routines when it
 * is destroyed.
 */
#include "kestro/firmware/widgets/plain_panel.h"

#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widgets/widget_colours.h"

namespace kestro::firmware {

namespace {

void DeleteNameView(CTextString* text) { delete text; }

// Shared by all panels; a routine set later also applies to names that were stored earlier.
CPlainPanel::TextRelease g_textRelease = DeleteNameView;
CPlainPanel::TreeRelease g_treeRelease = nullptr;

}  // namespace

void CPlainPanel::SetReleaseRoutines(TextRelease text, TreeRelease tree) {
  // Null restores plain deletion for texts, but means no tree clean-up at all.
  g_textRelease = text ? text : DeleteNameView;
  g_treeRelease = tree;
}

CPlainPanel::CPlainPanel(CWidget* parent, int16_t x, int16_t y, int16_t width, int16_t height)
    : CFrameWidget(parent, x, y, width, height) {
  constexpr uint8_t w = WidgetColours::kWhite;
  colors_[0] = colors_[1] = colors_[2] = colors_[3] = w;
}

CPlainPanel::~CPlainPanel() {
  // Nothing of the page paints while its parts are freed.
  Show(false);
  if (name_) g_textRelease(name_);
  name_ = nullptr;
  if (g_treeRelease) g_treeRelease(this, false);
}

void CPlainPanel::SetName(CTextString* name) {
  // Setting the same pointer again must not release it, or name_ would dangle.
  if (name_ && name_ != name) g_textRelease(name_);
  name_ = name;
}

}  // namespace kestro::firmware
