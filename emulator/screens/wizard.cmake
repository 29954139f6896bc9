# The code-database setup wizard (pages, step machine, automatic search) over the real screens.

# The wizard itself, over IWizardHost (also compiled into the grey build's wizard, emulator/grey).
set(KESTRO_FWWIZARD_CORE_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/setup_wizard.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/setup_wizard_steps.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/setup_wizard_search.cpp
  CACHE INTERNAL "")
# With the colour controller as its host.
set(KESTRO_FWWIZARD_SOURCES ${KESTRO_FWWIZARD_CORE_SOURCES} src/setup_wizard_colour.cpp)

# kestro_fwwizard_variant(<name> SCREENS <screens library> [GREY])
function(kestro_fwwizard_variant name)
  cmake_parse_arguments(A "GREY" "SCREENS" "" ${ARGN})
  kestro_library(${name} SOURCES ${KESTRO_FWWIZARD_SOURCES} PUBLIC_LIBS ${A_SCREENS} kestro_codedb_rows)
  if(A_GREY)
    target_compile_definitions(${name} PUBLIC KESTRO_FIRMWARE_GREY=1)
  endif()
endfunction()

kestro_fwwizard_variant(kestro_fwwizard SCREENS kestro_fwscreens)
# Compiled with the grey traits to keep the sources build-neutral; nothing links it.
kestro_fwwizard_variant(kestro_fwwizard_grey_check SCREENS kestro_fwscreens_grey_check GREY)
