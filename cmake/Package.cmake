# The Debian package: the program in /usr/bin, its desktop entry, the application and document
# icons in the hicolor theme and the MIME package of the three file types. The system's own
# triggers (shared-mime-info, desktop-file-utils, the icon theme) rebuild their caches when the
# package comes and goes, so removing it leaves nothing behind.
set(ulka_package_prefix /usr)
set(ulka_package_files ${PROJECT_BINARY_DIR}/package-files)
add_custom_command(
  OUTPUT ${ulka_package_files}/ulka.desktop ${ulka_package_files}/ulka-mime.xml
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ulka_package_files}
  COMMAND ulka-desktop-files ${ulka_package_files} ${ulka_package_prefix}/bin/ulka
  DEPENDS ulka-desktop-files
  COMMENT "Desktop entry and MIME package")
add_custom_target(ulka_package_files ALL
  DEPENDS ${ulka_package_files}/ulka.desktop ${ulka_package_files}/ulka-mime.xml)

install(TARGETS ulka RUNTIME DESTINATION bin)
install(FILES ${ulka_package_files}/ulka.desktop DESTINATION share/applications)
install(FILES ${ulka_package_files}/ulka-mime.xml DESTINATION share/mime/packages RENAME ulka.xml)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/ulka.png
        DESTINATION share/icons/hicolor/48x48/apps)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/ulka-document.png
        DESTINATION share/icons/hicolor/48x48/mimetypes)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ulka)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Qelcorp")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Viewer for very large, growing log and trace files")
set(CPACK_PACKAGE_DESCRIPTION "Ulka Viewer opens log and trace files of any size at once, follows them \
while they grow and when they are rotated, searches, filters and highlights lines.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${ulka_package_prefix})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Ulka Viewer developers <ulka@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt needs a platform plugin to show a window; the xcb one comes with this package. libssh-4
# (files on other machines) is linked and so found by dpkg-shlibdeps too; it is named here so the
# package says it even where the build ran without shlibdeps' view of it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libssh-4 (>= 0.10)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, shared-mime-info, desktop-file-utils, fonts-noto-cjk, fonts-noto-color-emoji")
include(CPack)
