# kel_add_test(<name> SOURCES <files...> [LIBS <targets...>] [ENV <VAR=value...>]
#              [LABELS <labels...>] [TIMEOUT <seconds>])
# Builds one GoogleTest program and registers each of its tests with ctest,
# so that every test runs in a process of its own.
find_package(GTest REQUIRED)
include(GoogleTest)

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-registry)

# The environment of every test program. A test that forgets to point the
# registry elsewhere must never write the user's own preferences: every test
# gets a store in the build tree. Each test process writes its system log as
# a file of its own into the temporary folder, which for tests is a folder of
# the build tree (emptied at every configure), not the shared one.
set(KEL_TEST_TMPDIR ${CMAKE_BINARY_DIR}/test-tmp)
file(REMOVE_RECURSE ${KEL_TEST_TMPDIR})
file(MAKE_DIRECTORY ${KEL_TEST_TMPDIR})
set(KEL_TEST_ENV "BASALT_REGISTRY_FILE=${CMAKE_BINARY_DIR}/test-registry/registry"
                 "TMPDIR=${KEL_TEST_TMPDIR}")

function(kel_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
    # Helpers shared by the suites: #include "support/...".
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    # The environment is set by running the test through env(1): a list in
    # the ENVIRONMENT property does not survive test discovery's script.
    set(env ${KEL_TEST_ENV} ${ARG_ENV})
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "/usr/bin/env;${env}")
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set(props TIMEOUT ${ARG_TIMEOUT})
    if(ARG_LABELS)
        list(APPEND props LABELS ${ARG_LABELS})
    endif()
    # Parameterised tests are named by their suite's name generator, not by
    # a dump of the parameter's bytes. A DISABLED_ test is the half of a test
    # that runs in a child process the other half starts (its comment says
    # which); it is not a test of its own, so ctest does not list it.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         TEST_FILTER "-*.DISABLED_*:DISABLED_*.*" PROPERTIES ${props})
endfunction()
