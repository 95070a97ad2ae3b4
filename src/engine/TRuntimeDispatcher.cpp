/*
 * Queues engine work and runs it on one dispatcher thread, or on whoever calls runDue when built
 * for manual drive. Incoming events and translator actions are posted as nodes. Immediate nodes
 * come from a fixed pool, and delayed nodes come from blocks that grow on demand; both are queued
 * under lock_. Posts from real-time threads skip the lock and allocation by going through the
 * realTimePosts_ ring, which the dispatcher absorbs into nodes before each round. dispatchOne
 * takes one node under the lock, runs it outside the lock with the preset lock shared for actions,
 * then returns the node to its pool. Queued translators are retained when posted and released in
 * releasePayload. Drops and runaway work are counted, then reported from the dispatcher.
 */
#include "engine/TRuntimeDispatcher.h"

#include "engine/ReportFailures.h"
#include "engine/TEventProcessor.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TPresetHandler.h"
#include "engine/TTransAction.h"
#include "engine/TTransList.h"
#include "engine/TTransMsg.h"
#include "engine/TTransStepMath.h"
#include "foundation/ErrorMessages.h"
#include "foundation/SystemClock.h"
#include "platform/RealTimeThread.h"
#include "platform/ThreadControl.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace Tr {

namespace {

// Used both as the thread name and in the start and priority messages.
constexpr const char* kThreadName = "CV Runtime Dispatcher";

// Warned once per process: without real-time rights every dispatcher start would repeat it.
std::atomic<bool> priorityWarningGiven{false};

// Walks a singly linked chain through next; a false return from visit ends the walk.
template <class Node, class Visit> void walkChain(Node* head, Visit visit) {
    for (Node* node = head; node != nullptr; node = node->next) {
        if (!visit(node))
            return;
    }
}

} // namespace

// Orders delayed nodes by due time, returning -1, 0 or 1.
int TRuntimeDispatcherImpl::Compare::compare(const TRuntimeEvent* a, const TRuntimeEvent* b) const {
    return (a->due > b->due) - (a->due < b->due);
}

TRuntimeDispatcherImpl::TRuntimeDispatcherImpl(TGlobalTranslateParams* globals,
                                               TEventProcessor* processor, Drive drive)
    : globals_(globals), processor_(processor) {
    // Every immediate node starts in the free pool. The pool never grows, so when it is empty,
    // takeNode returns null and the post is dropped.
    for (int i = kImmediatePoolSize - 1; i >= 0; --i)
        freeImmediate_.push(&immediateNodes_[i]);
    // Manual drive has no thread; runDue runs the queues on the caller's thread.
    if (drive == Drive::Manual)
        return;
    thread_ = std::make_unique<Vorn::VThread>(Vorn::VString(kThreadName),
                                              static_cast<Vorn::VThreadRunner*>(this));
    thread_->setStackSize(kThreadStackBytes);
    if (!thread_->start()) {
        // Setting terminate_ makes every later post return at once instead of queueing work that
        // no thread would run.
        terminate_.store(true, std::memory_order_release);
        Vorn::reportError("Cannot start the thread %s", kThreadName);
    }
}

TRuntimeDispatcherImpl::~TRuntimeDispatcherImpl() {
    // stop ends the thread first, so flush can release the remaining nodes without racing a
    // dispatch.
    stop();
    flush();
}

void TRuntimeDispatcherImpl::stop() {
    terminate_.store(true, std::memory_order_release);
    // The release wakes a dispatcher waiting in run so it sees terminate_ without waiting out its
    // timeout.
    wakeup_.release();
    if (thread_)
        thread_->stop();
}

// The caller holds lock_. Delayed nodes come from blocks of kDelayedBlockSize that are never freed
// while the dispatcher lives; delayedCapacity counts them.
TRuntimeEvent* TRuntimeDispatcherImpl::takeNode(bool delayed) {
    if (!delayed)
        return freeImmediate_.pop();
    if (freeDelayed_.isEmpty()) {
        auto block = std::make_unique<ScheduledEventAlloc>();
        for (int i = kDelayedBlockSize - 1; i >= 0; --i)
            freeDelayed_.push(&block->nodes[i]);
        delayedBlocks_.add(block.release());
    }
    return freeDelayed_.pop();
}

