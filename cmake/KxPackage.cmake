# Installing and packaging: the program's data, desktop files and documents, and the Debian
# package that CPack makes of the installed tree (scripts/package.sh).

set(KX_APP_ID "io.github.kx480_viewer.Viewer" CACHE STRING "AppStream component id")
set(KX_HOMEPAGE "https://kx480-viewer.example" CACHE STRING "The project's web page (AppStream, package)")
set(KX_PROJECT_LICENSE "LicenseRef-proprietary" CACHE STRING "The program's licence as an SPDX expression")
set(KX_MAINTAINER "KX480 Viewer maintainers <maintainers@users.noreply.c-seed-c0149959.example>")
# The day of this version's release, as the changelog and the AppStream release say.
set(KX_RELEASE_DATE 2026-12-13)
set(KX_RELEASE_DATE_RFC2822 "Sun, 13 Dec 2026 12:00:00 +0000")

set(KX_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/kx480-viewer)
set(kx_pkg_out ${CMAKE_BINARY_DIR}/package)

configure_file(${PROJECT_SOURCE_DIR}/resources/kx480-viewer.metainfo.xml.in
  ${kx_pkg_out}/${KX_APP_ID}.metainfo.xml @ONLY)
install(FILES ${kx_pkg_out}/${KX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${KX_PROGRAM_DIR}/map DESTINATION ${CMAKE_INSTALL_DATADIR}/kx480-viewer)

# Debian's documents of the package: the changelog compressed as dpkg expects it, the copyright.
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/changelog.in ${kx_pkg_out}/changelog @ONLY)
file(ARCHIVE_CREATE OUTPUT ${kx_pkg_out}/changelog.gz PATHS ${kx_pkg_out}/changelog FORMAT raw
  COMPRESSION GZip COMPRESSION_LEVEL 9 MTIME 0)
install(FILES ${kx_pkg_out}/changelog.gz ${PROJECT_SOURCE_DIR}/resources/debian/copyright
  DESTINATION ${KX_DOC_DIR})

set(CPACK_PACKAGE_NAME kx480-viewer)
set(CPACK_PACKAGE_VENDOR "KX480 Viewer maintainers")
set(CPACK_PACKAGE_CONTACT "${KX_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player for the recordings of the KX480 car dash camera")
# CPack puts the summary first and indents these lines; the empty line parts the paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"KX480 Viewer plays back the recordings of the KX480 car dash camera from
its SD card, a folder or dropped files: front and rear video side by side
with sound, a speed display, a G-sensor chart, and coordinates and a map
that follow the playing moment. It rebuilds recordings a power loss cut
off, copies card recordings, prints a report of a moment, and edits the
camera's settings and clock on its card.

kx480-tool does the same from a shell, for batch work on card dumps.")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
# A Debian package installs under /usr, whatever prefix the build tree was configured for.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${KX_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps finds the packages of the shared libraries the programs and modules link; these
# are the packages whose programs and data they use at run time: the card format runs mkfs.fat
# (dosfstools) and mtools, and the texts need a font with Korean, Japanese and Chinese. UDisks2
# opens a card's device for a user who may not open it. libavfilter is loaded when first used,
# not linked, so dpkg-shlibdeps does not see it.
string(REGEX MATCH "^[0-9]+" KX_AVFILTER_MAJOR "${AVFILTER_VERSION}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "dosfstools, mtools, fonts-noto-cjk, libavfilter${KX_AVFILTER_MAJOR}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udisks2, qt6-qpa-plugins")
include(CPack)
