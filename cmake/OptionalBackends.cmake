# The optional backends. Each CORVANE_WITH_<NAME> is on where its packages are found; turned on
# by hand where they are missing, configuring stops and names them. One line says what is built.
find_package(PkgConfig REQUIRED)

set(corvane_backend_summary)

# corvane_backend(NAME DESCRIPTION FOUND PACKAGES): sets CORVANE_WITH_<NAME> and reports it.
function(corvane_backend name description found packages)
    set(option CORVANE_WITH_${name})
    if(NOT DEFINED ${option})
        set(${option} ${found} CACHE BOOL "Build the ${description} backend")
    elseif(${option} AND NOT ${found})
        message(FATAL_ERROR "${option} is on, but the ${description} backend needs: ${packages}")
    endif()
    if(${option})
        set(state "${description} yes")
    elseif(${found})
        set(state "${description} no (turned off)")
    else()
        set(state "${description} no (missing ${packages})")
    endif()
    set(corvane_backend_summary ${corvane_backend_summary} "${state}" PARENT_SCOPE)
endfunction()

pkg_check_modules(JACK QUIET IMPORTED_TARGET jack)
corvane_backend(JACK "JACK" "${JACK_FOUND}" "libjack-jackd2-dev")

pkg_check_modules(RTMIDI QUIET IMPORTED_TARGET rtmidi)
corvane_backend(ALSA "ALSA sequencer" "${RTMIDI_FOUND}" "librtmidi-dev libasound2-dev")

find_package(X11 QUIET)
set(x11_found OFF)
if(X11_FOUND AND X11_XTest_FOUND AND X11_Xext_FOUND)
    set(x11_found ON)
endif()
corvane_backend(X11 "X11" "${x11_found}" "libx11-dev libxtst-dev libxext-dev")

include(${CMAKE_CURRENT_LIST_DIR}/DebianJavaHome.cmake)
find_package(JNI QUIET)
corvane_backend(JNI "JNI" "${JNI_FOUND}" "openjdk-17-jdk-headless")

list(JOIN corvane_backend_summary ", " corvane_backend_line)
message(STATUS "Corvane backends: ${corvane_backend_line}")
