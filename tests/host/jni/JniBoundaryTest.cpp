/*
 * Drives the JNI boundary helpers against FakeJvm, a hand-filled JNINativeInterface_ table. Its
 * lambdas have no captures, so they find their FakeJvm through the static active() pointer, which
 * each constructor overwrites; only the most recently built fake is reachable. The tests check
 * that guarded and guardedVoid turn any C++ exception into one Java exception, never replace a
 * pending one, and pass results through. They also check that text conversion carries characters
 * outside the basic plane both ways.
 */
#include "host/jni/JniBoundary.h"
#include "foundation/VException.h"
#include "host/jni/JniText.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Tr::Jni;

// A JNIEnv that records what the boundary asks of the JVM. Java strings are UTF-16 vectors.
struct FakeJvm {
    // Value-initialised, so every entry the constructor does not fill stays a null pointer.
    JNINativeInterface_ table{};
    JNIEnv env{};
    bool pending = false;
    std::vector<std::string> thrown;
    std::vector<std::u16string> strings;

    FakeJvm() {
        active() = this;
        env.functions = &table;
        table.ExceptionCheck = [](JNIEnv* e) -> jboolean { return of(e).pending; };
        table.FindClass = [](JNIEnv*, const char*) -> jclass {
            static int someClass;
            return reinterpret_cast<jclass>(&someClass);
        };
        table.DeleteLocalRef = [](JNIEnv*, jobject) {};
        // ThrowNew records the message and marks an exception pending, so ExceptionCheck sees it
        // afterwards.
        table.ThrowNew = [](JNIEnv* e, jclass, const char* message) -> jint {
            of(e).thrown.push_back(message);
            of(e).pending = true;
            return 0;
        };
        // The handle is the string's index plus one, so a null handle never names a stored string.
        // The first NewString returns 1, and string(1) reads strings[0]; at throws for any other
        // handle.
        table.NewString = [](JNIEnv* e, const jchar* units, jsize length) -> jstring {
            of(e).strings.emplace_back(reinterpret_cast<const char16_t*>(units), length);
            return reinterpret_cast<jstring>(of(e).strings.size()); // index + 1
        };
        table.GetStringLength = [](JNIEnv* e, jstring s) -> jsize {
            return static_cast<jsize>(of(e).string(s).size());
        };
        table.GetStringChars = [](JNIEnv* e, jstring s, jboolean*) -> const jchar* {
            return reinterpret_cast<const jchar*>(of(e).string(s).data());
        };
        table.ReleaseStringChars = [](JNIEnv*, jstring, const jchar*) {};
    }
    // The JVM of the test that runs (tests run one at a time).
    static FakeJvm*& active() {
        static FakeJvm* current = nullptr;
        return current;
    }
    static FakeJvm& of(JNIEnv*) { return *active(); }
    std::u16string& string(jstring s) { return strings.at(reinterpret_cast<size_t>(s) - 1); }
};

struct ThrowCase {
    const char* name;
    void (*body)();
    const char* message;
};

TEST(JniBoundary, EveryKindOfExceptionBecomesOneJavaExceptionWithItsMessage) {
    const ThrowCase cases[] = {
        {"engine", [] { throw Vorn::VException("Error loading project"); },
         "Error loading project"},
        {"standard", [] { throw std::runtime_error("disk full"); }, "disk full"},
        {"anything", [] { throw 42; }, "Internal error: unknown exception"},
    };
    for (const ThrowCase& c : cases) {
        FakeJvm jvm;
        // The body's 1 is never returned: a throw yields the fallback -1. An engine or standard
        // exception keeps its message, and anything else gets a fixed one.
        EXPECT_EQ(-1, guarded(&jvm.env, -1, [&] {
            c.body();
            return 1;
        })) << c.name;
        EXPECT_EQ(std::vector<std::string>{c.message}, jvm.thrown) << c.name;
    }
}

TEST(JniBoundary, APendingJavaExceptionIsNeverReplaced) {
    FakeJvm jvm;
    // While an exception is pending, neither guarded nor raiseHostException throws another, and
    // guarded still returns its fallback.
    jvm.pending = true;
    EXPECT_EQ(0, guarded(&jvm.env, 0, []() -> int { throw Vorn::VException("second"); }));
    raiseHostException(&jvm.env, "third");
    EXPECT_TRUE(jvm.thrown.empty());

    FakeJvm failedCall; // a JNI call in the body failed and left its exception
    failedCall.pending = true;
    // JavaExceptionPending tells the boundary to keep the exception that the failed JNI call left.
    guardedVoid(&failedCall.env, [] { throw JavaExceptionPending(); });
    EXPECT_TRUE(failedCall.thrown.empty());
}

TEST(JniBoundary, AResultPassesUntouched) {
    FakeJvm jvm;
    EXPECT_EQ(7, guarded(&jvm.env, 0, [] { return 7; }));
    EXPECT_TRUE(jvm.thrown.empty());
}

TEST(JniText, CharactersOutsideTheBasicPlaneCrossBothWays) {
    FakeJvm jvm;
    // U+1F3B9 as a surrogate pair, U+00E9, and ASCII.
    const Vorn::VString utf8("Keys \xF0\x9F\x8E\xB9 caf\xC3\xA9");
    // The UTF-8 text becomes UTF-16 with a surrogate pair, and fromJava restores the same bytes. A
    // null jstring gives an empty VString.
    jstring java = toJava(&jvm.env, utf8);
    EXPECT_EQ(u"Keys \U0001F3B9 caf\u00E9", jvm.string(java));
    EXPECT_EQ(utf8, fromJava(&jvm.env, java));
    EXPECT_EQ(Vorn::VString(), fromJava(&jvm.env, jstring(nullptr)));
}

} // namespace
