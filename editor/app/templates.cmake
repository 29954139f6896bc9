# The template configurations of each family's template folder (home.kvf, device.kvf, macro.kvf and
# gallery.kvf), written at build time by kestro-make-templates and installed to
# share/kestro/templates/<folder>, where the editor looks for them.
add_executable(kestro-make-templates tools/make_templates.cpp)
target_compile_options(kestro-make-templates PRIVATE ${KESTRO_WARNINGS})
target_link_libraries(kestro-make-templates PRIVATE kestro_editor_core)

set(KESTRO_TEMPLATE_FOLDERS Quorin Velmar Zandor)
set(KESTRO_TEMPLATE_DIR ${CMAKE_CURRENT_BINARY_DIR}/templates)
set(KESTRO_TEMPLATE_FILES "")
foreach(folder IN LISTS KESTRO_TEMPLATE_FOLDERS)
  foreach(file home.kvf device.kvf macro.kvf gallery.kvf)
    list(APPEND KESTRO_TEMPLATE_FILES ${KESTRO_TEMPLATE_DIR}/${folder}/${file})
  endforeach()
endforeach()
add_custom_command(
  OUTPUT ${KESTRO_TEMPLATE_FILES}
  COMMAND kestro-make-templates ${KESTRO_TEMPLATE_DIR}
  DEPENDS kestro-make-templates
  COMMENT "Writing the template configurations"
  VERBATIM)
add_custom_target(kestro_templates ALL DEPENDS ${KESTRO_TEMPLATE_FILES})
set_target_properties(kestro_templates PROPERTIES KESTRO_TEMPLATE_DIR ${KESTRO_TEMPLATE_DIR})
install(DIRECTORY ${KESTRO_TEMPLATE_DIR}/ DESTINATION share/kestro/templates)
