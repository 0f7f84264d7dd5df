# The secret store talks to the desktop's Secret Service through libsecret.
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
target_link_libraries(ombrail_services PUBLIC PkgConfig::LIBSECRET)

# Tests against a real Secret Service: each run gets a private D-Bus session
# and keyring from run_with_keyring.sh, and a run that locks the collection
# gets a session of its own. No output of these runs may hold a secret value.
file(GLOB KEYRING_TEST_SOURCES CONFIGURE_DEPENDS tests/keyring/*_test.cpp)
add_executable(ombrail_keyring_tests ${KEYRING_TEST_SOURCES})
target_link_libraries(ombrail_keyring_tests PRIVATE ombrail_services GTest::gtest GTest::gtest_main)

set(KEYRING_WRAPPER ${CMAKE_CURRENT_SOURCE_DIR}/tests/run_with_keyring.sh)
add_test(NAME keyring.unlocked
         COMMAND ${KEYRING_WRAPPER} $<TARGET_FILE:ombrail_keyring_tests> --gtest_filter=SecretKeyring.*)
add_test(NAME keyring.locked
         COMMAND ${KEYRING_WRAPPER} $<TARGET_FILE:ombrail_keyring_tests> --gtest_filter=LockedKeyring.*)
add_test(NAME keyring.without_collection
         COMMAND ${KEYRING_WRAPPER} --without-collection $<TARGET_FILE:ombrail_keyring_tests>
                 --gtest_filter=MissingCollection.*)
add_test(NAME keyring.unreachable
         COMMAND ${CMAKE_COMMAND} -E env OMBRAIL_TEST_KEYRING=unreachable
                 DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/ombrail-no-bus
                 $<TARGET_FILE:ombrail_keyring_tests> --gtest_filter=NoSecretService.*)
set_tests_properties(keyring.unlocked keyring.locked keyring.without_collection keyring.unreachable
                     PROPERTIES FAIL_REGULAR_EXPRESSION "S3CR3T;\\[  SKIPPED \\]" TIMEOUT ${OMBRAIL_TEST_TIMEOUT})
