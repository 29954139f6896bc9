# The IR code dialog, its test buttons and the preset sheet (wxWidgets), over kestro_ircodedb.
kestro_library(kestro_ircodedb_ui
  SOURCES gui/src/add_ir_dlg.cpp gui/src/advanced_prop.cpp
  PUBLIC_LIBS kestro_ircodedb kestro_panel_sheets kestro_editor_ui
  PRIVATE_LIBS kestro_platform)
target_include_directories(kestro_ircodedb_ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/gui/include)
# The busy box is made modal through the toolkit (add_ir_dlg.cpp).
find_package(PkgConfig REQUIRED)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
target_link_libraries(kestro_ircodedb_ui PRIVATE PkgConfig::GTK3)
