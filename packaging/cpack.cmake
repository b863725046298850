# `make package`: a Debian package of what the install rules put in place,
# under /usr.  Its library dependencies come from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plot3d)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Seed 8304a22b maintainers <maintainers@users.noreply.c-seed-8304a22b.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "surface plotter and graphical installer from a DOS disk")
# The extended description, below the summary; CPack indents its lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Two small DOS programs brought to Linux on an emulated PC of their own.
.
plot3d asks on the console for the ranges, the grid and a view, and paints a
shaded hidden-surface picture of a rippled peak on a 320 x 200, 256-colour
screen, in a window, in the terminal, or into PNG frames.
.
zed3d-install runs a mouse-driven graphical installer from its sample disk:
tick the archives, edit the target directory and watch the files being
copied.  imgtool converts the installer's screen pictures to PNG and back.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Directories that Debian's base system owns keep their usual modes.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
