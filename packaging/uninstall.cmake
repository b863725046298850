# make uninstall: removes the files that make install wrote, as listed in
# its manifest (one path a line, DESTDIR included), and then the
# directories of this project's own that they leave empty (lib/plot3d,
# share/plot3d/disk, share/doc/plot3d...).  Directories that other
# packages share, such as bin/ or share/man/man1/, stay.
#
#   cmake -DMANIFEST=build/installed-files.txt -P packaging/uninstall.cmake
if(NOT MANIFEST OR NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "uninstall: no manifest of an installation (MANIFEST=${MANIFEST})")
endif()
file(STRINGS "${MANIFEST}" installed)
set(own_directories)
foreach(file IN LISTS installed)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
  endif()
  # The nearest directory named plot3d above the file, and those between.
  get_filename_component(directory "${file}" DIRECTORY)
  if("${directory}/" MATCHES "/plot3d/")
    while(NOT directory MATCHES "/plot3d$" AND directory MATCHES "/plot3d/")
      list(APPEND own_directories "${directory}")
      get_filename_component(directory "${directory}" DIRECTORY)
    endwhile()
    list(APPEND own_directories "${directory}")
  endif()
endforeach()
# Deepest first, so that a parent is emptied before it is tried.
list(REMOVE_DUPLICATES own_directories)
list(SORT own_directories ORDER DESCENDING)
foreach(directory IN LISTS own_directories)
  file(GLOB left "${directory}/*" "${directory}/.*")
  if(IS_DIRECTORY "${directory}" AND NOT left)
    execute_process(COMMAND rmdir "${directory}")
  endif()
endforeach()
