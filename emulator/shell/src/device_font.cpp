/*
 * Holds a numbered font's handle from construction to destruction, when it goes back to the
 * hardware layer.
 */
#include "kestro/firmware/device_font.h"

#include "kestro/firmware/hardware.h"

namespace kestro::firmware {

CDeviceFont::CDeviceFont(int index) : handle_(GetFontHandle(index)), index_(index) {}
CDeviceFont::~CDeviceFont() { ReleaseFont(handle_); }
int CDeviceFont::GetCount() { return GetFontCount(); }

}  // namespace kestro::firmware
