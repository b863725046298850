# Who makes the programs, under which licence, and the names the desktop
# knows them by.  Set here only: the Debian packages, their copyright file
# and changelog, the menu entries, the metainfo and the window's class
# (pc/window/) all take them from these variables.
set(PROJECT_MAINTAINER_NAME "the plot3d and install developers")
set(PROJECT_MAINTAINER_MAIL "developers@plot3d.org")
set(PROJECT_MAINTAINER "${PROJECT_MAINTAINER_NAME} <${PROJECT_MAINTAINER_MAIL}>")
set(PROJECT_COPYRIGHT "2026 ${PROJECT_MAINTAINER_NAME}")
set(PROJECT_LICENSE MIT)
set(PROJECT_LICENSE_FILE ${PROJECT_SOURCE_DIR}/LICENSE)
# Reverse-DNS names of the project's own domain: the desktop entries'
# file names, the AppStream ids, the icons' names and each window's
# WM_CLASS (and Wayland app id), so that the desktop ties a window to its
# menu entry.
set(PLOT3D_APP_ID org.plot3d.Plot3d)
set(INSTALLER_APP_ID org.plot3d.Installer)
# The date of this version's release, for the changelog and the metainfo.
set(PROJECT_RELEASE_DATE 2026-12-21)
set(PROJECT_RELEASE_DATE_RFC2822 "Mon, 21 Dec 2026 12:00:00 +0000")