void TRuntimeDispatcherImpl::enqueue(TRuntimeEvent* node, int delayMillis,
                                     std::optional<int64_t> from) {
    // Nodes are reused, so a cancel mark left from the node's last use must be cleared.
    node->cancelled = 0;
    if (delayMillis > 0) {
        // from carries the real-time post time, so the delay counts from when the post was made.
        // For example, posted at 1000 and absorbed at 1020 with a delay of 50, the node is due at
        // 1050, not 1070.
        node->due = from.value_or(Vorn::systemMillis()) + delayMillis;
        delayed_.insert(node);
    } else {
        node->due = 0;
        immediate_.append(node);
    }
}

void TRuntimeDispatcherImpl::finishPost(bool queued) {
    if (!queued) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return; // the dispatcher reports it: the poster may be a thread that must not wait
    }
    wakeup_.release();
}

void TRuntimeDispatcherImpl::postFromRealTime(const TRealTimePost& post) {
    // Only outgoing posts carry a translator that needs a reference.
    TTransMsg* const translator =
        post.kind == TRuntimeEvent::kOutgoing ? post.context.translator : nullptr;
    if (translator)
        translator->retain(); // the walk holds the presets: this is never the last reference
    // The reference is taken before the push, because once pushed, the dispatcher may absorb the
    // post and release it.
    if (realTimePosts_.push(post)) {
        wakeup_.release();
        return;
    }
    if (translator)
        translator->release();
    dropped_.fetch_add(1, std::memory_order_relaxed);
}

void TRuntimeDispatcherImpl::reportRuleRunaway(TTransMsg* translator) {
    translator->retain(); // the walk holds the presets: this is never the last reference
    if (!ruleRunaways_.push(translator)) {
        translator->release(); // sixteen waiting already: this one goes untold
        return;
    }
    wakeup_.release();
}

// Runs on the dispatcher, where reportError may be called. Each popped translator gives back the
// reference taken in reportRuleRunaway.
void TRuntimeDispatcherImpl::reportRuleRunaways() {
    TTransMsg* translator = nullptr;
    while (ruleRunaways_.pop(translator)) {
        Vorn::VString name;
        {
            // names change under the preset lock only
            TPresetHandler* handler = globals_ ? globals_->presetHandler() : nullptr;
            if (handler)
                handler->presetLock().lockRead();
            const TTransList* preset = translator->preset();
            name = Vorn::VString::format("translator \"%s\" of preset \"%s\"",
                                         translator->name().c_str(),
                                         preset ? preset->name().c_str() : "");
            if (handler)
                handler->presetLock().unlockRead();
        }
        Vorn::reportError("Runaway rules: %s jump more than %d times for one event; they are "
                          "cut short there.",
                          name.c_str(), TTransStepMath::kMaxJumps);
        translator->release();
    }
}

void TRuntimeDispatcherImpl::absorbRealTimePosts() {
    TRealTimePost post;
    while (realTimePosts_.pop(post)) {
        const bool outgoing = post.kind == TRuntimeEvent::kOutgoing;
        bool queued = false;
        {
            Vorn::ScopedLock hold(&lock_);
            // Only outgoing posts with a delay use the delayed pool; incoming posts are always
            // immediate.
            if (TRuntimeEvent* node = takeNode(outgoing && post.delayMillis > 0)) {
                node->kind = post.kind;
                if (outgoing) {
                    node->context = post.context;
                    // The post is a local copy, so the locals move into the node's own array, and
                    // the context is pointed at that array.
                    std::memcpy(node->locals, post.locals, sizeof node->locals);
                    node->context.locals = node->locals;
                } else {
                    node->event = post.event;
                }
                enqueue(node, outgoing ? post.delayMillis : 0, post.postedAt);
                queued = true;
            }
        }
        if (queued)
            continue;
        // Gives back the reference taken in postFromRealTime, because the node that would have
        // carried it was never queued.
        if (outgoing)
            post.context.translator->release();
        dropped_.fetch_add(1, std::memory_order_relaxed);
    }
}

