# A small program built on the application object, started as a child process by the
# single-instance tests.
add_executable(velmora_app_helper ${dir}/helper/AppHelper.cpp)
target_link_libraries(velmora_app_helper PRIVATE velmora_core fake_hidapi)
add_dependencies(${exe} velmora_app_helper)
target_compile_definitions(${exe} PRIVATE
  VELMORA_APP_HELPER="$<TARGET_FILE:velmora_app_helper>")
# The resource test walks res/ in the source tree.
target_compile_definitions(${exe} PRIVATE VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
