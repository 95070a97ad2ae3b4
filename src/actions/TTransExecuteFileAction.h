#pragma once

#include "actions/TTransFileOutActionBase.h"

namespace Tr {

class TGlobalTranslateParams;

// Starts a program, opens a document, or switches to another project file (".crvp"). Both the
// file name and the parameters may hold variables, filled in when the action runs; a relative
// name is found in the project's folder.
//
// A program (an executable file, or a bare name found on the PATH) is started directly with the
// parameters split into its argument vector, never through a shell, in the project's folder.
// Any other file goes to the document opener with its absolute path; the parameters are then
// not used. A project file is opened on the project master's opener thread, never on the
// dispatcher that runs this action.
class TTransExecuteFileAction : public TTransFileOutActionBase {
public:
    static constexpr const char* kTag = "ExF1";

    explicit TTransExecuteFileAction(bool incoming = false) : TTransFileOutActionBase(incoming) {}

    Vorn::VString getTag() const override { return kTag; }
    Vorn::VString getDescription() const override;
    bool execute(TTransContext& context) override;
    // Starts, opens or switches to name as the action does once its texts are filled in. A
    // relative name is found in folder, where a program also starts; an empty folder means the
    // project's. What happened is logged through globals (may be null: the system's files and
    // programs are used, and no project can be opened).
    static bool startFile(const Vorn::VString& name, const Vorn::VString& params,
                          const Vorn::VString& folder, TGlobalTranslateParams* globals);
    int getType() const override;
    int getExecutionLevel() const override;
    int getCapabilities() const override;

protected:
    std::unique_ptr<TTransAction> newInstance() const override;
};

} // namespace Tr
