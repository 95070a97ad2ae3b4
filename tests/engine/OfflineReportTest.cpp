/*
 * Checks that an outgoing action first offers itself to the offline report and does nothing more
 * when a listener takes its description. PressKey counts its live runs; Lines collects the
 * descriptions passed to the listener set on the globals. Live, the key is pressed and the unknown
 * action's execute returns false. With the listener set, both actions return true, the count stays
 * the same, and their descriptions arrive in the order they ran.
 */
#include "engine/OfflineReport.h"

#include "engine/ActionTypes.h"
#include "engine/TActionRegistry.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TTransAction.h"
#include "engine/TTransContext.h"
#include "engine/TTransEvent.h"
#include "engine/TTransUnknownAction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An action on the outside world: it asks the offline report first, as every such action does.
class PressKey final : public Tr::TTransAction {
public:
    PressKey() : TTransAction(false) {}
    Vorn::VString getDescription() const override { return "Key: Ctrl(A)"; }
    Vorn::VString toString() const override { return "Fake"; }
    int fromString(const Vorn::VString&) override { return 4; }
    // Returns early when the description went to the offline listener, so pressed counts only live
    // runs.
    bool execute(Tr::TTransContext& context) override {
        if (Tr::reportedOffline(*this, context))
            return true;
        ++pressed;
        return true;
    }
    int getType() const override { return Tr::kTypeKeystroke; }
    int getExecutionLevel() const override { return 2; }
    int getCapabilities() const override { return Tr::kCapabilityOutgoing; }
    int pressed = 0;

protected:
    std::unique_ptr<Tr::TTransAction> newInstance() const override {
        return std::make_unique<PressKey>();
    }
};

struct Lines : Tr::TOfflineActionListener {
    void offlineAction(const Vorn::VString& description) override {
        lines.emplace_back(description.c_str());
    }
    std::vector<std::string> lines;
};

TEST(OfflineReportTest, OfflineTheDescriptionIsReportedAndNothingIsPerformed) {
    Tr::TGlobalTranslateParams globals;
    int32_t locals[Tr::kLocalVariableCount] = {};
    // Only the globals and the local array are given; they are all the offline check and the
    // actions here use.
    Tr::TTransContext context{&globals, 0, nullptr, 0, nullptr, locals};
    PressKey key;
    Tr::TTransUnknownAction unknown(false);
    unknown.fromString("TAB:0001");

    EXPECT_TRUE(key.execute(context)); // live: performed
    EXPECT_EQ(key.pressed, 1);
    EXPECT_FALSE(unknown.execute(context)); // live: nothing knows how

    Lines offline;
    // From this point on both executions are reported rather than performed.
    globals.setOfflineActionListener(&offline);
    EXPECT_TRUE(key.execute(context));
    EXPECT_TRUE(unknown.execute(context));
    EXPECT_EQ(key.pressed, 1);
    EXPECT_EQ(offline.lines,
              (std::vector<std::string>{"Key: Ctrl(A)", "Unknown Action: TAB:0001"}));
}

} // namespace
