# The IR code dialog, its test buttons and the preset sheet (wxWidgets), over kestro_ircodedb.
kestro_library(kestro_ircodedb_ui
  SOURCES gui/src/add_ir_dlg.cpp gui/src/advanced_prop.cpp
  PUBLIC_LIBS kestro_ircodedb kestro_panel_sheets kestro_editor_ui
  PRIVATE_LIBS kestro_platform)
target_include_directories(kestro_ircodedb_ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/gui/include)
