# The X client that the end-to-end typing test types into (the GTK ones are
# Python scripts, run from the source tree); it also stands in for a run of
# the program that dies while keycodes are borrowed.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
add_executable(velmora_typing_target ${dir}/typing_target/main.cpp)
target_link_libraries(velmora_typing_target PRIVATE velmora_core fake_hidapi Qt5::Widgets PkgConfig::XCB)
add_dependencies(${exe} velmora_typing_target)
target_link_libraries(${exe} PRIVATE PkgConfig::XCB ${X11_Xi_LIB})
target_compile_definitions(${exe} PRIVATE VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
