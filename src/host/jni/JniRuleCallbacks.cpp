/*
 * Forwards each field of a rule that the rules editor reports to a Java callbacks object, one JNI
 * call per field. Each setter first looks up its Java method by name and signature through
 * method() and returns false when the object has no such method. Otherwise it calls the method and
 * then calls checkException(). That turns a Java exception raised by the host into
 * JavaExceptionPending, so the C++ caller unwinds while the exception stays pending for the JVM.
 * Comparands reuse the six-argument operands signature, and the unused third pair is padded.
 */
#include "host/jni/JniRuleCallbacks.h"

#include "host/jni/JniBoundary.h"
#include "host/jni/JniLocalRef.h"
#include "host/jni/JniText.h"

namespace Tr::Jni {

namespace {

// Three (isVariable, value) pairs. The same signature serves both callbackSetOperands and
// callbackSetComparands.
constexpr const char* kOperandsSignature = "(ZIZIZI)V";

// Maps to the JNI constants so that each flag passed through the variadic CallVoidMethod is
// exactly JNI_TRUE or JNI_FALSE.
jboolean flag(bool value) {
    return value ? JNI_TRUE : JNI_FALSE;
}

} // namespace

jmethodID JniRuleCallbacks::method(const char* name, const char* signature) {
    // Without a callbacks object no JNI call is made, and every setter reports false.
    if (!callbacks_)
        return nullptr;
    // The class reference is owned by JniLocalRef for this lookup only, so repeated reports don't
    // pile up local references.
    JniLocalRef<jclass> type(env_, env_->GetObjectClass(callbacks_));
    jmethodID id = env_->GetMethodID(type.get(), name, signature);
    if (!id)
        env_->ExceptionClear(); // NoSuchMethodError: the report ends with false instead
    return id;
}

void JniRuleCallbacks::checkException() {
    if (env_->ExceptionCheck())
        throw JavaExceptionPending();
}

bool JniRuleCallbacks::setOperation(int kind) {
    jmethodID id = method("callbackSetOperation", "(I)V");
    if (!id)
        return false;
    env_->CallVoidMethod(callbacks_, id, jint(kind));
    // Checked at once, because no further JNI call may be made while a Java exception is pending.
    checkException();
    return true;
}

bool JniRuleCallbacks::setOperands(VarOrNumber target, VarOrNumber left, VarOrNumber right) {
    jmethodID id = method("callbackSetOperands", kOperandsSignature);
    if (!id)
        return false;
    env_->CallVoidMethod(callbacks_, id, flag(target.isVariable), jint(target.value),
                         flag(left.isVariable), jint(left.value), flag(right.isVariable),
                         jint(right.value));
    checkException();
    return true;
}

bool JniRuleCallbacks::setLabel(const Vorn::VString& text, const Vorn::VString& errorText) {
    jmethodID id = method("callbackSetLabel", "(Ljava/lang/String;Ljava/lang/String;)V");
    if (!id)
        return false;
    // Both texts are converted before the call. If NewString fails inside toJava, it throws before
    // the host method runs.
    JniLocalRef<jstring> first(env_, toJava(env_, text));
    JniLocalRef<jstring> second(env_, toJava(env_, errorText));
    env_->CallVoidMethod(callbacks_, id, first.get(), second.get());
    checkException();
    return true;
}

bool JniRuleCallbacks::setComparator(int condOp) {
    jmethodID id = method("callbackSetComparator", "(I)V");
    if (!id)
        return false;
    env_->CallVoidMethod(callbacks_, id, jint(condOp));
    checkException();
    return true;
}

bool JniRuleCallbacks::setComparands(VarOrNumber left, VarOrNumber right) {
    jmethodID id = method("callbackSetComparands", kOperandsSignature);
    if (!id)
        return false;
    // The third pair is fixed padding. For example, left = variable 3 and right = number 7 are
    // sent as (true, 3, false, 7, false, 0).
    env_->CallVoidMethod(callbacks_, id, flag(left.isVariable), jint(left.value),
                         flag(right.isVariable), jint(right.value), JNI_FALSE, jint(0));
    checkException();
    return true;
}

} // namespace Tr::Jni