void TRuntimeDispatcherImpl::reportDrops(bool idle) {
    if (dropped_.load(std::memory_order_relaxed) == 0)
        return;
    const int64_t now = Vorn::systemMillis();
    // While busy, drops are told at most once per kDropReportMillis; an idle round tells them at
    // once.
    if (!idle && now - lastDropReport_ < kDropReportMillis)
        return;
    lastDropReport_ = now;
    // exchange takes and resets the count in one step, so drops that arrive between the load and
    // the report are still counted.
    Vorn::reportError("engine queue overflow (%d dropped)",
                      dropped_.exchange(0, std::memory_order_relaxed));
}

void TRuntimeDispatcherImpl::watchRunaway() {
    const int64_t now = Vorn::systemMillis();
    // busySince_ marks the first busy round; run resets it to -1 on the first idle one.
    if (busySince_ < 0)
        busySince_ = now;
    if (!runaway_ && now - busySince_ >= kRunawayMillis) {
        runaway_ = true;
        // Asks execute to record the name of the next action it runs, which is used in the report
        // below.
        nameRunaway_ = true;
    }
    if (!runaway_)
        return;
    // Only queued actions name their translator; work of posted events alone is told as such
    // once another second has shown no action.
    if (!runawayReported_ && (!runawayName_.isEmpty() || now - busySince_ >= 2 * kRunawayMillis)) {
        Vorn::reportError("Runaway: %s keeps the engine busy without a pause; it is slowed "
                          "down until it stops.",
                          runawayName_.isEmpty() ? "posted events" : runawayName_.c_str());
        runawayReported_ = true;
    }
    // Every busy round after the limit sleeps 1 ms, which slows the work until the queue empties
    // once.
    Vorn::sleepMillis(1);
}

void TRuntimeDispatcherImpl::postOutgoing(const TTransContext& context, int delayMillis) {
    if (isTerminating() || context.translator == nullptr)
        return;
    // A real-time thread must not take lock_ or allocate, so the context and its locals are copied
    // by value into the ring.
    if (Platform::isRealTimeThread()) {
        TRealTimePost post;
        post.kind = TRuntimeEvent::kOutgoing;
        post.delayMillis = delayMillis;
        post.postedAt = Vorn::systemMillis();
        post.context = context;
        if (context.locals != nullptr)
            std::memcpy(post.locals, context.locals, sizeof post.locals);
        postFromRealTime(post);
        return;
    }
    bool queued = false;
    {
        Vorn::ScopedLock hold(&lock_);
        if (TRuntimeEvent* node = takeNode(delayMillis > 0)) {
            // The reference is taken only once a node is secured, so a dropped post leaves the
            // count unchanged.
            context.translator->retain();
            node->kind = TRuntimeEvent::kOutgoing;
            node->context = context;
            if (context.locals != nullptr)
                std::memcpy(node->locals, context.locals, sizeof node->locals);
            else
                std::memset(node->locals, 0, sizeof node->locals);
            // The node points at its own copy, so the action never reads the caller's array after
            // the post returns.
            node->context.locals = node->locals;
            enqueue(node, delayMillis);
            queued = true;
        }
    }
    finishPost(queued);
}

void TRuntimeDispatcherImpl::postIncoming(const TTransEvent& event) {
    if (isTerminating())
        return;
    if (Platform::isRealTimeThread()) {
        // Text or data would need a heap copy, which a real-time thread must not make, so such
        // events are dropped and counted.
        if (event.text != nullptr || (event.data != nullptr && event.dataLength > 0)) {
            dropped_.fetch_add(1, std::memory_order_relaxed); // a copy would allocate
            return;
        }
        TRealTimePost post;
        post.kind = TRuntimeEvent::kIncoming;
        post.postedAt = Vorn::systemMillis();
        post.event = event;
        postFromRealTime(post);
        return;
    }
    // Copied before taking the lock, so the lock is never held across an allocation.
    std::unique_ptr<char[]> text;
    if (event.text != nullptr) {
        const size_t length = std::strlen(event.text);
        text = std::make_unique<char[]>(length + 1);
        std::memcpy(text.get(), event.text, length + 1);
    }
    std::unique_ptr<uint8_t[]> data;
    if (event.data != nullptr && event.dataLength > 0) {
        data = std::make_unique<uint8_t[]>(static_cast<size_t>(event.dataLength));
        std::memcpy(data.get(), event.data, static_cast<size_t>(event.dataLength));
    }
    bool queued = false;
    {
        Vorn::ScopedLock hold(&lock_);
        if (TRuntimeEvent* node = takeNode(false)) {
            node->kind = TRuntimeEvent::kIncoming;
            node->event = event;
            node->ownedText = std::move(text);
            node->ownedData = std::move(data);
            node->event.text = node->ownedText.get();
            // Without a copy the node must not keep pointing at the caller's bytes.
            node->event.data = node->ownedData.get();
            enqueue(node, 0);
            queued = true;
        }
    }
    finishPost(queued);
}

