# Self-update: the manifest and the package over https (libcurl), signatures
# checked with libsodium, the verified package handed to the installer. No
# window toolkit: it joins the services library, and its rules the unit tests.
pkg_check_modules(LIBCURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(LIBSODIUM REQUIRED IMPORTED_TARGET libsodium)
file(GLOB UPDATER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/updater/*.cpp)
target_sources(ombrail_services PRIVATE ${UPDATER_SOURCES})
target_link_libraries(ombrail_services PUBLIC PkgConfig::LIBCURL PkgConfig::LIBSODIUM)

# Against a loopback https server with a throw-away certificate, packages
# signed at test time by minisign (no key is kept).
file(GLOB UPDATER_LOOPBACK_SOURCES CONFIGURE_DEPENDS tests/updater/*_test.cpp)
add_executable(ombrail_updater_tests ${UPDATER_LOOPBACK_SOURCES})
target_link_libraries(ombrail_updater_tests PRIVATE ombrail_shell ombrail_assets_smoke GTest::gtest GTest::gtest_main)
target_include_directories(ombrail_updater_tests PRIVATE tests)
add_test(NAME updater.loopback
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/updater/run_updater_test.sh $<TARGET_FILE:ombrail_updater_tests>)
set_tests_properties(updater.loopback PROPERTIES TIMEOUT ${OMBRAIL_TEST_TIMEOUT} FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
