#include "kestro/app/editor_host.h"

#include <cstdlib>

namespace kestro::app {

namespace {
IEditorHost* g_host = nullptr;
}

IEditorHost& EditorHost() {
  if (!g_host) std::abort();  // a program bug: used before the application object exists
  return *g_host;
}

void SetEditorHost(IEditorHost* host) { g_host = host; }

}  // namespace kestro::app
