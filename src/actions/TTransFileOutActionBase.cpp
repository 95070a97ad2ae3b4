#include "actions/TTransFileOutActionBase.h"

#include "engine/ActionFields.h"
#include "foundation/VException.h"

namespace Tr {

using Vorn::VString;

namespace {

constexpr const char* kCorrupt = "corrupt action";
constexpr int kTagLength = 4;

} // namespace

void TTransFileOutActionBase::assign(const TTransAction& other) {
    if (const auto* file = dynamic_cast<const TTransFileOutActionBase*>(&other)) {
        fileName_ = file->fileName_;
        params_ = file->params_;
    }
}

VString TTransFileOutActionBase::toString() const {
    VString text = getTag();
    appendTextField(text, fileName_);
    appendTextField(text, params_);
    return text;
}

int TTransFileOutActionBase::fromString(const VString& text) {
    if (text.length() < 6 || !text.startsWith(getTag()))
        throw Vorn::VException(kCorrupt);
    VString fileName;
    VString params;
    int position = kTagLength;
    try {
        position += readTextField(text, position, fileName);
        position += readTextField(text, position, params);
    } catch (const Vorn::VException&) {
        throw Vorn::VException(kCorrupt);
    }
    fileName_ = fileName;
    params_ = params;
    return position;
}

} // namespace Tr
