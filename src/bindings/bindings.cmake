# The generated binding files: tools/bindgen writes one header and one source
# per description in src/bindings/defs/ into the build tree; they are part of
# the kelcore library, and the headers are found as "bindings/<name>.hpp".
find_package(Python3 3.11 REQUIRED COMPONENTS Interpreter)

set(KEL_BINDGEN ${PROJECT_SOURCE_DIR}/tools/bindgen/bindgen.py)
set(KEL_BINDINGS_OUT ${CMAKE_CURRENT_BINARY_DIR}/generated/bindings)
file(GLOB kel_binding_defs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bindings/defs/*.toml)

set(kel_binding_outputs)
foreach(def ${kel_binding_defs})
    get_filename_component(stem ${def} NAME_WE)
    list(APPEND kel_binding_outputs ${KEL_BINDINGS_OUT}/${stem}.hpp ${KEL_BINDINGS_OUT}/${stem}.cpp)
endforeach()

if(kel_binding_outputs)
    add_custom_command(
        OUTPUT ${kel_binding_outputs}
        COMMAND Python3::Interpreter ${KEL_BINDGEN} --out ${KEL_BINDINGS_OUT} ${kel_binding_defs}
        DEPENDS ${KEL_BINDGEN} ${kel_binding_defs}
        COMMENT "Generating the binding files"
        VERBATIM)
    target_sources(kelcore PRIVATE ${kel_binding_outputs})
endif()
target_include_directories(kelcore PUBLIC
    ${CMAKE_CURRENT_BINARY_DIR}/generated
    ${PROJECT_SOURCE_DIR}/platform/host/include)
