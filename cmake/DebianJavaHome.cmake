# FindJNI looks for the JDK that JAVA_HOME names, and finds nothing without it on Debian. Where
# JAVA_HOME is unset we point it at the Debian JDK 17 (openjdk-17-jdk-headless), not at whatever
# other JDK sits in /usr/lib/jvm or comes first on the PATH.
function(corvane_debian_java_home)
    if(DEFINED ENV{JAVA_HOME})
        return()
    endif()
    foreach(candidate /usr/lib/jvm/default-java /usr/lib/jvm/java-17-openjdk-amd64)
        if(EXISTS ${candidate}/include/jni.h)
            set(ENV{JAVA_HOME} ${candidate})
            return()
        endif()
    endforeach()
endfunction()

corvane_debian_java_home()
