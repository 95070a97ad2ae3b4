#pragma once

#include "engine/TRulesEditor.h"

#include <jni.h>

namespace Tr::Jni {

// Reports a rule to the host's callbacks object: each field goes to the method of that name and
// signature, looked up on every report. A method the object lacks ends the report (false); an
// exception the host method raises stays pending (JavaExceptionPending).
class JniRuleCallbacks : public TRulesEditor::Receiver {
public:
    JniRuleCallbacks(JNIEnv* env, jobject callbacks) : env_(env), callbacks_(callbacks) {}

    bool setOperation(int kind) override;
    bool setOperands(VarOrNumber target, VarOrNumber left, VarOrNumber right) override;
    bool setLabel(const Vorn::VString& text, const Vorn::VString& errorText) override;
    bool setComparator(int condOp) override;
    bool setComparands(VarOrNumber left, VarOrNumber right) override;

private:
    // The method, or null (with the lookup's exception cleared).
    jmethodID method(const char* name, const char* signature);
    // Throws JavaExceptionPending when the host method raised one.
    void checkException();

    JNIEnv* env_;
    jobject callbacks_;
};

} // namespace Tr::Jni
