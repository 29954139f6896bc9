// The grey controller's message boxes, choice box and text editor.

#include "kestro/emugrey/grey_user_interface.h"

namespace kestro::firmware {

void CGreyUserInterface::ShowMessageBox(CDeviceFont* font, int lineCount, int16_t lineHeight, CTextString** lines,
                                        const int16_t* positions, CTextString* buttonText, CEventHandler* handler,
                                        int16_t top, int16_t height, int16_t buttonY, int16_t cancelY) {
  OpenMessageBox(font, lineCount, lineHeight, lines, positions, buttonText, nullptr, handler, top, height, buttonY,
                 cancelY);
}
void CGreyUserInterface::OpenMessageBox(CDeviceFont*, int, int16_t, CTextString**, const int16_t*, CTextString*,
                                        CTextString*, CEventHandler*, int16_t, int16_t, int16_t, int16_t) {}
void CGreyUserInterface::OpenChoiceBox(CTextString*, bool, CTextString*, bool, CTextString*, bool) {}
void CGreyUserInterface::OpenTextEditor(CEventHandler*, const CTextString*, CDeviceFont*, int32_t, int16_t, int16_t,
                                        int16_t, CBitmap*) {}
void CGreyUserInterface::CloseMessageBox(uint8_t) {}
void CGreyUserInterface::FreeBoxWidgets(int, int) {}

}  // namespace kestro::firmware
