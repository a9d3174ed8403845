# The whole-program test's pieces: the simulated mouse as a library preloaded
# into the real program, and the relay and the maker's server as programs.

# The fake hidapi (with its udev monitor calls) and the simulated mouse, with
# their own copies of the two program files they need; only the hid_* and the
# udev monitor functions are exported, so the program keeps its own service
# configuration and logging.
add_library(velmora_mouse_preload SHARED
  ${dir}/preload/Preload.cpp
  ${dir}/preload/MouseDriver.cpp ${dir}/preload/MouseDriver.h
  ${dir}/preload/MouseEvents.cpp ${dir}/preload/MouseEvents.h
  ${dir}/preload/WidgetProbe.cpp ${dir}/preload/WidgetProbe.h ${dir}/EventLine.h
  ${CMAKE_CURRENT_SOURCE_DIR}/fakes/hidapi/FakeHidapi.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fakes/hidapi/FakeUdev.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fakes/mouse/SimulatedMouse.cpp
  ${CMAKE_SOURCE_DIR}/src/app/ServiceConfig.cpp
  ${CMAKE_SOURCE_DIR}/src/app/Logging.cpp)
target_include_directories(velmora_mouse_preload PRIVATE ${dir}
  ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/fakes ${HIDAPI_INCLUDE_DIRS} ${LIBUDEV_INCLUDE_DIRS})
target_link_libraries(velmora_mouse_preload PRIVATE Qt5::Core Qt5::Widgets Threads::Threads ${CMAKE_DL_LIBS})
target_link_options(velmora_mouse_preload PRIVATE
  -Wl,--version-script=${dir}/preload/exports.map -Wl,--no-undefined)
set_target_properties(velmora_mouse_preload PROPERTIES
  POSITION_INDEPENDENT_CODE ON LINK_DEPENDS ${dir}/preload/exports.map)

add_executable(velmora_fake_relay ${dir}/peers/fake_relay.cpp)
target_link_libraries(velmora_fake_relay PRIVATE velmora_fakes velmora_core)
target_include_directories(velmora_fake_relay PRIVATE ${dir})
add_executable(velmora_fake_server ${dir}/peers/fake_server.cpp)
target_link_libraries(velmora_fake_server PRIVATE velmora_fakes velmora_core)
target_include_directories(velmora_fake_server PRIVATE ${dir})

add_dependencies(${exe} velmora velmora_mouse_preload velmora_fake_relay velmora_fake_server
  velmora_typing_target velmora_slow_framing_wm velmora_windows_on_x11)
target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/platform)
# The desktop's own look-ups (XDesktop, the typing target) speak xcb.
target_link_libraries(${exe} PRIVATE PkgConfig::XCB)
target_compile_definitions(${exe} PRIVATE
  VELMORA_BUILD_DIR="${CMAKE_BINARY_DIR}"
  VELMORA_CMAKE="${CMAKE_COMMAND}"
  VELMORA_MOUSE_PRELOAD="$<TARGET_FILE:velmora_mouse_preload>"
  VELMORA_FAKE_RELAY="$<TARGET_FILE:velmora_fake_relay>"
  VELMORA_FAKE_SERVER="$<TARGET_FILE:velmora_fake_server>"
  VELMORA_TYPING_TARGET="$<TARGET_FILE:velmora_typing_target>"
  VELMORA_SLOW_FRAMING_WM="$<TARGET_FILE:velmora_slow_framing_wm>"
  VELMORA_WINDOWS_ON_X11="$<TARGET_FILE:velmora_windows_on_x11>")
