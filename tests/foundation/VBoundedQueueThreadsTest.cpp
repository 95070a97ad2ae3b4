/*
 * Checks a fixed-capacity queue whose push and pop return false instead of blocking, first alone
 * at capacity four, then with four producer threads and two consumer threads. In the threaded test
 * each consumer keeps its own vector per producer, so consumers record what they take without
 * sharing. After all threads join, those records are merged per producer to find duplicates,
 * losses and out-of-order items.
 */
#include "foundation/VBoundedQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct Item {
    int producer;
    int sequence;
};

TEST(VBoundedQueueTest, RefusesWhenFullAndWhenEmptyAndKeepsTheOrder) {
    Vorn::VBoundedQueue<int, 4> queue;
    int value = 0;
    EXPECT_FALSE(queue.pop(value));
    // Three fill-then-empty rounds with values round*10+i (10 to 13 in round 1) show that reusing
    // the cells keeps first-in, first-out order.
    for (int round = 0; round < 3; ++round) { // the cells are reused round after round
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(queue.push(round * 10 + i));
        EXPECT_FALSE(queue.push(99));
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(queue.pop(value));
            EXPECT_EQ(value, round * 10 + i);
        }
        EXPECT_FALSE(queue.pop(value));
    }
}

// Four producers and two consumers at once: every item arrives exactly once, and each
// producer's items arrive in the order it pushed them.
TEST(VBoundedQueueThreadsTest, EveryItemOnceAndEachProducersInOrder) {
    constexpr int kProducers = 4;
    constexpr int kItems = 50000;
    Vorn::VBoundedQueue<Item, 64> queue;
    std::atomic<int> taken{0};
    // Slot consumer*kProducers+producer, so consumer 1 with producer 2 writes slot 6; only one
    // thread ever writes each slot.
    std::vector<std::vector<int>> seen(2 * kProducers);
    std::vector<std::thread> threads;
    for (int consumer = 0; consumer < 2; ++consumer)
        threads.emplace_back([&, consumer] {
            Item item{};
            // Consumers spin until the shared count reaches all 200000 items, and a failed pop
            // just retries.
            while (taken.load() < kProducers * kItems) {
                if (!queue.pop(item))
                    continue;
                seen[size_t(consumer * kProducers + item.producer)].push_back(item.sequence);
                taken.fetch_add(1);
            }
        });
    for (int producer = 0; producer < kProducers; ++producer)
        threads.emplace_back([&, producer] {
            for (int sequence = 0; sequence < kItems; ++sequence)
                while (!queue.push(Item{producer, sequence}))
                    std::this_thread::yield();
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int producer = 0; producer < kProducers; ++producer) {
        std::vector<bool> arrived(kItems, false);
        for (int consumer = 0; consumer < 2; ++consumer) {
            const std::vector<int>& items = seen[size_t(consumer * kProducers + producer)];
            for (size_t i = 0; i < items.size(); ++i) {
                ASSERT_FALSE(arrived[size_t(items[i])]) << "twice: " << items[i];
                arrived[size_t(items[i])] = true;
                // Order is checked only within one consumer's list, because the two consumers
                // split a producer's items between them.
                if (i > 0) {
                    ASSERT_LT(items[i - 1], items[i]) << "out of order";
                }
            }
        }
        for (int sequence = 0; sequence < kItems; ++sequence)
            ASSERT_TRUE(arrived[size_t(sequence)]) << "lost: " << sequence;
    }
}

} // namespace
