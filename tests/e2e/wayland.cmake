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

# compositor-gone ends the session: last.
set(WL_E2E_CASES start-position pixels click-through keys drag info-box scale-change exit-label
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