// Returns kNodeHandled after running one node, kQueueEmpty when there is none, or, for the delayed
// queue, the milliseconds until its head is due.
int TRuntimeDispatcherImpl::dispatchOne(Queue queue) {
    TRuntimeEvent* node = nullptr;
    {
        Vorn::ScopedLock hold(&lock_);
        if (queue == Queue::Delayed) {
            node = delayed_.head();
            if (node == nullptr)
                return kQueueEmpty;
            // A cancelled head is popped even when it is not yet due, so its node returns to the
            // pool early.
            if (node->cancelled == 0) {
                const int64_t wait = node->due - Vorn::systemMillis();
                if (wait > 0)
                    return static_cast<int>(std::min<int64_t>(wait, INT_MAX));
            }
            delayed_.pop();
        } else {
            node = immediate_.pop();
            if (node == nullptr)
                return kQueueEmpty;
        }
    }
    // The node runs outside lock_, so actions and event handlers can post more work without
    // deadlocking.
    if (node->cancelled == 0)
        execute(*node);
    releasePayload(*node);
    Vorn::ScopedLock hold(&lock_);
    (queue == Queue::Delayed ? freeDelayed_ : freeImmediate_).push(node);
    return kNodeHandled;
}

void TRuntimeDispatcherImpl::execute(TRuntimeEvent& node) {
    // Queued work runs after the walk that queued it has released the preset lock, and edits may
    // since have replaced the translator's actions or deleted its preset: hold the lock shared
    // again, as the walk does around inline actions. Posted events take it themselves.
    Vorn::VRWLock* presetLock = nullptr;
    if (node.kind == TRuntimeEvent::kOutgoing && globals_ != nullptr) {
        if (TPresetHandler* handler = globals_->presetHandler())
            presetLock = &handler->presetLock();
    }
    if (presetLock != nullptr)
        presetLock->lockRead();
    // Captures the name of the first action after watchRunaway flags a runaway, while the preset
    // lock is held and the name can be read.
    if (nameRunaway_ && node.kind == TRuntimeEvent::kOutgoing &&
        node.context.translator != nullptr) {
        nameRunaway_ = false;
        const TTransList* preset = node.context.translator->preset();
        runawayName_ = Vorn::VString::format("translator \"%s\" of preset \"%s\"",
                                             node.context.translator->name().c_str(),
                                             preset ? preset->name().c_str() : "");
    }
    runReportingFailures([&] {
        if (node.kind == TRuntimeEvent::kIncoming) {
            if (processor_ != nullptr)
                processor_->processEventAndNotify(node.event);
        } else if (node.context.translator != nullptr) {
            // Where the translator is now: null once it left its preset, so that an action
            // never reaches a preset deleted while the work was queued.
            node.context.preset = node.context.translator->preset();
            uint32_t flags = 0;
            node.context.translator->executeOutgoing(node.context, flags);
            // The flags set by the action are passed on as activity.
            if (globals_ != nullptr)
                globals_->addActivity(flags);
        }
    });
    if (presetLock != nullptr)
        presetLock->unlockRead();
}

// Drops the node's payload, so a pooled node holds no copies and no reference. The pointer is
// cleared before release, so the node never keeps a translator that may already be gone.
void TRuntimeDispatcherImpl::releasePayload(TRuntimeEvent& node) {
    if (node.kind == TRuntimeEvent::kIncoming) {
        node.event.text = nullptr;
        node.event.data = nullptr;
        node.ownedText.reset();
        node.ownedData.reset();
    } else if (node.context.translator != nullptr) {
        TTransMsg* const translator = node.context.translator;
        node.context.translator = nullptr;
        translator->release();
    }
}

