# FindJNI looks under JAVA_HOME; without it, it may settle on another JDK in /usr/lib/jvm or on
# none. Unless the caller chose one, take Debian's JDK 17.
if(NOT DEFINED ENV{JAVA_HOME} AND EXISTS /usr/lib/jvm/java-17-openjdk-amd64/include/jni.h)
    set(ENV{JAVA_HOME} /usr/lib/jvm/java-17-openjdk-amd64)
endif()
