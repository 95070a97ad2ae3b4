#pragma once

#include "engine/TTransAction.h"
#include "foundation/VLock.h"

#include <vector>

namespace Tr {

// Calls a function of a desktop script with variables as its parameters, on the platform that
// has such scripts. Here it is stored, edited, described and copied like any other action, so
// that projects carry it unchanged; executing it does nothing.
//
// Threads: the host edits the fields while the engine may describe or copy the action; the lock
// guards them.
class AppleScriptAction : public TTransAction {
public:
    static constexpr const char* kTag = "ApSc";
    static constexpr const char* kKindName = "AppleScript";

    explicit AppleScriptAction(bool incoming = false) : TTransAction(incoming) {}

    Vorn::VString script() const;
    void setScript(const Vorn::VString& script);
    Vorn::VString scriptName() const;
    // Stores the function name; returns why it is no valid function name, empty when it is.
    Vorn::VString setScriptName(const Vorn::VString& name);
    Vorn::VString params() const;
    // Stores the parameter text and the variables it names; returns what is wrong with it,
    // empty when every part names a variable.
    Vorn::VString setParams(const Vorn::VString& params);
    // The variable indexes the parameters name, valid ones only, in order.
    std::vector<int> parameterVariables() const;
    Vorn::VString description() const;
    void setDescription(const Vorn::VString& description);

    // Why name cannot be a function name; empty when it can.
    static Vorn::VString validateScriptName(const Vorn::VString& name);
    // Splits params at commas into variable indexes; returns the first problem, empty when none.
    static Vorn::VString parseParams(const Vorn::VString& params, std::vector<int>& variables);

    void assign(const TTransAction& other) override;
    Vorn::VString getDescription() const override;
    Vorn::VString toString() const override;
    int fromString(const Vorn::VString& text) override;
    int fromStringReporting(const Vorn::VString& text, Vorn::ErrorMessageCallback* errors) override;
    bool readElement(const Vorn::XmlElement& element, Vorn::ErrorMessageCallback* errors) override;
    bool writeElement(Vorn::XmlElement& element) const override;
    // Reported offline; live, does nothing and returns false.
    bool execute(TTransContext& context) override;
    int getType() const override;
    int getExecutionLevel() const override;
    int getCapabilities() const override;

protected:
    std::unique_ptr<TTransAction> newInstance() const override;

private:
    mutable Vorn::VLock lock_;
    Vorn::VString script_;
    Vorn::VString scriptName_;
    Vorn::VString params_;
    std::vector<int> parameterVariables_;
    Vorn::VString description_;
};

} // namespace Tr
