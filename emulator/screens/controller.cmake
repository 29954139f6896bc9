# The user-interface controller core: state, status bar, modes, event routing and message boxes,
# with the seam for the screens it drives (controller_parts.h) and their stand-ins.

set(KESTRO_FWCONTROLLER_SOURCES
  src/controller_screens.cpp
  src/message_box.cpp
  src/standin_parts.cpp
  src/user_interface.cpp
  src/user_interface_edits.cpp
  src/user_interface_clock.cpp
  src/user_interface_events.cpp
  src/user_interface_modes.cpp
)

# kestro_fwcontroller_variant(<name> SYSTEM <system library> [GREY]): the controller for one build,
# over the System (and runtime, widgets, core) of the same build. Event kinds, modes, keys and
# colours come from the build's traits.
function(kestro_fwcontroller_variant name)
  cmake_parse_arguments(A "GREY" "SYSTEM" "" ${ARGN})
  kestro_library(${name} SOURCES ${KESTRO_FWCONTROLLER_SOURCES}
    PUBLIC_LIBS ${A_SYSTEM} kestro_common)
  if(A_GREY)
    target_compile_definitions(${name} PUBLIC KESTRO_FIRMWARE_GREY=1)
  endif()
endfunction()

kestro_fwcontroller_variant(kestro_fwcontroller SYSTEM kestro_fwsystem)
# The grey build has no System of its own yet: its controller sources are compiled against the
# colour build's headers with the grey traits, which keeps them build-neutral. Nothing links it.
kestro_fwcontroller_variant(kestro_fwcontroller_grey_check SYSTEM kestro_fwsystem GREY)
