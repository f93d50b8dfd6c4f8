# Warning flags shared by every target of the project, for GCC/Clang and for MSVC. MSVC also
# reads the sources as UTF-8 (/utf-8), as GCC and Clang do.
function(sarvik_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4 /utf-8 /permissive-)
        if(SARVIK_WERROR)
            target_compile_options(${target} PRIVATE /WX)
        endif()
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion)
        # Clang's -Wconversion also covers signedness changes, which GCC's leaves out for C++; both
        # compilers check the same set.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
            target_compile_options(${target} PRIVATE -Wno-sign-conversion)
        endif()
        # GCC 12's -Wrestrict reports overlaps inside std::string's operator+ that cannot happen (its
        # bug 105329) once optimisation inlines them; the warning stays on for other compilers.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
            target_compile_options(${target} PRIVATE -Wno-restrict)
        endif()
        if(SARVIK_WERROR)
            target_compile_options(${target} PRIVATE -Werror)
        endif()
    endif()
endfunction()

