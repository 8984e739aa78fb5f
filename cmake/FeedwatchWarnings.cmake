# Warnings live in one place: every target of ours calls feedwatch_warnings().
function(feedwatch_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(FEEDWATCH_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# A static library from every .cpp of the calling folder.
# Globbing keeps each subsystem's file list in one place: the folder itself.
function(feedwatch_library target)
    cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    file(GLOB cpp CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT cpp)
        # A subsystem that has no code yet still takes part in the link lines.
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
        target_link_libraries(${target} INTERFACE ${L_LIBS})
        return()
    endif()
    add_library(${target} STATIC ${sources})
    # Moc runs again when a header comes or goes. With Ninja its step depends only on the headers
    # it saw last time, so a new class with signals would link without its moc code; dropping
    # the step's stamp when the folder's headers change makes it run.
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    string(SHA1 headerList "${headers}")
    if(NOT headerList STREQUAL "${FEEDWATCH_HEADERS_${target}}")
        file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
        set(FEEDWATCH_HEADERS_${target} "${headerList}" CACHE INTERNAL "headers moc last saw")
    endif()
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${L_LIBS})
    feedwatch_warnings(${target})
endfunction()
