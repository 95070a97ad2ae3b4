#include "actions/AppleScriptAction.h"

#include "engine/ActionFields.h"
#include "engine/ActionTypes.h"
#include "engine/OfflineReport.h"
#include "engine/TActionRegistry.h"
#include "engine/Variables.h"
#include "foundation/ErrorMessages.h"
#include "foundation/XmlElement.h"

namespace Tr {

using Vorn::ScopedLock;
using Vorn::VString;

namespace {

constexpr int kDescribedNameLength = 50;

bool isAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

VString trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return VString(text);
}

} // namespace

VString AppleScriptAction::validateScriptName(const VString& name) {
    const std::string_view text = name.view();
    if (!text.empty() && text.front() >= '0' && text.front() <= '9')
        return "cannot start a function name with a number";
    for (const char c : text)
        if (!isAsciiLetterOrDigit(c) && c != '_')
            return "invalid character in function name";
    return VString();
}

VString AppleScriptAction::parseParams(const VString& params, std::vector<int>& variables) {
    variables.clear();
    const std::string_view text = params.view();
    if (trimmed(text).isEmpty())
        return VString();
    VString problem;
    size_t start = 0;
    for (;;) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const VString part = trimmed(text.substr(start, comma - start));
        if (part.isEmpty()) {
            if (problem.isEmpty())
                problem = "No variable name given.";
        } else {
            const int index =
                part.length() == 2 ? variableIndex(part.charAt(0), part.charAt(1)) : -1;
            if (index >= 0)
                variables.push_back(index);
            else if (problem.isEmpty())
                problem = "'" + part + "' is not a valid variable.";
        }
        if (comma == text.size())
            return problem;
        start = comma + 1;
    }
}

VString AppleScriptAction::script() const {
    ScopedLock hold(&lock_);
    return script_;
}

void AppleScriptAction::setScript(const VString& script) {
    ScopedLock hold(&lock_);
    script_ = script;
}

VString AppleScriptAction::scriptName() const {
    ScopedLock hold(&lock_);
    return scriptName_;
}

VString AppleScriptAction::setScriptName(const VString& name) {
    ScopedLock hold(&lock_);
    scriptName_ = name;
    return validateScriptName(name);
}

VString AppleScriptAction::params() const {
    ScopedLock hold(&lock_);
    return params_;
}

VString AppleScriptAction::setParams(const VString& params) {
    std::vector<int> variables;
    const VString problem = parseParams(params, variables);
    ScopedLock hold(&lock_);
    params_ = params;
    parameterVariables_ = std::move(variables);
    return problem;
}

std::vector<int> AppleScriptAction::parameterVariables() const {
    ScopedLock hold(&lock_);
    return parameterVariables_;
}

VString AppleScriptAction::description() const {
    ScopedLock hold(&lock_);
    return description_;
}

void AppleScriptAction::setDescription(const VString& description) {
    ScopedLock hold(&lock_);
    description_ = description;
}

void AppleScriptAction::assign(const TTransAction& other) {
    const auto* script = dynamic_cast<const AppleScriptAction*>(&other);
    if (!script || script == this)
        return;
    VString text;
    VString name;
    VString params;
    std::vector<int> variables;
    VString description;
    {
        ScopedLock hold(&script->lock_);
        text = script->script_;
        name = script->scriptName_;
        params = script->params_;
        variables = script->parameterVariables_;
        description = script->description_;
    }
    ScopedLock hold(&lock_);
    script_ = text;
    scriptName_ = name;
    params_ = params;
    parameterVariables_ = std::move(variables);
    description_ = description;
}

VString AppleScriptAction::getDescription() const {
    ScopedLock hold(&lock_);
    if (scriptName_.isEmpty() && params_.isEmpty())
        return "AppleScript: (empty)";
    VString text = "AppleScript: " + scriptName_.substring(0, kDescribedNameLength);
    if (!params_.isEmpty())
        text += "(" + params_ + ")";
    return text;
}

VString AppleScriptAction::toString() const {
    return elementFormToString(*this, kTag);
}

int AppleScriptAction::fromString(const VString& text) {
    return fromStringReporting(text, nullptr);
}

int AppleScriptAction::fromStringReporting(const VString& text,
                                           Vorn::ErrorMessageCallback* errors) {
    if (!text.startsWith(kTag))
        return 0;
    return elementFormFromString(*this, text, kKindName, errors);
}

bool AppleScriptAction::readElement(const Vorn::XmlElement& element,
                                    Vorn::ErrorMessageCallback* errors) {
    VString text;
    VString name;
    VString params;
    VString description;
    for (const Vorn::XmlElement* child = element.firstChild(); child;
         child = child->nextSibling()) {
        if (child->isTextNode())
            continue;
        if (child->name().equals("Script", true))
            text = child->text();
        else if (child->name().equals("Name", true))
            name = child->text();
        else if (child->name().equals("Params", true))
            params = child->text();
        else if (child->name().equals("Description", true))
            description = child->text();
        else if (errors)
            errors->message(Vorn::kLevelWarning,
                            "Apple Script Action: ignored tag: " + child->name());
    }
    std::vector<int> variables;
    parseParams(params, variables);
    ScopedLock hold(&lock_);
    script_ = text;
    scriptName_ = name;
    params_ = params;
    parameterVariables_ = std::move(variables);
    description_ = description;
    return true;
}

bool AppleScriptAction::writeElement(Vorn::XmlElement& element) const {
    ScopedLock hold(&lock_);
    element.setAttribute("Action", kKindName);
    element.addTextChild("Script", script_, true);
    element.addTextChild("Name", scriptName_, true);
    element.addTextChild("Params", params_);
    element.addTextChild("Description", description_);
    return true;
}

bool AppleScriptAction::execute(TTransContext& context) {
    reportedOffline(*this, context);
    return false;
}

int AppleScriptAction::getType() const {
    return kTypeAppleScript;
}

int AppleScriptAction::getExecutionLevel() const {
    return kLevelDispatcherOnly;
}

int AppleScriptAction::getCapabilities() const {
    return kCapabilityOutgoing;
}

std::unique_ptr<TTransAction> AppleScriptAction::newInstance() const {
    return std::make_unique<AppleScriptAction>(isIncoming());
}

} // namespace Tr
