# The library's own bound classes: bindgen writes one header and one source
# per description in src/bindings/defs/ into the build tree; they are part of
# the kelcore library, and the headers are found as "bindings/<name>.hpp".
# Their entries are exported from the library (KEL_API).
file(GLOB kel_binding_defs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bindings/defs/*.toml)
if(kel_binding_defs)
    kelcore_add_bindings(kelcore DESCRIPTIONS ${kel_binding_defs}
                         EXPORT_MACRO KEL_API EXPORT_HEADER kelcore/export.h)
endif()
target_include_directories(kelcore PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/platform/host/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/kelcore/generated>)
