# Read by cpack before it makes the packages (CPACK_PROJECT_CONFIG_FILE):
# plot3d-displays depends on plot3d and on the libraries its modules
# link, as dpkg-shlibdeps finds them in the built modules.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_DEBIAN_DISPLAYS_PACKAGE_DEPENDS MATCHES ", ")
  find_program(DPKG_SHLIBDEPS dpkg-shlibdeps REQUIRED)
  # dpkg-shlibdeps wants a debian/control to stand beside; an empty one does.
  string(RANDOM LENGTH 8 scratch_name)
  set(scratch ${CPACK_PACKAGE_DIRECTORY}/_shlibdeps-${scratch_name})
  file(MAKE_DIRECTORY ${scratch}/debian)
  file(WRITE ${scratch}/debian/control "")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${DPKG_SHLIBDEPS} -O ${CPACK_PACKAGE_MODULES}
    WORKING_DIRECTORY ${scratch}
    OUTPUT_VARIABLE shlibdeps
    ERROR_VARIABLE shlibdeps_errors
    RESULT_VARIABLE shlibdeps_status)
  file(REMOVE_RECURSE ${scratch})
  if(NOT shlibdeps_status EQUAL 0 OR NOT shlibdeps MATCHES "shlibs:Depends=([^\n]*)")
    message(FATAL_ERROR "dpkg-shlibdeps on the modules failed: ${shlibdeps_errors}")
  endif()
  set(CPACK_DEBIAN_DISPLAYS_PACKAGE_DEPENDS "${CPACK_DEBIAN_DISPLAYS_PACKAGE_DEPENDS}, ${CMAKE_MATCH_1}")
endif()
