# The wxWidgets parts of the editor (included from CMakeLists.txt when KESTRO_BUILD_GUI is on).
find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base)

kestro_library(kestro_editor_ui SOURCES
  src/gui/art.cpp
  src/gui/bitmap_dialogs.cpp
  src/gui/dialogs.cpp
  src/gui/doc_dialogs.cpp
  src/gui/drag_button.cpp
  src/gui/drag_window.cpp
  src/gui/document_host.cpp
  src/gui/editor_app.cpp
  src/gui/gallery_wnd.cpp
  src/gui/kvf_doc.cpp
  src/gui/link_probe.cpp
  src/gui/main_frame.cpp
  src/gui/mdi_area.cpp
  src/gui/pack_dialogs.cpp
  src/gui/save_dialogs.cpp
  src/gui/transfer_dlg.cpp
  src/gui/worker_dialog.cpp
  PUBLIC_LIBS kestro_editor_core kestro_gui_parts ${wxWidgets_LIBRARIES}
  PRIVATE_LIBS KVFUtil
)
# Users of the library see wxWidgets' headers and definitions too (its headers are not ours to warn on).
target_include_directories(kestro_editor_ui SYSTEM PUBLIC ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(kestro_editor_ui PUBLIC ${wxWidgets_DEFINITIONS}
                           $<$<CONFIG:Debug>:${wxWidgets_DEFINITIONS_DEBUG}>)
separate_arguments(KESTRO_WX_CXX_FLAGS UNIX_COMMAND "${wxWidgets_CXX_FLAGS}")
target_compile_options(kestro_editor_ui PUBLIC ${KESTRO_WX_CXX_FLAGS})

add_executable(KestroEdit src/program/main.cpp)
target_compile_options(KestroEdit PRIVATE ${KESTRO_WARNINGS})
# The panel editor registers its document template and the panel windows.
target_link_libraries(KestroEdit PRIVATE kestro_editor_ui kestro_panel_editor kestro_panel_sheets kestro_ircodedb_ui)
# The link library is installed beside the program's folder, in lib/.
set_target_properties(KestroEdit PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
install(TARGETS KestroEdit RUNTIME DESTINATION bin)

# Run Emulator starts the model's emulator from the table's path in the program folder
# ("Zandor/kestroemulator"): the colour emulator that is built is linked there, in the build tree for
# the tests and in the installation. The Ombrin family runs the same program from its own folder,
# where it takes the family's window class. The grey families' folders lead to the grey emulator in
# the build tree as in the installation (emulator/grey installs those links). The Yondel models'
# emulator is not built.
set(_links)
set(_emulators)
if(TARGET KestroEmulatorGrey)
  list(APPEND _emulators Quorin:KestroEmulatorGrey Velmar:KestroEmulatorGrey Hesket:KestroEmulatorGrey
                         Teskel:KestroEmulatorGrey)
endif()
if(TARGET KestroEmulator)
  list(APPEND _emulators Zandor:KestroEmulator Ombrin:KestroEmulator)
endif()
foreach(entry IN LISTS _emulators)
  string(REPLACE ":" ";" entry ${entry})
  list(GET entry 0 family)
  list(GET entry 1 program)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${family}/kestroemulator
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/${family}
    COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:${program}>
            ${CMAKE_CURRENT_BINARY_DIR}/${family}/kestroemulator
    DEPENDS ${program} VERBATIM)
  list(APPEND _links ${CMAKE_CURRENT_BINARY_DIR}/${family}/kestroemulator)
  if(program STREQUAL "KestroEmulator")
    install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${family}\")
      file(CREATE_LINK ../KestroEmulator \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${family}/kestroemulator\" SYMBOLIC)")
  endif()
endforeach()
if(_links)
  add_custom_target(kestro_editor_emulator_link ALL DEPENDS ${_links})
endif()
