# The System object (start-up, calibration, configuration load and reload, event dispatch, error
# screens, revert, memory clean-up screen), the splash animation, and the stand-in for the
# user-interface side until the controller exists.

set(KESTRO_FWSYSTEM_SOURCES
  src/system/settings_block.cpp
  src/system/splash_animation.cpp
  src/system/stub_screens.cpp
  src/system/system.cpp
  src/system/system_calibration.cpp
  src/system/system_events.cpp
  src/system/system_load.cpp
)

# kestro_fwsystem_variant(<name> RUNTIME <runtime library> [GREY]): the System for one build, over
# the runtime of the same build.
function(kestro_fwsystem_variant name)
  cmake_parse_arguments(A "GREY" "RUNTIME" "" ${ARGN})
  kestro_library(${name} SOURCES ${KESTRO_FWSYSTEM_SOURCES}
    PUBLIC_LIBS ${A_RUNTIME} kestro_common)
  if(A_GREY)
    target_compile_definitions(${name} PUBLIC KESTRO_FIRMWARE_GREY=1)
  endif()
endfunction()

kestro_fwsystem_variant(kestro_fwsystem RUNTIME kestro_fwruntime)
kestro_fwsystem_variant(kestro_fwsystem_grey RUNTIME kestro_fwruntime_grey GREY)
