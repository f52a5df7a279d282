# kelcore_add_bindings(<target> DESCRIPTIONS <files...>
#                      [EXPORT_MACRO <macro> EXPORT_HEADER <header>])
#
# Binds the classes the descriptions (TOML, one per binding file) describe:
# at build time bindgen writes one header and one source per description
# into the build tree, the sources are compiled into <target>, and the
# folder that holds the generated "bindings/" is put on the target's include
# path, so that the hand-written implementations include
# "bindings/<description>.hpp". The generated prototypes carry EXPORT_MACRO
# (declared by EXPORT_HEADER) when the target is a shared library built with
# hidden symbols; without it they are plain declarations.
#
# Shipped with kelcore's CMake package; kelcore binds its own classes with it.
find_package(Python3 3.11 REQUIRED COMPONENTS Interpreter)
if(NOT KELCORE_BINDGEN)
    # kelcore's own source tree; an install sets it in kelcoreConfig.cmake.
    set(KELCORE_BINDGEN ${CMAKE_CURRENT_LIST_DIR}/../tools/bindgen/bindgen.py)
endif()
get_filename_component(KELCORE_BINDGEN ${KELCORE_BINDGEN} ABSOLUTE)
set_property(GLOBAL PROPERTY KELCORE_BINDGEN ${KELCORE_BINDGEN})
set_property(GLOBAL PROPERTY KELCORE_PYTHON ${Python3_EXECUTABLE})

function(kelcore_add_bindings target)
    cmake_parse_arguments(ARG "" "EXPORT_MACRO;EXPORT_HEADER" "DESCRIPTIONS" ${ARGN})
    if(NOT ARG_DESCRIPTIONS)
        message(FATAL_ERROR "kelcore_add_bindings(${target}): no DESCRIPTIONS given")
    endif()
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "kelcore_add_bindings(${target}): unknown arguments "
                            "${ARG_UNPARSED_ARGUMENTS}")
    endif()
    get_property(bindgen GLOBAL PROPERTY KELCORE_BINDGEN)
    get_property(python GLOBAL PROPERTY KELCORE_PYTHON)
    get_filename_component(bindgen_dir ${bindgen} DIRECTORY)

    set(root ${CMAKE_CURRENT_BINARY_DIR}/${target}_generated)
    set(descriptions)
    set(outputs)
    foreach(description ${ARG_DESCRIPTIONS})
        get_filename_component(path ${description} ABSOLUTE)
        get_filename_component(stem ${description} NAME_WE)
        list(APPEND descriptions ${path})
        list(APPEND outputs ${root}/bindings/${stem}.hpp ${root}/bindings/${stem}.cpp)
    endforeach()
    set(options)
    if(ARG_EXPORT_MACRO)
        list(APPEND options --export-macro ${ARG_EXPORT_MACRO})
    endif()
    if(ARG_EXPORT_HEADER)
        list(APPEND options --export-header ${ARG_EXPORT_HEADER})
    endif()

    add_custom_command(
        OUTPUT ${outputs}
        COMMAND ${python} ${bindgen} ${options} --out ${root}/bindings ${descriptions}
        DEPENDS ${bindgen} ${bindgen_dir}/stubs.py ${bindgen_dir}/schema.py ${descriptions}
        COMMENT "Generating the binding files of ${target}"
        VERBATIM)
    target_sources(${target} PRIVATE ${outputs})
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()
