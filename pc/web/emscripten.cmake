# The browser build, configured with emcmake by the native build's `web`
# target: both programs compiled to WebAssembly over the same pc/ code as
# the native ones, the page around them, and the sample disk preloaded as
# drive A:.  No SDL, libpng or terminal; the page is the display.
#
#   WEB_OUTPUT_DIR   where the page goes (the native build's web/); the
#                    benchmark goes beside it, into web-bench/, so the
#                    served folder holds the page and nothing else
#   WEB_DISK_DIR     the sample disk the native build made
#   WEB_FONT_DIR     where the native build generated the font tables
foreach(variable WEB_OUTPUT_DIR WEB_DISK_DIR WEB_FONT_DIR)
  if(NOT ${variable})
    message(FATAL_ERROR "the browser build needs ${variable}; `make web` sets it")
  endif()
endforeach()

set(src ${PROJECT_SOURCE_DIR})
# The platform reports a bad line of an input script, a drive it cannot use
# or a lack of memory by exceptions, which the start-up catches and names;
# emscripten leaves catching them out unless asked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${WEB_OUTPUT_DIR})

# The platform as the native build compiles it, less what a browser tab
# cannot have (a controlling terminal, libpng, the native doors), which this
# folder replaces.
file(GLOB pc_sources CONFIGURE_DEPENDS ${src}/pc/*.cpp ${src}/pc/dos/*.cpp ${src}/pc/input/*.cpp ${src}/pc/keyboard/*.cpp)
list(FILTER pc_sources EXCLUDE REGEX "/pc/(png_frame|rgb_png|scaled_png)\\.cpp$")
# The one start-up, with this folder's displays and drives.
add_library(pc_web STATIC
  ${pc_sources}
  ${src}/pc/startup/memory_reserve.cpp
  ${src}/pc/startup/output_checks.cpp
  ${src}/pc/startup/program.cpp
  ${src}/pc/font/font.cpp
  ${src}/pc/font/text_image.cpp
  ${src}/pc/present/box.cpp
  ${src}/pc/present/palette.cpp
  ${src}/pc/present/pointer.cpp
  ${src}/pc/present/sharp_scale.cpp
  ${WEB_FONT_DIR}/font_glyphs_8.cpp
  ${WEB_FONT_DIR}/font_glyphs_16.cpp
  web_display.cpp
  web_keys.cpp
  web_program.cpp
  web_stubs.cpp
)
target_include_directories(pc_web PUBLIC ${src} PRIVATE ${src}/pc/font ${CMAKE_CURRENT_SOURCE_DIR}/compat)
# The GNU extensions the drive layer uses, which g++ declares for C++ anyway.
target_compile_definitions(pc_web PRIVATE PROJECT_VERSION="${PROJECT_VERSION}" _GNU_SOURCE)

# Every wait for input suspends the program (asyncify) and lets the browser
# run; the page reaches the file system for drive C: and the ZIP of it.
set(web_link_options
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH
  -sENVIRONMENT=web
  -sFORCE_FILESYSTEM
  -lidbfs.js
  "SHELL:--pre-js ${CMAKE_CURRENT_SOURCE_DIR}/pre.js"
)

# The programs' own sources, exactly as the native build compiles them.
file(GLOB plot3d_sources CONFIGURE_DEPENDS ${src}/plot3d/*.cpp ${src}/plot3d/plain/*.cpp)
add_executable(plot3d ${plot3d_sources})
target_link_libraries(plot3d PRIVATE pc_web)
# WebAssembly's SIMD, reached through emscripten's SSE2 headers, for the
# plotter's two-lane ways; and its saturating conversions of reals to
# integers, one instruction where the default is a test of the range and a
# branch around the trapping one.  The two differ only beyond the 32-bit
# range and on NaN, which none of the plotter's conversions meets (each
# clamps first or is shown in range), and which C++ leaves undefined.
set(plot3d_compile_options -ffp-contract=off -msimd128 -msse2 -mnontrapping-fptoint)
target_compile_options(plot3d PRIVATE ${plot3d_compile_options})
target_link_options(plot3d PRIVATE ${web_link_options})
set_target_properties(plot3d PROPERTIES SUFFIX .js)

file(GLOB install_sources CONFIGURE_DEPENDS ${src}/install/*.cpp)
add_executable(install_program ${install_sources})
target_link_libraries(install_program PRIVATE pc_web)
# The disk's pictures, archives and READ.ME; the native installer that the
# native disk also holds has no use in a browser.
set(disk_files INST.PAL INST1.IMG INST2.IMG INST2A.IMG READ.ME ZEDDEMO.ZIP ZEDEXPL1.ZIP ZEDDEMSR.ZIP ZEDENGSR.ZIP)
set(preload)
set(disk_paths)
foreach(name IN LISTS disk_files)
  list(APPEND preload "SHELL:--preload-file ${WEB_DISK_DIR}/${name}@/A/${name}")
  list(APPEND disk_paths ${WEB_DISK_DIR}/${name})
endforeach()
target_link_options(install_program PRIVATE ${web_link_options} ${preload})
set_target_properties(install_program PROPERTIES OUTPUT_NAME install SUFFIX .js LINK_DEPENDS "${disk_paths}")

# A view timed in the browser, beside the same source built natively.
get_filename_component(web_bench_dir ${WEB_OUTPUT_DIR} DIRECTORY)
set(web_bench_dir ${web_bench_dir}/web-bench)
add_executable(view_timing ${src}/bench/view_timing.cpp)
target_link_libraries(view_timing PRIVATE pc_web)
set(view_sources ${plot3d_sources})
list(FILTER view_sources EXCLUDE REGEX "/plot3d/main(_loop)?\\.cpp$")
target_sources(view_timing PRIVATE ${view_sources})
target_compile_options(view_timing PRIVATE ${plot3d_compile_options})
target_link_options(view_timing PRIVATE ${web_link_options})
set_target_properties(view_timing PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${web_bench_dir})
add_custom_command(
  OUTPUT ${web_bench_dir}/web_view.html
  COMMAND ${CMAKE_COMMAND} -E copy ${src}/bench/web_view.html ${web_bench_dir}/web_view.html
  DEPENDS ${src}/bench/web_view.html
  VERBATIM)
add_custom_target(bench_page ALL DEPENDS ${web_bench_dir}/web_view.html)

# The page itself.
set(page_files index.html page.css page.js zip.js)
set(page_outputs)
foreach(name IN LISTS page_files)
  add_custom_command(
    OUTPUT ${WEB_OUTPUT_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${src}/web/${name} ${WEB_OUTPUT_DIR}/${name}
    DEPENDS ${src}/web/${name}
    VERBATIM)
  list(APPEND page_outputs ${WEB_OUTPUT_DIR}/${name})
endforeach()
add_custom_target(page ALL DEPENDS ${page_outputs})
