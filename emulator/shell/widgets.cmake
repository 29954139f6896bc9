# The firmware's widget library over the core: frames, buttons, panels, the progress bar, the text
# field and on-screen keyboard, the scrolling list, the spinner and the slider, and the striped
# panel the user-interface controllers put behind their menus and boxes.

set(KESTRO_FWWIDGETS_SOURCES
  src/widgets/edit_field.cpp
  src/widgets/frame_widget.cpp
  src/widgets/framed_button.cpp
  src/widgets/keyboard.cpp
  src/widgets/clipped_drawing.cpp
  src/widgets/plain_panel.cpp
  src/widgets/progress_bar.cpp
  src/widgets/scroll_list.cpp
  src/widgets/spinner.cpp
  src/widgets/state_button.cpp
  src/widgets/striped_panel.cpp
  src/widgets/widget_services.cpp
)
# The widgets only the grey build has.
set(KESTRO_FWWIDGETS_GREY_SOURCES
  src/widgets/framed_box.cpp
)

# kestro_fwwidgets_variant(<name> CORE <core library> [GREY]): the widgets for one build, over the
# core of the same build. The grey build adds its own differences to the same sources.
function(kestro_fwwidgets_variant name)
  cmake_parse_arguments(A "GREY" "CORE" "" ${ARGN})
  set(sources ${KESTRO_FWWIDGETS_SOURCES})
  if(A_GREY)
    list(APPEND sources ${KESTRO_FWWIDGETS_GREY_SOURCES})
  endif()
  kestro_library(${name} SOURCES ${sources}
    PUBLIC_LIBS ${A_CORE} kestro_common)
  if(A_GREY)
    target_compile_definitions(${name} PUBLIC KESTRO_FIRMWARE_GREY=1)
  endif()
endfunction()

kestro_fwwidgets_variant(kestro_fwwidgets CORE kestro_fwcore)
kestro_fwwidgets_variant(kestro_fwwidgets_grey CORE kestro_fwcore_grey GREY)
