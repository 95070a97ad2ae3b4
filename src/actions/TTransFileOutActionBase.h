#pragma once

#include "engine/TTransAction.h"

namespace Tr {

// An outgoing action that names a file and parameters for it. The stored form is the class's
// tag and the file name as a length-prefixed text field; a derived class appends its own fields.
class TTransFileOutActionBase : public TTransAction {
public:
    explicit TTransFileOutActionBase(bool incoming) : TTransAction(incoming) {}

    const Vorn::VString& fileName() const { return fileName_; }
    void setFileName(const Vorn::VString& fileName) { fileName_ = fileName; }
    const Vorn::VString& params() const { return params_; }
    void setParams(const Vorn::VString& params) { params_ = params; }

    void assign(const TTransAction& other) override;
    Vorn::VString toString() const override;
    // Throws Vorn::VException "corrupt action" for a text shorter than 6 characters, another
    // tag, or a field that does not fit.
    int fromString(const Vorn::VString& text) override;
    // The class's four-character tag.
    virtual Vorn::VString getTag() const = 0;

private:
    Vorn::VString fileName_;
    Vorn::VString params_;
};

} // namespace Tr
