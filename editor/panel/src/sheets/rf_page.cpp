// The RF page: IR or RF, and the channel and ID dials.
#include <wx/radiobut.h>
#include <wx/xrc/xmlres.h>

#include "kestro/panel/sheets/dial_control.h"
#include "kestro/panel/sheets/pages.h"

namespace kestro::panel {

// Keeps two dials and a pair of radio buttons in step through one state_ value. Creating the page
// window makes the dials, OnInitDialog fills state_ from m_nChannel and m_nId, and a later click
// or turn passes through state_ before it is written back to those members. The window has to be
// created before OnInitDialog runs, because that method uses both dial pointers.
CRFProp::CRFProp() : CPropertyPage("IDD_316") {}

wxWindow* CRFProp::CreatePageWindow(wxWindow* parent) {
  wxWindow* page = CPropertyPage::CreatePageWindow(parent);
  for (int id : {1245, 1246}) {
    auto* dial = new CDialControl(page, id);
    // The name is the id in text form, which must match the placeholder in the page's resource.
    wxXmlResource::Get()->AttachUnknownControl(std::to_string(id), dial, page);
    dial->SetId(id);
    (id == 1245 ? m_channelDial : m_idDial) = dial;
  }
  page->Layout();
  return page;
}

void CRFProp::OnInitDialog() {
  m_channelDial->SetCaption("CH");
  m_channelDial->SetCount(kRfChannelCount);
  m_idDial->SetCaption("ID");
  m_idDial->SetCount(kRfIdCount);
  state_ = OpenRfPage(m_nChannel, m_nId);
  // Comes before the handlers are bound, so the first display cannot mark the page as modified.
  ShowState();
  for (int id : {1243, 1244})
    Control(id)->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnModeChange(); });
  GetWindow()->Bind(EVT_DIAL, [this](wxCommandEvent&) { OnHScroll(); });
}

void CRFProp::ShowState() {
  if (auto* ir = wxDynamicCast(Control(1243), wxRadioButton)) ir->SetValue(state_.irChecked);
  if (auto* rf = wxDynamicCast(Control(1244), wxRadioButton)) rf->SetValue(!state_.irChecked);
  m_channelDial->SetPos(state_.channelPosition);
  m_idDial->SetPos(state_.idPosition);
  m_channelDial->SetActive(state_.dialsActive);
  m_idDial->SetActive(state_.dialsActive);
}

void CRFProp::OnModeChange() {
  SetModified(true);
  const auto* ir = wxDynamicCast(Control(1243), wxRadioButton);
  // Read before the switch, so that ChangeRfMode starts from the channel the user last set.
  state_.channelPosition = m_channelDial->GetPos();
  ChangeRfMode(state_, ir && ir->GetValue());
  m_nChannel = state_.channel;
  m_nId = state_.id;
  m_idDial->SetPos(state_.idPosition);
  m_channelDial->SetActive(state_.dialsActive);
  m_idDial->SetActive(state_.dialsActive);
}

void CRFProp::OnHScroll() {
  TurnRfDial(state_, m_channelDial->GetPos(), m_idDial->GetPos());
  m_nChannel = state_.channel;
  m_nId = state_.id;
  SetModified(true);
}

}  // namespace kestro::panel
