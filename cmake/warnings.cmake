# Warning flags shared by every target of the project.
function(sarvik_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(SARVIK_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
