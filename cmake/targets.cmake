# Test and benchmark targets. Both are named <folder>_<file name>, the folder not repeated when the file
# name already starts with it: tests/model/duct_test.cpp is model_duct_test, bench/pdf/pdf_report_bench.cpp
# is pdf_report_bench.

function(sarvik_target_name source out)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    get_filename_component(stem ${source} NAME_WE)
    string(FIND "${stem}" "${folder}_" at)
    if(at EQUAL 0)
        set(${out} ${stem} PARENT_SCOPE)
    else()
        set(${out} ${folder}_${stem} PARENT_SCOPE)
    endif()
endfunction()

# sarvik_add_test(<file>_test.cpp [LIBS ...] [MAIN <target>] [DEFINITIONS ...] [DEPENDS ...]
#                 [ENVIRONMENT NAME=value ...] [PROPERTIES ...])
# One GoogleTest executable, labelled with its folder's name and run from its build folder. MAIN names a
# library that provides main() (GoogleTest's own otherwise); ENVIRONMENT and PROPERTIES go to every test
# it holds.
function(sarvik_add_test source)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "MAIN" "LIBS;DEFINITIONS;DEPENDS;ENVIRONMENT;PROPERTIES")
    sarvik_target_name(${source} target)
    get_filename_component(label ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    if(NOT arg_MAIN)
        set(arg_MAIN GTest::gtest_main)
    endif()
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE ${arg_LIBS} sarvik_test_support ${arg_MAIN} GTest::gtest GTest::gmock)
    if(arg_DEFINITIONS)
        target_compile_definitions(${target} PRIVATE ${arg_DEFINITIONS})
    endif()
    if(arg_DEPENDS)
        add_dependencies(${target} ${arg_DEPENDS})
    endif()
    sarvik_warnings(${target})
    # The environment is passed as one quoted argument: its entries are separated by semicolons.
    if(CMAKE_CROSSCOMPILING)
        # One run of the whole executable under the emulator (wine): starting it once per case is slow.
        add_test(NAME ${target} COMMAND ${target})
        set_tests_properties(${target} PROPERTIES LABELS ${label} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                                                  ${arg_PROPERTIES})
        if(arg_ENVIRONMENT)
            set_tests_properties(${target} PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
        endif()
    elseif(arg_ENVIRONMENT)
        # The discovered tests' properties travel as one flat list, which would keep only the environment's
        # first entry: the whole environment is set on the discovered tests by a script read after them.
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                             TEST_LIST ${target}_TESTS PROPERTIES LABELS ${label} ${arg_PROPERTIES})
        set(environment_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
        file(WRITE ${environment_script}
             "if(${target}_TESTS)\n"
             "    set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT [==[${arg_ENVIRONMENT}]==])\n"
             "endif()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment_script})
    else()
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                             PROPERTIES LABELS ${label} ${arg_PROPERTIES})
    endif()
endfunction()

# sarvik_add_bench(<file>_bench.cpp [LIBS ...]): one Google Benchmark executable, run by hand.
function(sarvik_add_bench source)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LIBS")
    sarvik_target_name(${source} target)
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE ${arg_LIBS} benchmark::benchmark)
    sarvik_warnings(${target})
endfunction()
