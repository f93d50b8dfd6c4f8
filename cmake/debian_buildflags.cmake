# SARVIK_DEBIAN_BUILDFLAGS: compile and link with the flags Debian builds its packages with, as
# dpkg-buildflags gives them with every hardening feature (stack protector, _FORTIFY_SOURCE, format
# checks, RELRO and BIND_NOW, -Wl,-z,now), so the .deb made from this build is hardened like Debian's own.
# The release preset turns it on; the sanitizer and debug builds leave it off (_FORTIFY_SOURCE needs an
# optimised build).
option(SARVIK_DEBIAN_BUILDFLAGS "Compile and link with the hardening flags of dpkg-buildflags" OFF)
if(NOT SARVIK_DEBIAN_BUILDFLAGS)
    return()
endif()
find_program(SARVIK_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
set(_sarvik_debian_flags)
foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
    # Run from the source folder: its -ffile-prefix-map makes the paths in the debug data relative to it.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${SARVIK_DPKG_BUILDFLAGS} --get ${kind}
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE _sarvik_value
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(_sarvik_${kind} "${_sarvik_value}")
endforeach()
if(NOT _sarvik_LDFLAGS MATCHES "-z,now")
    string(APPEND _sarvik_LDFLAGS " -Wl,-z,now")
endif()
string(APPEND CMAKE_C_FLAGS " ${_sarvik_CPPFLAGS} ${_sarvik_CFLAGS}")
string(APPEND CMAKE_CXX_FLAGS " ${_sarvik_CPPFLAGS} ${_sarvik_CXXFLAGS}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${_sarvik_LDFLAGS}")
string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${_sarvik_LDFLAGS}")
string(APPEND CMAKE_MODULE_LINKER_FLAGS " ${_sarvik_LDFLAGS}")
message(STATUS "Debian build flags: ${_sarvik_CPPFLAGS} ${_sarvik_CXXFLAGS} ${_sarvik_LDFLAGS}")
