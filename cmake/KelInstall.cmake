# What `cmake --install` puts into the prefix: the shared libraries (with
# their version and SONAME), the public headers of kelcore, of the stand-in
# platform and of the library's own generated bindings, bindgen with its
# stub generator, the stub runtimes and the Visual Basic journal checker, the CMake package (targets
# kelcore::kelcore and kelcore::basalt, and kelcore_add_bindings) and a
# pkg-config file.
include(CMakePackageConfigHelpers)

set(KEL_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kelcore)
set(KEL_BINDGEN_DIR ${CMAKE_INSTALL_DATADIR}/kelcore/bindgen)

add_library(kelcore::kelcore ALIAS kelcore)
add_library(kelcore::basalt ALIAS basalt)

# An installed libkelcore finds libbasalt beside it, wherever the prefix is.
set_target_properties(kelcore PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS kelcore basalt EXPORT kelcoreTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT kelcoreTargets NAMESPACE kelcore:: DESTINATION ${KEL_PACKAGE_DIR})

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/kelcore
                  ${PROJECT_SOURCE_DIR}/platform/basalt/include/basalt
                  ${PROJECT_SOURCE_DIR}/platform/host/include/qxopen
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_BINARY_DIR}/src/kelcore_generated/bindings
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kelcore/generated
        FILES_MATCHING PATTERN "*.hpp")

install(PROGRAMS ${PROJECT_SOURCE_DIR}/tools/bindgen/bindgen.py
                 ${PROJECT_SOURCE_DIR}/tools/bindgen/vbcheck.py
        DESTINATION ${KEL_BINDGEN_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/tools/bindgen/stubs.py
              ${PROJECT_SOURCE_DIR}/tools/bindgen/schema.py
              ${PROJECT_SOURCE_DIR}/tools/bindgen/vb_translate.py
              ${PROJECT_SOURCE_DIR}/tools/bindgen/vb_declarations.py
              ${PROJECT_SOURCE_DIR}/tools/bindgen/vb_blocks.py
              ${PROJECT_SOURCE_DIR}/tools/bindgen/vb_expression.py
              ${PROJECT_SOURCE_DIR}/tools/bindgen/vb_slots.py
              ${PROJECT_SOURCE_DIR}/tools/bindgen/vb_runtime.py
              ${PROJECT_SOURCE_DIR}/tools/bindgen/vb_run.py
              ${PROJECT_SOURCE_DIR}/tools/bindgen/README.md
        DESTINATION ${KEL_BINDGEN_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tools/bindgen/runtime DESTINATION ${KEL_BINDGEN_DIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/kelcoreConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/kelcoreConfig.cmake
                              INSTALL_DESTINATION ${KEL_PACKAGE_DIR}
                              PATH_VARS KEL_BINDGEN_DIR)
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/kelcoreConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/kelcoreConfig.cmake
              ${PROJECT_BINARY_DIR}/kelcoreConfigVersion.cmake
              ${PROJECT_SOURCE_DIR}/cmake/KelcoreBindings.cmake
        DESTINATION ${KEL_PACKAGE_DIR})

# The pkg-config file finds its prefix from where it lies, so that an
# install moved or made with `cmake --install --prefix` stays right.
file(RELATIVE_PATH KEL_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(${PROJECT_SOURCE_DIR}/cmake/kelcore.pc.in ${PROJECT_BINARY_DIR}/kelcore.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kelcore.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
