# kel_add_test(<name> SOURCES <files...> [LIBS <targets...>] [ENV <VAR=value...>])
# Builds one GoogleTest program and registers each of its tests with ctest,
# so that every test runs in a process of its own.
find_package(GTest REQUIRED)
include(GoogleTest)

function(kel_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
    set(props TIMEOUT 120)
    if(ARG_ENV)
        list(APPEND props ENVIRONMENT "${ARG_ENV}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()