void TRuntimeDispatcherImpl::flush() {
    // Real-time posts are absorbed first, so their references are released here too.
    absorbRealTimePosts();
    for (TTransMsg* translator = nullptr; ruleRunaways_.pop(translator);)
        translator->release();
    // Unlinked under the lock, released outside it: releasing a translator may delete it, and
    // its destructor may call back into the dispatcher.
    Vorn::VLinkedListQueue<TRuntimeEvent> immediate;
    Vorn::VLinkedListQueue<TRuntimeEvent> delayed;
    {
        Vorn::ScopedLock hold(&lock_);
        while (TRuntimeEvent* node = immediate_.pop())
            immediate.append(node);
        while (TRuntimeEvent* node = delayed_.pop())
            delayed.append(node);
    }
    for (TRuntimeEvent* node = immediate.head(); node != nullptr; node = node->next)
        releasePayload(*node);
    for (TRuntimeEvent* node = delayed.head(); node != nullptr; node = node->next)
        releasePayload(*node);
    Vorn::ScopedLock hold(&lock_);
    while (TRuntimeEvent* node = immediate.pop())
        freeImmediate_.push(node);
    while (TRuntimeEvent* node = delayed.pop())
        freeDelayed_.push(node);
}

// Only incoming nodes are matched. They are marked rather than unlinked: dispatchOne skips marked
// nodes and returns them to the pool.
int TRuntimeDispatcherImpl::cancelEvents(int type, intptr_t key) {
    // Absorbing first makes waiting real-time posts visible to the cancel.
    absorbRealTimePosts();
    int marked = 0;
    auto mark = [&](TRuntimeEvent* node) {
        if (node->kind == TRuntimeEvent::kIncoming && node->cancelled == 0 &&
            node->event.type == type && node->event.key == key) {
            node->cancelled = 1;
            ++marked;
        }
        return true;
    };
    Vorn::ScopedLock hold(&lock_);
    walkChain(immediate_.head(), mark);
    walkChain(delayed_.head(), mark);
    return marked;
}

void TRuntimeDispatcherImpl::forEachOfType(TRuntimeEventVisitor* visitor, int kind, int type,
                                           void* argument) {
    if (visitor == nullptr)
        return;
    absorbRealTimePosts();
    Vorn::ScopedLock hold(&lock_);
    // Only the immediate queue is walked; delayed nodes are never visited. A visitor returning 0
    // ends the walk.
    walkChain(immediate_.head(), [&](TRuntimeEvent* node) {
        if (node->cancelled != 0)
            return true;
        if (kind == TRuntimeEvent::kIncoming) {
            if (node->kind != TRuntimeEvent::kIncoming || node->event.type != type)
                return true;
        } else {
            const TTransMsg* translator = node->context.translator;
            // Outgoing nodes are matched by the type of the translator's outgoing message.
            if (node->kind != TRuntimeEvent::kOutgoing || translator == nullptr ||
                translator->outgoing() == nullptr || translator->outgoing()->getType() != type)
                return true;
        }
        return visitor->visit(node, argument) != 0;
    });
}

void TRuntimeDispatcherImpl::forEachOfKind(TRuntimeEventVisitor* visitor, int kind,
                                           void* argument) {
    if (visitor == nullptr)
        return;
    absorbRealTimePosts();
    Vorn::ScopedLock hold(&lock_);
    walkChain(immediate_.head(), [&](TRuntimeEvent* node) {
        if (node->cancelled != 0 || node->kind != kind)
            return true;
        return visitor->visit(node, argument) != 0;
    });
}

void TRuntimeDispatcherImpl::forEachPending(TRuntimeEventVisitor* visitor, void* argument) {
    if (visitor == nullptr)
        return;
    absorbRealTimePosts();
    Vorn::ScopedLock hold(&lock_);
    walkChain(immediate_.head(), [&](TRuntimeEvent* node) {
        if (node->cancelled != 0)
            return true;
        return visitor->visit(node, argument) != 0;
    });
}

int TRuntimeDispatcherImpl::getQueueFillPercent() {
    Vorn::ScopedLock hold(&lock_);
    // Integer percent of the fixed pool in use; for example, 64 queued of 256 gives 25.
    return immediate_.count() * 100 / kImmediatePoolSize;
}

