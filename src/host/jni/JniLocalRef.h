#pragma once

#include <jni.h>

namespace Tr::Jni {

// Owns a JNI local reference and deletes it on scope exit, so loops that make one reference
// per element never fill the JVM's local reference table.
template <class Ref> class JniLocalRef {
public:
    JniLocalRef(JNIEnv* env, Ref ref) : env_(env), ref_(ref) {}
    ~JniLocalRef() {
        if (ref_)
            env_->DeleteLocalRef(ref_);
    }
    JniLocalRef(const JniLocalRef&) = delete;
    JniLocalRef& operator=(const JniLocalRef&) = delete;

    Ref get() const { return ref_; }
    // Hands the reference to the caller (a result returned to the JVM).
    Ref release() {
        Ref ref = ref_;
        ref_ = nullptr;
        return ref;
    }

private:
    JNIEnv* env_;
    Ref ref_;
};

} // namespace Tr::Jni
