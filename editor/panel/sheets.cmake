# The property sheets: the rules without windows (kestro_sheets_core, tested headless in
# tests/sheets) and the sheets, pages and colour controls in wxWidgets (kestro_panel_sheets).
kestro_library(kestro_sheets_core SOURCES
  src/sheets_core/action_list_model.cpp
  src/sheets_core/colour_popup_model.cpp
  src/sheets_core/dial_model.cpp
  src/sheets_core/hard_key_model.cpp
  src/sheets_core/page_rules.cpp
  src/sheets_core/page_sets.cpp
  src/sheets_core/select_target_model.cpp
  src/sheets_core/sheet_controller.cpp
  PUBLIC_LIBS kestro_editor_core
)

if(KESTRO_BUILD_GUI)
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS xrc html xml core base)
  # The pages' and dialogs' layouts, compiled into the library.
  file(READ ${CMAKE_CURRENT_SOURCE_DIR}/resources/sheets.xrc KESTRO_SHEETS_XRC)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/resources/sheets_xrc.cpp.in
                 ${CMAKE_CURRENT_BINARY_DIR}/sheets_xrc.cpp @ONLY)
  kestro_library(kestro_panel_sheets SOURCES
    ${CMAKE_CURRENT_BINARY_DIR}/sheets_xrc.cpp
    src/sheets/action_art.cpp
    src/sheets/action_dialogs.cpp
    src/sheets/action_list_box.cpp
    src/sheets/action_page.cpp
    src/sheets/colour_controls.cpp
    src/sheets/colour_convert_dlg.cpp
    src/sheets/hardkeys_page.cpp
    src/sheets/dial_control.cpp
    src/sheets/rf_page.cpp
    src/sheets/open_sheets.cpp
    src/sheets/pages.cpp
    src/sheets/icons_page.cpp
    src/sheets/image_list_box.cpp
    src/sheets/property_sheet.cpp
    src/sheets/sheet_host.cpp
    src/sheets/sheets.cpp
    src/sheets/state_bitmap_button.cpp
    src/sheets/test_ir_button.cpp
    PUBLIC_LIBS kestro_sheets_core kestro_editor_ui ${wxWidgets_LIBRARIES}
    PRIVATE_LIBS kestro_platform_sound
  )
  # The toolkit's own show state of the pages' attached controls (property_sheet.cpp).
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  target_link_libraries(kestro_panel_sheets PRIVATE PkgConfig::GTK3)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resources/sheets.xrc)
endif()
