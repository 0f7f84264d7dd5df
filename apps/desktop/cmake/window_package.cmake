# The program's Debian package (`make package`): the program in /usr/bin, its
# icon and its desktop entry, which makes it the handler of ombrail:// links. It is the
# package the updater installs; its version is the program's own.
string(JSON OMBRAIL_PACKAGE_NAME GET "${OMBRAIL_CONF}" packageName)
string(JSON OMBRAIL_DESCRIPTION GET "${OMBRAIL_CONF}" description)

install(TARGETS ombrail RUNTIME DESTINATION bin)
install(TARGETS ombrail_page_channel LIBRARY DESTINATION lib/ombrail/web-process)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/app.ombrail.desktop.desktop DESTINATION share/applications)
# The icon the desktop entry names, in the hicolor theme: drawn once, and at each usual size.
install(FILES ${OMBRAIL_ICONS}/app.ombrail.desktop.svg DESTINATION share/icons/hicolor/scalable/apps)
install(DIRECTORY ${OMBRAIL_ICONS}/hicolor/ DESTINATION share/icons/hicolor)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${OMBRAIL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ombrail")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${OMBRAIL_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Ombrail")
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)

add_test(NAME package.deb COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/package_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(package.deb PROPERTIES TIMEOUT ${OMBRAIL_TEST_TIMEOUT})
