# The installer's file copy against dd and cp on one big file; a plain
# main(), since it times whole commands side by side in one run.
# Included from bench/CMakeLists.txt after the `benchmarks` target exists.
add_executable(copy_bench ${CMAKE_CURRENT_LIST_DIR}/copy_bench.cpp)
target_link_libraries(copy_bench PRIVATE install_core)
add_dependencies(benchmarks copy_bench)
