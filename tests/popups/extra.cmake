# The voice windows on a real X display, in a process of their own
# (tst_VoiceWindowsOnX11 drives it), and the desktop it runs on: the
# whole-program test's Xvfb and openbox, and the platform tests' typing target.
add_executable(velmora_windows_on_x11 ${dir}/windows_on_x11/main.cpp)
target_include_directories(velmora_windows_on_x11 PRIVATE ${dir} ${CMAKE_CURRENT_SOURCE_DIR}/platform)
target_link_libraries(velmora_windows_on_x11 PRIVATE velmora_fakes velmora_core fake_hidapi Qt5::Test PkgConfig::XCB)

target_sources(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/system/XDesktop.cpp)
target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/system ${CMAKE_CURRENT_SOURCE_DIR}/platform)
add_dependencies(${exe} velmora_windows_on_x11 velmora_typing_target)
target_link_libraries(${exe} PRIVATE PkgConfig::XCB)
target_compile_definitions(${exe} PRIVATE
  VELMORA_WINDOWS_ON_X11="$<TARGET_FILE:velmora_windows_on_x11>"
  VELMORA_TYPING_TARGET="$<TARGET_FILE:velmora_typing_target>")
add_dependencies(${exe} velmora_slow_framing_wm)
target_compile_definitions(${exe} PRIVATE VELMORA_SLOW_FRAMING_WM="$<TARGET_FILE:velmora_slow_framing_wm>")
