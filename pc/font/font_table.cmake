# The 8- and 16-row text fonts, taken at build time from the console fonts
# that Debian's console-setup-linux package installs and rearranged into PC
# code page 437.  Each character comes from the first font of its list that
# has it: Lat15 keeps the look the programs always had, the others fill its
# gaps.
# add_font_table(VAR) builds the generator, which runs only during the build,
# and sets VAR to the generated sources that hold the glyphs.
set(PC_FONT_DIR /usr/share/consolefonts
    CACHE PATH "Where console-setup's gzipped PSF console fonts are")
set(PC_FONTS_8 Lat15-VGA8 Uni2-VGA8 Uni1-VGA8 Lat2-VGA8 Lat38-VGA8 Lat7-VGA8 FullGreek-VGA8 FullCyrSlav-VGA8
    Hebrew-VGA8 Arabic-VGA8
    CACHE STRING "The 8-row fonts, first choice first")
set(PC_FONTS_16 Lat15-VGA16 Uni2-VGA16 Uni1-VGA16 Lat2-VGA16 Lat38-VGA16 Lat7-VGA16 FullGreek-VGA16
    FullCyrSlav-VGA16 Hebrew-VGA16 Arabic-VGA16
    CACHE STRING "The 16-row fonts, first choice first")
foreach(font IN LISTS PC_FONTS_8 PC_FONTS_16)
  if(NOT EXISTS ${PC_FONT_DIR}/${font}.psf.gz)
    message(FATAL_ERROR "the console font ${PC_FONT_DIR}/${font}.psf.gz is missing; "
                        "install the Debian package console-setup-linux (scripts/setup does).")
  endif()
endforeach()
find_program(GZIP gzip REQUIRED)

function(add_font_table out_var)
  add_executable(make_font_table ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/make_font_table.cpp)
  # Kept out of bin/.
  set_target_properties(make_font_table PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

  set(tables)
  foreach(rows 8 16)
    set(unpacked)
    foreach(font IN LISTS PC_FONTS_${rows})
      set(psf ${CMAKE_CURRENT_BINARY_DIR}/fonts/${font}.psf)
      add_custom_command(
        OUTPUT ${psf}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/fonts
        COMMAND ${GZIP} -dc ${PC_FONT_DIR}/${font}.psf.gz > ${psf}
        DEPENDS ${PC_FONT_DIR}/${font}.psf.gz
        COMMENT "Unpacking the console font ${font}"
        VERBATIM)
      list(APPEND unpacked ${psf})
    endforeach()
    if(rows EQUAL 8)
      set(array pc_font_glyphs)
    else()
      set(array pc_font_glyphs_16)
    endif()
    set(table ${CMAKE_CURRENT_BINARY_DIR}/font_glyphs_${rows}.cpp)
    add_custom_command(
      OUTPUT ${table}
      COMMAND make_font_table ${rows} ${array} ${table} ${unpacked}
      DEPENDS make_font_table ${unpacked}
      COMMENT "Arranging the ${rows}-row console fonts in code page 437"
      VERBATIM)
    list(APPEND tables ${table})
  endforeach()
  set(${out_var} ${tables} PARENT_SCOPE)
endfunction()
