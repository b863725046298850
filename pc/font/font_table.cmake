# The 8x8 text font, taken at build time from the console font that Debian's
# console-setup-linux package installs and rearranged into PC code page 437.
# add_font_table(VAR) builds the generator, which runs only during the build,
# and sets VAR to the generated source that holds the glyphs.
set(PC_FONT_FILE /usr/share/consolefonts/Lat15-VGA8.psf.gz
    CACHE FILEPATH "Gzipped 8x8 PSF console font that the font table is built from")
if(NOT EXISTS ${PC_FONT_FILE})
  message(FATAL_ERROR "the console font ${PC_FONT_FILE} is missing; "
                      "install the Debian package console-setup-linux (scripts/setup does).")
endif()
find_program(GZIP gzip REQUIRED)

function(add_font_table out_var)
  add_executable(make_font_table ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/make_font_table.cpp)
  # Kept out of bin/.
  set_target_properties(make_font_table PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

  get_filename_component(font_name ${PC_FONT_FILE} NAME)
  string(REGEX REPLACE "\\.gz$" "" font_name ${font_name})
  set(font_psf ${CMAKE_CURRENT_BINARY_DIR}/${font_name})
  set(font_table ${CMAKE_CURRENT_BINARY_DIR}/font_glyphs.cpp)
  add_custom_command(
    OUTPUT ${font_psf}
    COMMAND ${GZIP} -dc ${PC_FONT_FILE} > ${font_psf}
    DEPENDS ${PC_FONT_FILE}
    COMMENT "Unpacking the console font ${PC_FONT_FILE}"
    VERBATIM)
  add_custom_command(
    OUTPUT ${font_table}
    COMMAND make_font_table ${font_psf} ${font_table}
    DEPENDS make_font_table ${font_psf}
    COMMENT "Arranging the console font in code page 437"
    VERBATIM)
  set(${out_var} ${font_table} PARENT_SCOPE)
endfunction()
