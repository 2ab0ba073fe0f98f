# Layers and what each may see. The source root is never on the include path: each layer's
# folder is reachable only through a folder of the build tree that holds one link, named like
# the layer, to its source folder. A target sees its own root and the roots of the libraries it
# links, so an include names its folder from the source root ("Model/NotesStore.h"), and an
# include that points up a layer finds no file: the build stops there.
function(quillory_layer_include_root target folder)
    set(root ${CMAKE_BINARY_DIR}/include-roots/${folder})
    file(MAKE_DIRECTORY ${root})
    if(NOT IS_SYMLINK ${root}/${folder})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        target_include_directories(${target} PRIVATE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()

# Tests and benchmarks name the helpers they share from the repository root
# ("tests/support/FakePlatform.h"), so that no test helper reads like a product header.
function(quillory_tests_include_root target)
    quillory_layer_include_root(${target} tests)
endfunction()
