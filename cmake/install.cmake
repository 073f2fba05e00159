# Install layout and the Debian package. The executables look for their assets
# at ../share/stackway/assets beside themselves; the build tree mirrors that with
# a link, so a build folder anywhere runs like an installed copy.
include(GNUInstallDirs)
set(STACKWAY_SHARE ${CMAKE_INSTALL_DATADIR}/stackway)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/share/stackway)
file(CREATE_LINK ${PROJECT_SOURCE_DIR}/assets ${CMAKE_BINARY_DIR}/share/stackway/assets SYMBOLIC)

foreach(_exe stackway stackway-levels)
  if(TARGET ${_exe})
    install(TARGETS ${_exe} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(DIRECTORY assets/ DESTINATION ${STACKWAY_SHARE}/assets)
if(TARGET stackway-font AND DEFINED STACKWAY_FONT_ATLAS)
  install(FILES ${STACKWAY_FONT_ATLAS} DESTINATION ${STACKWAY_SHARE}/fonts OPTIONAL)
endif()
install(FILES platform/desktop/stackway.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(_size 48 128 256)
  install(FILES platform/desktop/icons/stackway-${_size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps RENAME stackway.png)
endforeach()
install(FILES platform/web/icon.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME stackway.svg)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME stackway)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_VENDOR Stackway)
set(CPACK_PACKAGE_CONTACT "Stackway <stackway@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D puzzle game: swipe across the board and fill every tile")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_STRIP_FILES ON)
# The libraries come from dpkg-shlibdeps (libglfw3, libopenal1, GLES, the C++ runtime);
# the TrueType file the labels are measured with is Debian's.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-comfortaa")
include(CPack)
