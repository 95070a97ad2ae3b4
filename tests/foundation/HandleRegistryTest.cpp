/*
 * Checks HandleRegistry, which hands out numeric ids for object pointers and maps them back: an id
 * is positive, within kMaxId, stable for one object, bound to its type, and dead once the object
 * is forgotten.
 */
#include "foundation/HandleRegistry.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Vorn::HandleRegistry;

// Two unrelated types, so a lookup through the wrong type can be tested.
struct Translator {
    int value = 0;
};
struct Action {
    int value = 0;
};

TEST(HandleRegistry, AnIdFindsItsObjectUntilTheObjectIsForgotten) {
    HandleRegistry registry;
    auto first = std::make_unique<Translator>();
    const int64_t id = registry.idOf(first.get());
    EXPECT_GT(id, 0);
    EXPECT_LE(id, HandleRegistry::kMaxId); // fits the 32-bit values of GUI event records
    EXPECT_EQ(id, registry.idOf(first.get()));
    EXPECT_EQ(first.get(), registry.find<Translator>(id));

    registry.forget(first.get());
    first.reset();
    // A new object, perhaps at the old address, gets a new id; the stale one finds nothing.
    auto second = std::make_unique<Translator>();
    EXPECT_NE(id, registry.idOf(second.get()));
    EXPECT_EQ(nullptr, registry.find<Translator>(id));
}

TEST(HandleRegistry, ForgedForeignAndOutOfRangeIdsFindNothing) {
    HandleRegistry registry;
    Translator translator;
    Action action;
    const int64_t translatorId = registry.idOf(&translator);
    const int64_t actionId = registry.idOf(&action);
    // Zero, a negative id, one never issued, one past kMaxId and the object's raw address must all
    // find nothing.
    const int64_t forged[] = {0, -1, actionId + 100, HandleRegistry::kMaxId + 1,
                              static_cast<int64_t>(reinterpret_cast<intptr_t>(&translator))};
    for (int64_t id : forged)
        EXPECT_EQ(nullptr, registry.find<Translator>(id)) << id;
    EXPECT_EQ(nullptr, registry.find<Translator>(actionId)) << "an action's id names no translator";
    EXPECT_EQ(&action, registry.find<Action>(actionId));
    EXPECT_EQ(0, registry.idOf<Translator>(nullptr));
    registry.forget(&translator);
    registry.forget(&translator); // twice: nothing more happens
    // Forgetting the translator, even twice, leaves only the action registered.
    EXPECT_EQ(1, registry.count());
    EXPECT_EQ(nullptr, registry.find<Translator>(translatorId));
}

} // namespace
