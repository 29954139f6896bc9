// The user-interface side with the real controller (see controller_screens.h).

#include "kestro/screens/controller_screens.h"

#include "kestro/screens/user_interface.h"

namespace kestro::firmware {

CControllerScreens::CControllerScreens(IControllerParts* parts) : m_parts(parts ? parts : &m_standIn) {}

IUserInterface* CControllerScreens::CreateUserInterface(CWidget* root, CKVFStore* store) {
  return new CUserInterface(root, store, *m_parts);
}

}  // namespace kestro::firmware
