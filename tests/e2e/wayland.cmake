# The native Wayland build end to end: its own harness (wl_harness.cpp), a
# client of the compositor with a backdrop, a virtual pointer and keyboard,
# and grim for the screen. Included from CMakeLists.txt once the program
# and the Wayland backend are built.
if(NOT TARGET ulmek_wayland_protocols)
  return()
endif()
pkg_check_modules(WLE2EDEPS REQUIRED IMPORTED_TARGET wayland-client xkbcommon)
add_executable(wl_harness wl_harness.cpp)
target_link_libraries(wl_harness PRIVATE ulmek_wayland_protocols PkgConfig::WLE2EDEPS)
# kwin's fake input, for the kwin_wayland row (plasma-wayland-protocols).
set(WL_FAKE_INPUT_XML /usr/share/plasma-wayland-protocols/fake-input.xml)
if(EXISTS "${WL_FAKE_INPUT_XML}")
  # The generated interface tables are C.
  enable_language(C)
  ulmek_wayland_protocol(wl_harness "${WL_FAKE_INPUT_XML}" fake-input)
  target_include_directories(wl_harness PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/protocols")
  target_compile_definitions(wl_harness PRIVATE ULMEK_KDE_FAKE_INPUT)
endif()

# compositor-gone ends the session: last.
set(WL_E2E_CASES start-position pixels fade moved-pixels click-through keys key-repeat drag info-box tooltips scale-change exit-label
    compositor-gone)
foreach(scale 1 2)
  set(case_args)
  foreach(c IN LISTS WL_E2E_CASES)
    list(APPEND case_args --case ${c})
  endforeach()
  add_test(NAME e2e-wayland.sway-scale${scale}
           COMMAND sh "${CMAKE_CURRENT_SOURCE_DIR}/sway_native_session.sh" --size 1280x1024
                   --scale ${scale} -- $<TARGET_FILE:wl_harness> --assets "${E2E_ASSETS}"
                   ${case_args} -- $<TARGET_FILE:ulmekruler>)
  set_tests_properties(e2e-wayland.sway-scale${scale} PROPERTIES
                       LABELS "e2e-wayland;e2e-desktops" TIMEOUT 180)
endforeach()

# kwin_wayland 5.27 natively (kwin_native_session.sh): kwin's fake input for
# clicks and keys, its screenshot interface at device resolution for the
# screen. At scale 2, and at 1.25, where kwin's fractional scaling
# (wp_fractional_scale_v1 with wp_viewporter) is what keeps the pixels
# exact. Not here: scale-change and compositor-gone, which ask sway
# (swaymsg).
if(EXISTS "${WL_FAKE_INPUT_XML}")
  foreach(scale 2 1.25)
    set(case_args)
    foreach(c start-position pixels fade moved-pixels click-through keys key-repeat drag info-box tooltips exit-label)
      list(APPEND case_args --case ${c})
    endforeach()
    add_test(NAME e2e-wayland.kwin-scale${scale}
             COMMAND sh "${CMAKE_CURRENT_SOURCE_DIR}/kwin_native_session.sh" --size 1280x1024
                     --scale ${scale} -- $<TARGET_FILE:wl_harness> --assets "${E2E_ASSETS}"
                     --input kwin
                     --screen-command "/usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/kwin_screenshot_native.py"
                     ${case_args} -- $<TARGET_FILE:ulmekruler>)
    set_tests_properties(e2e-wayland.kwin-scale${scale} PROPERTIES
                         LABELS "e2e-wayland;e2e-desktops" TIMEOUT 240)
  endforeach()
endif()
