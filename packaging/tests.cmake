# The packaging's own checks: the manual pages, the menu entries and the
# metainfo pass their validators, and the Debian package, unpacked into a
# scratch root, runs both programs from the files it installs.  The
# sanitizer build leaves them out: they check files, not code.
if(SANITIZE)
  return()
endif()

find_program(MANDOC mandoc)
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(APPSTREAMCLI appstreamcli)
find_program(DPKG_DEB dpkg-deb)
find_program(LINTIAN lintian)

if(MANDOC)
  foreach(page plot3d.1 zed3d-install.1 imgtool.1)
    add_test(NAME packaging.man.${page} COMMAND ${MANDOC} -T lint -W warning ${CMAKE_CURRENT_SOURCE_DIR}/man/${page})
  endforeach()
endif()
if(DESKTOP_FILE_VALIDATE)
  add_test(NAME packaging.desktop_entries
           COMMAND ${DESKTOP_FILE_VALIDATE} ${desktop_files})
  # Hints are not failures, but none is expected.
  set_tests_properties(packaging.desktop_entries PROPERTIES FAIL_REGULAR_EXPRESSION "error|warning|hint")
endif()
if(APPSTREAMCLI)
  # Pedantic, so that its hints (an id that is not reverse-DNS, a
  # release without a description) fail the test too.
  add_test(NAME packaging.metainfo COMMAND ${APPSTREAMCLI} validate --no-net --pedantic ${metainfo_files})
endif()
if(DPKG_DEB)
  add_test(NAME packaging.debian_package
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/test_package ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR} "${LINTIAN}")
  # make package builds the programs once more in build/deb, with Debian's
  # build flags; the first time, that takes a while.
  set_tests_properties(packaging.debian_package PROPERTIES TIMEOUT 1800)
endif()