bool TRuntimeDispatcherImpl::isDispatcherThread() {
    if (thread_)
        return thread_->isCurrentThread();
    // Under manual drive, the dispatcher thread is whichever thread is inside runDue.
    return driverThread_.load() == std::this_thread::get_id();
}

int TRuntimeDispatcherImpl::pendingImmediate() {
    Vorn::ScopedLock hold(&lock_);
    return immediate_.count();
}

int TRuntimeDispatcherImpl::pendingDelayed() {
    Vorn::ScopedLock hold(&lock_);
    return delayed_.count();
}

int TRuntimeDispatcherImpl::delayedCapacity() {
    Vorn::ScopedLock hold(&lock_);
    return delayedBlocks_.count() * kDelayedBlockSize;
}

// Returns the last dispatchOne result: a wait in milliseconds, kQueueEmpty, or kNodeHandled when
// the limit stopped the loop.
int TRuntimeDispatcherImpl::runDueDelayed(int& handled, int limit) {
    int result = kNodeHandled;
    while (handled < limit && !isTerminating() &&
           (result = dispatchOne(Queue::Delayed)) == kNodeHandled)
        ++handled;
    return result;
}

void TRuntimeDispatcherImpl::runAllImmediate(int& handled, int limit) {
    while (handled < limit && !isTerminating() && dispatchOne(Queue::Immediate) == kNodeHandled)
        ++handled;
}

void TRuntimeDispatcherImpl::run(Vorn::VThread* /*thread*/) {
    // Without time-critical priority, the dispatcher still runs; the warning is given once per
    // process.
    if (!Platform::systemThreadControl().applyPriority(Vorn::VThread::kPriorityTimeCritical) &&
        !priorityWarningGiven.exchange(true)) {
        Vorn::report(1, "Warning: %s runs without time-critical priority (refused by the system)",
                     kThreadName);
    }
    while (!isTerminating()) {
        int handled = 0;
        absorbRealTimePosts();
        reportRuleRunaways();
        // kRunawayBatch caps immediate work per round, so due delayed nodes, reports and the
        // runaway check still get a turn during a flood.
        runAllImmediate(handled, kRunawayBatch);
        const int wait = runDueDelayed(handled);
        const bool idle = pendingImmediate() == 0;
        reportDrops(idle);
        // While immediate work remains, the loop goes round again without waiting.
        if (!idle) {
            watchRunaway();
            continue;
        }
        busySince_ = -1;
        runaway_ = runawayReported_ = nameRunaway_ = false;
        runawayName_ = Vorn::VString();
        // Waits until the next delayed node is due, or kIdleWaitMillis when nothing is scheduled;
        // a post cuts the wait short.
        if (wakeup_.try_acquire_for(std::chrono::milliseconds(wait > 0 ? wait : kIdleWaitMillis)))
            while (wakeup_.try_acquire()) {
            } // one round serves every post made so far
    }
}

// Returns 0 while the dispatcher has its own thread, so a manual call cannot run nodes alongside
// it.
int TRuntimeDispatcherImpl::runDue(int maxNodes) {
    if (thread_)
        return 0;
    // The previous driver id is saved and restored, so a nested runDue leaves isDispatcherThread
    // correct for its caller.
    const std::thread::id previous = driverThread_.exchange(std::this_thread::get_id());
    const int limit = maxNodes > 0 ? maxNodes : std::numeric_limits<int>::max();
    int handled = 0;
    do {
        absorbRealTimePosts();
        runAllImmediate(handled, limit);
        runDueDelayed(handled, limit);
    } while (handled < limit && !isTerminating() && pendingImmediate() > 0);
    reportRuleRunaways();
    reportDrops(true);
    driverThread_.store(previous);
    return handled;
}

std::optional<int64_t> TRuntimeDispatcherImpl::nextDueMillis() {
    absorbRealTimePosts();
    Vorn::ScopedLock hold(&lock_);
    if (!immediate_.isEmpty())
        return Vorn::systemMillis();
    const TRuntimeEvent* head = delayed_.head();
    if (head == nullptr)
        return std::nullopt;
    // A cancelled head counts as due now, because dispatchOne pops it without waiting for its
    // time.
    return head->cancelled != 0 ? Vorn::systemMillis() : head->due;
}

} // namespace Tr
