# The panel editor (included from CMakeLists.txt).
#   kestro_panel_core    the panel view's logic without windows: grids, selection, hit zones, moving
#                        and resizing, keys, editing commands, status texts, auto-grid rules;
#                        tested headless in tests/panel
#   kestro_panel_editor  panel document, child frame and view, the wxDC canvas, the auto-grid dialog

kestro_library(kestro_panel_core SOURCES
  src/core/add_panel.cpp
  src/core/auto_grid.cpp
  src/core/element_snapshot.cpp
  src/core/panel_commands.cpp
  src/core/panel_editor.cpp
  src/core/panel_drop.cpp
  src/core/panel_grids.cpp
  PUBLIC_LIBS kestro_editor_core kestro_model kestro_strings
)

if(KESTRO_BUILD_GUI)
  kestro_library(kestro_panel_editor SOURCES
    src/gui/auto_grid_dlg.cpp
    src/gui/dc_canvas.cpp
    src/gui/panel_drag.cpp
    src/gui/panel_hooks.cpp
    src/gui/panel_view.cpp
    PUBLIC_LIBS kestro_panel_core kestro_editor_ui
  )
  # The canvas sets how the toolkit's cairo context renders text.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
  target_link_libraries(kestro_panel_editor PRIVATE PkgConfig::CAIRO)
endif()
