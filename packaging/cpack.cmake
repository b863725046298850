# `make package`: two Debian packages of what the install rules put in
# place, under /usr.
#
#   plot3d           the programs, the sample disk, the manual pages and
#                    the desktop's files: with libpng and zlib alone, as a
#                    headless machine needs them
#   plot3d-displays  the window and terminal picture modules, with SDL2,
#                    libchafa and GLib; plot3d recommends it
#
# plot3d's library dependencies come from dpkg-shlibdeps through CPack.
# The modules' come from dpkg-shlibdeps as well, run by
# cpack_project.cmake: CPack's own run would also add ldconfig calls as
# maintainer scripts for anything under /usr/lib, which private modules
# loaded by their path do not need.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plot3d)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "${PROJECT_MAINTAINER}")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL main displays)
set(CPACK_DEBIAN_MAIN_PACKAGE_NAME plot3d)
set(CPACK_DEBIAN_DISPLAYS_PACKAGE_NAME plot3d-displays)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_MAIN_DESCRIPTION "surface plotter and graphical installer from a DOS disk
Two small DOS programs brought to Linux on an emulated PC of their own.
.
plot3d asks on the console for the ranges, the grid and a view, and paints a
shaded hidden-surface picture of a rippled peak on a 320 x 200, 256-colour
screen, in a window, in the terminal, or into PNG frames.
.
zed3d-install runs a mouse-driven graphical installer from its sample disk:
tick the archives, edit the target directory and watch the files being
copied.  imgtool converts the installer's screen pictures to PNG and back.
.
The window and the pictures in the terminal come with plot3d-displays.")
set(CPACK_DEBIAN_DISPLAYS_DESCRIPTION "window and terminal displays for plot3d and zed3d-install
The displays of plot3d and zed3d-install beyond PNG frames: an SDL2 window
that shows the emulated PC's screen at the 4:3 shape of its monitor, with
its keyboard, mouse and speaker, and pictures in the terminal through
libchafa (kitty's graphics, sixels, iTerm2's images or block symbols).
.
The programs load them only when they open a window or draw on the
terminal, so a machine without a desktop can do without this package.")

set(CPACK_DEBIAN_MAIN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_MAIN_PACKAGE_RECOMMENDS "plot3d-displays (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DISPLAYS_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DISPLAYS_PACKAGE_DEPENDS "plot3d (= ${PROJECT_VERSION})")
set(CPACK_PACKAGE_MODULES
    ${CMAKE_BINARY_DIR}/lib/plot3d/pc_window.so ${CMAKE_BINARY_DIR}/lib/plot3d/pc_terminal_picture.so)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/cpack_project.cmake)

# Stripped as Debian's own tools strip: the symbols and the .comment and
# .note sections go (packaging/strip_staged.cmake).
set(CPACK_STRIP_FILES OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/strip_staged.cmake)
# Directories that Debian's base system owns keep their usual modes.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(PACKAGE_OUTPUT_DIR)
  set(CPACK_PACKAGE_DIRECTORY ${PACKAGE_OUTPUT_DIR})
else()
  set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
endif()
include(CPack)
