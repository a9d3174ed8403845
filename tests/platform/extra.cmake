# The X client that the end-to-end typing test types into.
add_executable(velmora_typing_target ${dir}/typing_target/main.cpp)
target_link_libraries(velmora_typing_target PRIVATE Qt5::Widgets)
add_dependencies(${exe} velmora_typing_target)
