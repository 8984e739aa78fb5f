# One Qt Test executable per tst_*.cpp of the calling folder, registered with CTest.
# Widget tests run on the offscreen platform; data and config folders are redirected by the
# test support library, so no test touches the user's own files.
function(feedwatch_add_tests)
    cmake_parse_arguments(T "" "LABEL" "LIBS" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    foreach(source ${tests})
        get_filename_component(name ${source} NAME_WE)
        add_executable(${name} ${source})
        target_link_libraries(${name} PRIVATE Qt6::Test test_support ${T_LIBS})
        target_compile_definitions(${name} PRIVATE
            FEEDWATCH_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
            FEEDWATCH_SHIPPED_DATA="${CMAKE_SOURCE_DIR}/data")
        feedwatch_warnings(${name})
        add_test(NAME ${name} COMMAND ${name})
        # Chromium inside Qt WebEngine frees with sized delete of another size: a finding in
        # the engine, not ours, which would end every test that shows a page.
        set_tests_properties(${name} PROPERTIES
            LABELS "${T_LABEL}"
            TIMEOUT 120
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox;ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0")
    endforeach()
endfunction()
