/*
 * Keeps the program's MIDI ports as numbered input and output entries and carries MIDI between
 * them and the listeners. Device factories report ports. A refresh, run from a timer, a hotplug
 * event or a lost device, matches those ports to entries by name and kind, adds new entries, marks
 * ports present or absent, reopens pending ones and rebinds aliases and thru routes. Incoming data
 * runs through deliverInput: input filters, the main listener, the other listeners, then thru to
 * output aliases. Outgoing data runs through sendToAliases and sendToEntry. Entries are only ever
 * added, never removed, and each is published through an atomic slot and count, so the real-time
 * paths read them without lock_. Those paths only try-lock each entry's device lock and never wait
 * on it.
 */
#include "midi/MidiManager.h"

#include "engine/RecordValue.h"
#include "engine/TTransEngine.h"
#include "foundation/CurrentInstance.h"
#include "foundation/ErrorMessageCollector.h"
#include "foundation/SystemClock.h"
#include "foundation/TIniFile.h"
#include "midi/MIDIAlias.h"
#include "midi/MIDIAliasList.h"
#include "midi/MidiEngineLink.h"
#include "midi/MidiOutputBase.h"
#include "midi/MidiPortNames.h"
#include "platform/HotCode.h"

#include <algorithm>

namespace Tr {

using Vorn::ScopedLock;
using Vorn::VString;

namespace {
// Shared slot for the current manager, used by instance, the constructor and the destructor; being
// a function-local static, it exists from its first use.
Vorn::CurrentInstance<MidiManager>& current() {
    static Vorn::CurrentInstance<MidiManager> instance;
    return instance;
}

const char* direction(bool isInput) {
    return isInput ? "IN" : "OUT";
}

// Holds an entry's device lock for writing while its device is changed.
class DeviceWrite {
public:
    // The real-time paths (sendToEntry, heldForCycle, checkOutputDrops) only try the read lock, so
    // while this write lock is held they skip the entry instead of waiting for it.
    explicit DeviceWrite(MidiManagerDev& entry) : lock_(entry.deviceLock()) { lock_.lockWrite(); }
    ~DeviceWrite() { lock_.unlockWrite(); }
    DeviceWrite(const DeviceWrite&) = delete;
    DeviceWrite& operator=(const DeviceWrite&) = delete;

private:
    Vorn::VRWLock& lock_;
};
} // namespace

MidiManager* MidiManager::instance() {
    if (MidiManager* manager = current().get())
        return manager;
    // What the manager uses is created first, so that the registry deletes it after the manager.
    MIDIAliasManager::instance();
    HotplugWatcher::instance();
    // The constructor enters the new object into current(), so any later call returns this same
    // manager.
    return new MidiManager(); // becomes current; owned by the AutoDelete registry
}

MidiManager::MidiManager() : MidiManager(Options()) {}

// Each timer's raw pointer is also kept as its id, so timerFired can tell the timers apart by
// comparing pointers. options.aliases lets the caller supply the alias manager; without it the
// shared one is used.
MidiManager::MidiManager(const Options& options)
    : refreshTimer_(std::make_unique<Vorn::VTimer>(timerListener(), kStartRefreshDelay, false,
                                                   "Async MIDI device list refresh")),
      pendingTimer_(std::make_unique<Vorn::VTimer>(timerListener(), kDefaultPendingInterval, false,
                                                   "Check pending existing devices")),
      statisticsTimer_(std::make_unique<Vorn::VTimer>(timerListener(), kStatisticsMillis, true,
                                                      "MIDI statistics")),
      dropTimer_(std::make_unique<Vorn::VTimer>(timerListener(), kDropCheckMillis, true,
                                                "MIDI output drops")),
      refreshTimerId_(refreshTimer_.get()), pendingTimerId_(pendingTimer_.get()),
      statisticsTimerId_(statisticsTimer_.get()), dropTimerId_(dropTimer_.get()),
      aliases_(options.aliases ? options.aliases : MIDIAliasManager::instance()),
      options_(options) {
    aliases_->addListener(this);
    // Becoming current before the initializers run lets their managerCreated callbacks reach this
    // manager through instance(); previous_ is put back by the destructor.
    previous_ = current().enter(this);
    for (MidiManagerInitializer* initializer : midiManagerInitializers())
        initializer->managerCreated(this);
}

MidiManager::~MidiManager() {
    stop();
    { ScopedLock wait(&lock_); } // a refresh that began before the stop has ended
    // The timers go before anything else is taken apart, so no refresh, pending retry, statistics
    // write or drop check starts on a half-dismantled manager.
    refreshTimer_.reset();
    pendingTimer_.reset();
    statisticsTimer_.reset();
    dropTimer_.reset();
    aliases_->removeListener(this);
    // Clears the main and thru listeners and detaches the engine's output before the engine link
    // is destroyed.
    connectEngine(nullptr);
    {
        ScopedLock hold(&lock_);
        // Clearing each factory's listener stops device callbacks into this manager before the
        // entries lose their devices.
        for (Kind& kind : kinds_)
            kind.factory->setListener(nullptr);
        kinds_.clear();
        // Each device is dropped under its entry's write lock, so no sender is inside it at that
        // moment.
        for (auto& entry : inputs_.owned) {
            DeviceWrite write(*entry);
            entry->dropDevice();
        }
        for (auto& entry : outputs_.owned) {
            DeviceWrite write(*entry);
            entry->dropDevice();
        }
    }
    // Restores whichever manager was current before this one was constructed.
    current().leave(this, previous_);
}

// ---- lifecycle ------------------------------------------------------------------------------

void MidiManager::start() {
    {
        ScopedLock hold(&lock_);
        // Only a stopped manager starts, so a second call does nothing.
        if (!stopped_.load())
            return;
        stopped_.store(false);
        for (MidiManagerDeviceControlListener* listener : controlListeners_)
            listener->message(-1, true, "MIDIManager started.");
    }
    // The initializers and the hotplug registration run outside lock_.
    for (MidiManagerInitializer* initializer : midiManagerInitializers())
        initializer->managerStarted(this);
    if (options_.useHotplugWatcher)
        HotplugWatcher::instance()->addListener(this, HotplugWatcher::kClassMidi);
    statisticsTimer_->start();
    dropTimer_->start();
    // The first port scan is delayed by kStartRefreshDelay rather than run inside start.
    scheduleRefresh(kStartRefreshDelay);
}

void MidiManager::stop() {
    if (stopped_.load())
        return;
    for (MidiManagerInitializer* initializer : midiManagerInitializers())
        initializer->managerStopped(this);
    // stopped_ is set after the initializers hear managerStopped and before closeAll. From here on
    // openEntry creates no devices and scheduleRefresh does nothing, while closeAll still closes
    // because it forces.
    stopped_.store(true);
    closeAll();
    if (options_.useHotplugWatcher)
        if (HotplugWatcher* watcher = HotplugWatcher::existing())
            watcher->removeListener(this);
    refreshTimer_->stop();
    pendingTimer_->stop();
    statisticsTimer_->stop();
    dropTimer_->stop();
    // Flushes the byte counts gathered since the last statistics tick.
    writeStatistics();
    ScopedLock hold(&lock_);
    for (MidiManagerDeviceControlListener* listener : controlListeners_)
        listener->message(-1, true, "MIDIManager stopped.");
}

// ---- kinds ----------------------------------------------------------------------------------

void MidiManager::addFactory(MidiDeviceFactory* factory) {
    {
        ScopedLock hold(&lock_);
        // Adding a factory twice does nothing.
        for (const Kind& kind : kinds_)
            if (kind.factory == factory)
                return;
        kinds_.push_back(Kind{factory});
        factory->setListener(this);
        // The factory is started under lock_. The scan that follows waits for the refresh timer.
        factory->start();
    }
    scheduleRefresh(kStartRefreshDelay);
}

void MidiManager::removeFactory(MidiDeviceFactory* factory) {
    // The factory stops calling back before its devices are dropped.
    factory->setListener(nullptr);
    factoryGone(factory);
}

void MidiManager::factoryGone(MidiDeviceFactory* factory) {
    ScopedLock hold(&lock_);
    kinds_.erase(std::remove_if(kinds_.begin(), kinds_.end(),
                                [factory](const Kind& kind) { return kind.factory == factory; }),
                 kinds_.end());
    // Entries keep their slots, so aliases that name them stay bound. Only the device is dropped,
    // and an entry whose descriptor came from this factory is marked absent.
    auto drop = [factory](MidiManagerDev& entry) {
        if (entry.device() && entry.device()->factory() == factory) {
            DeviceWrite write(entry);
            entry.dropDevice();
        }
        if (entry.descriptor() && entry.descriptor()->factory == factory) {
            entry.setPresent(false);
        }
    };
    for (auto& entry : inputs_.owned)
        drop(*entry);
    for (auto& entry : outputs_.owned)
        drop(*entry);
}

// A typeCode of 0 accepts any kind, so it returns the first factory added; with no factories, or
// no match, the result is null.
MidiDeviceFactory* MidiManager::factoryFor(uint32_t typeCode) const {
    for (const Kind& kind : kinds_)
        if (typeCode == 0 || kind.factory->typeCode() == typeCode)
            return kind.factory;
    return nullptr;
}

// ---- entries --------------------------------------------------------------------------------

int MidiManager::entryCount(bool isInput) const {
    // The count is atomic, so it can be read without lock_; an entry counted here is already
    // published in its slot.
    return isInput ? inputs_.count.load() : outputs_.count.load();
}

MidiManagerDev* MidiManager::entry(int slot, bool isInput) const {
    return isInput ? static_cast<MidiManagerDev*>(inputs_.at(slot))
                   : static_cast<MidiManagerDev*>(outputs_.at(slot));
}

MMDevIn* MidiManager::input(int slot) const {
    return inputs_.at(slot);
}

MMDevOut* MidiManager::output(int slot) const {
    return outputs_.at(slot);
}

// Returns the first slot in order whose name matches, or -1. A typeCode of 0 on either side
// matches any kind. For example, findEntry("Keys", 0, true) finds an input named "Keys" whatever
// factory gave it.
int MidiManager::findEntry(const VString& displayName, uint32_t typeCode, bool isInput) {
    ScopedLock hold(&lock_);
    const int count = entryCount(isInput);
    for (int slot = 0; slot < count; ++slot) {
        const MidiManagerDev* candidate = entry(slot, isInput);
        const bool sameKind =
            typeCode == 0 || candidate->typeCode() == 0 || candidate->typeCode() == typeCode;
        if (!sameKind)
            continue;
        if (candidate->displayName().equals(displayName, true))
            return slot;
        // A virtual port is also known by its paired name.
        const MidiDeviceDescriptor* descriptor = candidate->descriptor();
        if (candidate->typeCode() == MidiDeviceFactory::kTypeVirtual && descriptor &&
            !descriptor->secondaryId.isEmpty() && descriptor->secondaryId.equals(displayName, true))
            return slot;
    }
    return -1;
}

int MidiManager::findOrAddEntry(const VString& displayName, uint32_t typeCode, bool isInput) {
    // lock_ is held across the search and the add, so two threads cannot both add the same name.
    ScopedLock hold(&lock_);
    const int found = findEntry(displayName, typeCode, isInput);
    return found >= 0 ? found : addEntry(displayName, typeCode, isInput);
}

// The new entry always goes at the end. For example, with 3 inputs the new one gets slot 3 and the
// count becomes 4. Existing slot numbers never change.
int MidiManager::addEntry(const VString& displayName, uint32_t typeCode, bool isInput) {
    ScopedLock hold(&lock_);
    const int slot = entryCount(isInput);
    // Past kMaxEntries the port gets no entry; callers skip a slot of -1.
    if (slot >= kMaxEntries) {
        Vorn::reportError("Too many MIDI %s ports: \"%s\" is left out.", direction(isInput),
                          displayName.c_str());
        return -1;
    }
    if (isInput) {
        inputs_.owned.push_back(std::make_unique<MMDevIn>(slot, displayName, typeCode));
        // Publish order: the entry is first owned, then stored in its slot, then counted, each
        // with release. A reader that loads the count with acquire therefore finds a complete
        // entry in every slot below it.
        inputs_.slots[slot].store(inputs_.owned.back().get(), std::memory_order_release);
        inputs_.count.store(slot + 1, std::memory_order_release);
    } else {
        outputs_.owned.push_back(std::make_unique<MMDevOut>(slot, displayName, typeCode));
        outputs_.slots[slot].store(outputs_.owned.back().get(), std::memory_order_release);
        outputs_.count.store(slot + 1, std::memory_order_release);
    }
    tellDeviceList();
    return slot;
}

// Open wins over every other state. A pending entry is reported as pending present or pending
// absent, and a closed entry that is not pending is either present-closed or absent.
int MidiManager::entryState(int slot, bool isInput) const {
    const MidiManagerDev* e = entry(slot, isInput);
    if (!e)
        return kStateAbsent;
    if (e->isOpen())
        return kStateOpen;
    if (e->isPending())
        return e->isPresent() ? kStatePendingPresent : kStatePendingAbsent;
    return e->isPresent() ? kStatePresentClosed : kStateAbsent;
}

bool MidiManager::isPendingOrOpen(const VString& displayName, bool isInput) {
    ScopedLock hold(&lock_);
    // typeCode 0: an entry of any kind with this name counts.
    const MidiManagerDev* e = entry(findEntry(displayName, 0, isInput), isInput);
    return e && e->isPendingOrOpen();
}

MidiManagerDev* MidiManager::entryOfDevice(MidiDeviceBase* device) const {
    // Answers null when the slot now holds a different device, so a late callback from a dropped
    // device changes nothing.
    MidiManagerDev* e = entry(device->slot(), device->isInput());
    return e && e->device() == device ? e : nullptr;
}

void MidiManager::entryNames(bool isInput, Vorn::VStringList& names) const {
    // Reads the count once without lock_; entries added meanwhile are not listed.
    const int count = entryCount(isInput);
    for (int slot = 0; slot < count; ++slot)
        names.add(entry(slot, isInput)->displayName());
}

VString MidiManager::manufacturer(int slot, bool isInput) const {
    ScopedLock hold(&lock_);
    const MidiManagerDev* e = entry(slot, isInput);
    // Entries that no factory has described yet, such as ones read from settings, have no
    // descriptor and give an empty text.
    return e && e->descriptor() ? e->descriptor()->manufacturer : VString();
}

VString MidiManager::serialNumber(int slot, bool isInput) const {
    ScopedLock hold(&lock_);
    const MidiManagerDev* e = entry(slot, isInput);
    return e && e->descriptor() ? e->descriptor()->serialNumber : VString();
}

// ---- open and close -------------------------------------------------------------------------

bool MidiManager::open(int slot, bool isInput, Vorn::ErrorMessageCollector* errors) {
    ScopedLock hold(&lock_);
    MidiManagerDev* e = entry(slot, isInput);
    if (!e) {
        Vorn::reportError("Internal error: illegal MIDI %s device ID: %d", direction(isInput),
                          slot);
        return false;
    }
    // lock_ stays held through openEntry, which takes it again; openEntry is also called from
    // refreshKind and checkPending.
    return openEntry(*e, errors);
}

bool MidiManager::openEntry(MidiManagerDev& e, Vorn::ErrorMessageCollector* errors) {
    ScopedLock hold(&lock_);
    // An entry that is already open succeeds without telling the listeners again.
    if (e.isOpen())
        return true;
    const char* dir = direction(e.isInput());
    // An absent entry gets no factory, so it goes straight to pending.
    MidiDeviceFactory* factory = e.isPresent() ? factoryFor(e.typeCode()) : nullptr;
    bool created = false;
    if (!stopped_.load() && factory) {
        DeviceWrite write(e);
        created = e.createDevice(*factory, this);
    }
    // No device could be made: the entry waits as pending. The report is given once, until a
    // successful open or a close clears the reported flag.
    if (!created) {
        e.setPending(true);
        if (!e.isReported() && !stopped_.load()) {
            reportProblem(e, Vorn::kLevelError,
                          VString::format("MIDI %s \"%s\" does not exist. It is set to "
                                          "'pending' so that it is used automatically when "
                                          "you plug it in.",
                                          dir, e.displayName().c_str()));
            e.setReported(true);
        }
        return false;
    }

    e.setLastError(VString());
    // Listeners hear opening before the device's open runs and opened only after it succeeded.
    tellOpening(e);
    VString deviceError;
    bool opened;
    {
        // The device opens under the write lock, so a concurrent send skips the entry instead of
        // entering a half-open device.
        DeviceWrite write(e);
        opened = e.device()->open(deviceError);
    }
    if (opened) {
        e.setPending(false);
        e.setReported(false);
        reportMessage(e, VString::format("Opened MIDI %s: %s", dir, e.displayName().c_str()));
        tellOpened(e);
        return true;
    }

    // A failed open leaves the entry pending and starts the pending timer, whose checkPending
    // tries the open again.
    e.setPending(true);
    const VString text = VString::format(
        "MIDI %s \"%s\" could not be opened (maybe in use by another program?). It is set to "
        "'pending' so that it is used automatically when it becomes available.",
        dir, e.displayName().c_str());
    if (errors) {
        // The device's own error text, when it gave one, goes to the collector instead of the
        // general text. The entry's last error then keeps everything the collector holds, one
        // message per line.
        errors->message(Vorn::kLevelError, deviceError.isEmpty() ? text : deviceError);
        e.setLastError(errors->messages().getText("\n"));
    } else {
        e.setLastError(text);
    }
    if (!e.isReported()) {
        reportProblem(e, Vorn::kLevelError, text);
        e.setReported(true);
    }
    pendingTimer_->start();
    return false;
}

void MidiManager::close(int slot, bool isInput, bool force) {
    ScopedLock hold(&lock_);
    MidiManagerDev* e = entry(slot, isInput);
    if (!e) {
        Vorn::reportError("Internal error: illegal MIDI %s device ID: %d", direction(isInput),
                          slot);
        return;
    }
    // closeEntry does not take lock_ itself; close, closeAll and refreshKind all hold it while
    // calling.
    closeEntry(*e, force);
}

void MidiManager::closeEntry(MidiManagerDev& e, bool force) {
    // Once stopped, only a forced close reaches the device; closeAll forces, so stop still closes
    // everything.
    if ((!stopped_.load() || force) && e.isOpen()) {
        tellClosing(e);
        {
            DeviceWrite write(e);
            e.device()->close();
        }
        reportMessage(e, VString::format("Closed MIDI %s: %s", direction(e.isInput()),
                                         e.displayName().c_str()));
        tellClosed(e);
    }
    // Pending is cleared even when the entry was not open, so closing a pending entry stops the
    // retries for it.
    e.setPending(false);
    e.setReported(false);
}

void MidiManager::closeAll() {
    ScopedLock hold(&lock_);
    for (auto& e : inputs_.owned)
        closeEntry(*e, true);
    for (auto& e : outputs_.owned)
        closeEntry(*e, true);
}

// ---- the input path -------------------------------------------------------------------------

namespace {

// What the manager keeps of the calling thread's sends.
struct ThreadSends {
    bool dropped = false;                // the last send dropped its message (lastSendDropped)
    MMDevIn::CycleHold* cycle = nullptr; // the input cycle this thread delivers, if any
};
// Per thread, so lastSendDropped reports only the calling thread's own last send, and a cycle
// belongs to the thread that entered it.
thread_local ThreadSends thisThread;

// With a cycle on this thread: the output held for the rest of the cycle (locked now if it was
// not), and where the cycle counts its bytes; null when the caller must lock it itself.
int* heldForCycle(MMDevOut& e) {
    MMDevIn::CycleHold* cycle = thisThread.cycle;
    if (!cycle)
        return nullptr;
    for (int i = 0; i < cycle->outputCount; ++i)
        if (cycle->outputs[i] == &e)
            return &cycle->outputBytes[i];
    if (cycle->outputCount == MMDevIn::CycleHold::kOutputs || !e.deviceLock().tryLockRead())
        return nullptr;
    const int i = cycle->outputCount++;
    cycle->outputs[i] = &e;
    cycle->outputBytes[i] = 0;
    return &cycle->outputBytes[i];
}

} // namespace

void MidiManager::midiData(MidiInputBase* input, int64_t timestamp, const uint8_t* data,
                           int length) {
    // main is the read snapshot, kept for the whole delivery so the listener it names stays in use
    // until the delivery returns.
    const auto main = mainListener_.read();
    deliverInput(input, timestamp, data, length, *main, false, nullptr);
}

// Try path: when the main listener cannot be entered at once, nothing is delivered and false goes
// back to the caller. Without a main listener it always delivers.
bool MidiManager::tryMidiData(MidiInputBase* input, int64_t timestamp, const uint8_t* data,
                              int length) {
    const auto main = mainListener_.read();
    MidiManagerDataListener* gate = *main;
    if (gate && !gate->tryEnter())
        return false;
    deliverInput(input, timestamp, data, length, gate, true, nullptr);
    if (gate)
        gate->leave();
    return true;
}

// For the whole cycle, hold.main keeps the main listener's snapshot and hold.entered keeps that
// listener entered, so every message of the cycle reaches the same listener.
CORVANE_HOT bool MidiManager::tryEnterCycle(MidiInputBase* input) {
    MMDevIn* e = inputs_.at(input->slot());
    if (!e)
        return true; // nothing held: each message is tried on its own
    MMDevIn::CycleHold& hold = e->cycleHold();
    hold.main.emplace(mainListener_);
    MidiManagerDataListener* gate = **hold.main;
    if (gate && !gate->tryEnter()) {
        // Failing leaves nothing held, and tryMidiDataInCycle then falls back to trying each
        // message.
        hold.main.reset();
        return false;
    }
    hold.entered = gate;
    hold.inputBytes = 0;
    hold.outputCount = 0;
    // Sends made by this thread during the cycle now keep their outputs locked through
    // heldForCycle.
    thisThread.cycle = &hold;
    return true;
}

CORVANE_HOT bool MidiManager::tryMidiDataInCycle(MidiInputBase* input, int64_t timestamp,
                                                 const uint8_t* data, int length) {
    MMDevIn* e = inputs_.at(input->slot());
    // Without an entered cycle, each message is tried on its own and may be refused.
    if (!e || !e->cycleHold().main)
        return tryMidiData(input, timestamp, data, length);
    // Always true here: the listener was entered for the cycle, and the bytes are counted in the
    // hold.
    deliverInput(input, timestamp, data, length, e->cycleHold().entered, true, &e->cycleHold());
    return true;
}

CORVANE_HOT void MidiManager::leaveCycle(MidiInputBase* input) {
    MMDevIn* e = inputs_.at(input->slot());
    if (!e || !e->cycleHold().main)
        return;
    MMDevIn::CycleHold& hold = e->cycleHold();
    // Releases the read locks that heldForCycle took, and counts each output's bytes once per
    // cycle instead of once per message.
    for (int i = 0; i < hold.outputCount; ++i) {
        MMDevOut& out = *hold.outputs[i];
        if (hold.outputBytes[i] > 0)
            out.countBytes(hold.outputBytes[i]);
        out.deviceLock().unlockRead();
    }
    hold.outputCount = 0;
    if (hold.inputBytes > 0)
        e->countBytes(hold.inputBytes);
    hold.inputBytes = 0;
    // The thread's cycle is cleared only if it still points at this hold.
    if (thisThread.cycle == &hold)
        thisThread.cycle = nullptr;
    // The listener is left with what the cycle kept pending, and only then is the snapshot given
    // up.
    if (hold.entered)
        hold.entered->leaveCycle(hold.pending);
    hold.entered = nullptr;
    hold.main.reset();
}

CORVANE_HOT void MidiManager::deliverInput(MidiInputBase* input, int64_t timestamp,
                                           const uint8_t* data, int length,
                                           MidiManagerDataListener* main, bool entered,
                                           MMDevIn::CycleHold* cycle) {
    const int slot = input->slot();
    {
        // Input filters run first, even on a stopped manager. Any filter that clears pass ends the
        // delivery, and the later filters do not see the message.
        const auto filters = inputFilters_.read();
        for (MidiInDeviceFilter* filter : *filters) {
            bool pass = true;
            filter->filterInput(slot, timestamp, data, length, pass);
            if (!pass)
                return;
        }
    }
    if (stopped_.load(std::memory_order_relaxed))
        return;
    MMDevIn* e = inputs_.at(slot);
    if (!e)
        return;
    // Within a cycle the bytes add up in the hold and reach the entry at leaveCycle.
    if (cycle)
        cycle->inputBytes += length;
    else
        e->countBytes(length);

    bool swallowed = false;
    {
        if (main) {
            // On the try and cycle paths the caller has already entered main, so only the blocking
            // path enters and leaves it here.
            if (!entered)
                main->enter();
            if (cycle)
                main->midiDataInCycle(slot, timestamp, data, length, swallowed, cycle->pending);
            else
                main->midiData(slot, timestamp, data, length, swallowed);
            if (!entered)
                main->leave();
        }
        // swallowed is shared along the chain, so later listeners see what earlier ones decided.
        // The global listeners get the message before the entry's own.
        const auto further = dataListeners_.read();
        for (MidiManagerDataListener* listener : *further)
            listener->midiData(slot, timestamp, data, length, swallowed);
        const auto own = e->dataListeners().read();
        for (MidiManagerDataListener* listener : *own)
            listener->midiData(slot, timestamp, data, length, swallowed);
    }
    // A swallowed message is not passed thru.
    if (swallowed)
        return;

    const auto targets = e->thruTargets().read();
    if (targets->isEmpty())
        return;
    // The thru listener hears of the message only when at least one output took it.
    if (sendToAliases(*targets, data, length) != 0) {
        const auto thru = thruListener_.read();
        if (*thru)
            (*thru)->midiThru(slot, timestamp, data, length);
    }
}

// ---- output ---------------------------------------------------------------------------------

CORVANE_HOT int MidiManager::sendToEntry(MMDevOut& e, const uint8_t* data, int length,
                                         const std::vector<MidiOutDeviceFilter*>& filters) {
    // Output filters may veto per entry; a veto counts as nothing sent.
    for (MidiOutDeviceFilter* filter : filters) {
        bool pass = true;
        filter->filterOutput(e.slot(), data, length, pass);
        if (!pass)
            return 0;
    }
    if (!data || length <= 0)
        return 0;
    int* const cycleBytes = heldForCycle(e);
    // Never waits: an output whose device is being changed gets nothing, and 0 is returned.
    if (!cycleBytes && !e.deviceLock().tryLockRead())
        return 0; // being opened or closed right now: nothing to send to
    MidiOutputBase* out = e.output();
    // A closed or missing output gives 0. Otherwise send's own result is returned, and only a
    // positive result is counted.
    const int sent = out && out->isOpen() ? out->send(data, length) : 0;
    if (!cycleBytes)
        e.deviceLock().unlockRead();
    if (sent > 0 && cycleBytes)
        *cycleBytes += length;
    else if (sent > 0)
        e.countBytes(length);
    return sent;
}

bool MidiManager::lastSendDropped() {
    return thisThread.dropped;
}

// Runs on the drop timer. Each open output's drop count goes to its report, which decides whether
// a dropping line, a recovered line or nothing is due.
void MidiManager::checkOutputDrops() {
    ScopedLock hold(&lock_);
    if (stopped_.load())
        return;
    const int64_t now = Vorn::systemMillis();
    const int count = entryCount(false);
    for (int slot = 0; slot < count; ++slot) {
        MMDevOut& e = *output(slot);
        uint64_t dropped = 0;
        // tryLockRead, so an output that is opening or closing is looked at on the next tick
        // instead.
        if (!e.deviceLock().tryLockRead())
            continue; // being opened or closed: looked at next time
        const MidiOutputBase* out = e.output();
        const bool open = out && out->isOpen();
        if (open)
            dropped = out->droppedMessages();
        e.deviceLock().unlockRead();
        if (!open) {
            // A closed output starts its drop report afresh, so an earlier count does not carry
            // over into its next opening.
            e.dropReport().reset();
            continue;
        }
        VString line;
        switch (e.dropReport().check(dropped, now, e.displayName(), line)) {
        case OutputDropReport::Line::kDropping:
            reportProblem(e, Vorn::kLevelError, line);
            break;
        case OutputDropReport::Line::kRecovered:
            reportMessage(e, line);
            break;
        case OutputDropReport::Line::kNone:
            break;
        }
    }
}

CORVANE_HOT int MidiManager::sendToAliases(const MIDIAliasList& aliases, const uint8_t* data,
                                           int length) {
    const auto filters = outputFilters_.read();
    int result = 0;
    bool dropped = false;
    // Only output aliases are sent to, and each entry gets the data once. For example, with [out
    // slot 2, in slot 2, out slot 2], slot 2 is sent to once.
    for (auto alias = aliases.begin(); alias != aliases.end(); ++alias) {
        if ((*alias)->type() != MIDIAlias::kOut)
            continue;
        const int slot = (*alias)->deviceSlot();
        MMDevOut* e = outputs_.at(slot);
        // each entry gets the block once; a list names a port or two, so looking back costs less
        // than a set of every slot
        if (!e || std::any_of(aliases.begin(), alias, [slot](const MIDIAlias* earlier) {
                return earlier->type() == MIDIAlias::kOut && earlier->deviceSlot() == slot;
            }))
            continue;
        const int sent = sendToEntry(*e, data, length, *filters);
        if (sent > 0)
            result = 1;
        dropped = dropped || sent == MidiOutputBase::kSendDropped;
    }
    // Dropped means nothing was sent and at least one output reported kSendDropped. If any output
    // took the data, the send does not count as dropped.
    thisThread.dropped = result == 0 && dropped;
    return result;
}

CORVANE_HOT int MidiManager::send(const MIDIAliasList& aliases, const uint8_t* data, int length) {
    // Cleared first, so a send refused while paused does not report the previous send's drop.
    thisThread.dropped = false;
    if (outputPaused_.load(std::memory_order_relaxed))
        return 0;
    return sendToAliases(aliases, data, length);
}

int MidiManager::sendToEveryOutput(const uint8_t* data, int length) {
    const auto filters = outputFilters_.read();
    int result = 0;
    bool dropped = false;
    // Acquire pairs with addEntry's release stores, so every slot below the count holds a complete
    // entry.
    const int count = outputs_.count.load(std::memory_order_acquire);
    for (int slot = 0; slot < count; ++slot) {
        if (MMDevOut* e = outputs_.at(slot)) {
            const int sent = sendToEntry(*e, data, length, *filters);
            if (sent > 0)
                result = 1;
            dropped = dropped || sent == MidiOutputBase::kSendDropped;
        }
    }
    thisThread.dropped = result == 0 && dropped;
    return result;
}

int MidiManager::sendToAll(const uint8_t* data, int length) {
    thisThread.dropped = false;
    if (outputPaused_.load(std::memory_order_relaxed))
        return 0;
    return sendToEveryOutput(data, length);
}

void MidiManager::sendToAllOutputs(const uint8_t* data, int length) {
    // Unlike sendToAll, this sends even while output is paused.
    sendToEveryOutput(data, length);
}

void MidiManager::setOutputPaused(bool paused) {
    outputPaused_.store(paused);
}

// ---- listeners ------------------------------------------------------------------------------

namespace {
// Lists change only through update, while the data paths take read() snapshots. Null items and
// duplicates are ignored, and removing an absent item does nothing.
template <class T> void addTo(MidiSnapshot<std::vector<T*>>& list, T* item) {
    if (!item)
        return;
    list.update([item](std::vector<T*>& items) {
        if (std::find(items.begin(), items.end(), item) == items.end())
            items.push_back(item);
    });
}
template <class T> void removeFrom(MidiSnapshot<std::vector<T*>>& list, T* item) {
    list.update([item](std::vector<T*>& items) {
        items.erase(std::remove(items.begin(), items.end(), item), items.end());
    });
}
} // namespace

void MidiManager::connectEngine(TTransEngine* engine) {
    // The old engine stops sending here before its link goes away. The listeners are cleared
    // before the link is destroyed, so no delivery reaches a deleted link.
    if (engine_)
        engine_->setMidiOutput(nullptr);
    setMainDataListener(nullptr);
    setThruListener(nullptr);
    engineLink_.reset();
    engine_ = engine;
    if (!engine)
        return;
    engineLink_ = std::make_unique<MidiEngineLink>(*engine);
    setMainDataListener(engineLink_.get());
    setThruListener(engineLink_.get());
    // The engine's output is connected last, after the new link receives input.
    engine->setMidiOutput(this);
}

void MidiManager::setMainDataListener(MidiManagerDataListener* listener) {
    mainListener_.replace(listener);
}
void MidiManager::addDataListener(MidiManagerDataListener* listener) {
    addTo(dataListeners_, listener);
}
void MidiManager::removeDataListener(MidiManagerDataListener* listener) {
    removeFrom(dataListeners_, listener);
}
void MidiManager::addEntryDataListener(int slot, MidiManagerDataListener* listener) {
    if (MMDevIn* e = input(slot))
        addTo(e->dataListeners(), listener);
}
void MidiManager::removeEntryDataListener(int slot, MidiManagerDataListener* listener) {
    if (MMDevIn* e = input(slot))
        removeFrom(e->dataListeners(), listener);
}
void MidiManager::setThruListener(MidiManagerThruListener* listener) {
    thruListener_.replace(listener);
}
void MidiManager::addInputFilter(MidiInDeviceFilter* filter) {
    addTo(inputFilters_, filter);
}
void MidiManager::removeInputFilter(MidiInDeviceFilter* filter) {
    removeFrom(inputFilters_, filter);
}
void MidiManager::addOutputFilter(MidiOutDeviceFilter* filter) {
    addTo(outputFilters_, filter);
}
void MidiManager::removeOutputFilter(MidiOutDeviceFilter* filter) {
    removeFrom(outputFilters_, filter);
}

void MidiManager::addDeviceControlListener(MidiManagerDeviceControlListener* listener) {
    ScopedLock hold(&lock_);
    if (listener && std::find(controlListeners_.begin(), controlListeners_.end(), listener) ==
                        controlListeners_.end())
        controlListeners_.push_back(listener);
}
void MidiManager::removeDeviceControlListener(MidiManagerDeviceControlListener* listener) {
    ScopedLock hold(&lock_);
    controlListeners_.erase(
        std::remove(controlListeners_.begin(), controlListeners_.end(), listener),
        controlListeners_.end());
}
void MidiManager::addDeviceListListener(MidiDeviceListListener* listener) {
    ScopedLock hold(&lock_);
    if (listener &&
        std::find(listListeners_.begin(), listListeners_.end(), listener) == listListeners_.end())
        listListeners_.push_back(listener);
}
void MidiManager::removeDeviceListListener(MidiDeviceListListener* listener) {
    ScopedLock hold(&lock_);
    listListeners_.erase(std::remove(listListeners_.begin(), listListeners_.end(), listener),
                         listListeners_.end());
}

bool MidiManager::setPassTimingClock(int slot, bool pass) {
    // Returns false when no input has this slot.
    MMDevIn* e = input(slot);
    if (e)
        e->setPassTimingClock(pass);
    return e != nullptr;
}

bool MidiManager::setPassActiveSensing(int slot, bool pass) {
    MMDevIn* e = input(slot);
    if (e)
        e->setPassActiveSensing(pass);
    return e != nullptr;
}

// Callers hold lock_, which guards controlListeners_; the other tell functions below rely on it
// the same way.
void MidiManager::reportMessage(const MidiManagerDev& e, const VString& text) {
    for (MidiManagerDeviceControlListener* listener : controlListeners_)
        listener->message(e.slot(), e.isInput(), text);
}
void MidiManager::reportProblem(const MidiManagerDev& e, Vorn::ErrorLevel level,
                                const VString& text) {
    for (MidiManagerDeviceControlListener* listener : controlListeners_)
        listener->problem(e.slot(), e.isInput(), level, text);
}
void MidiManager::tellOpening(const MidiManagerDev& e) {
    for (MidiManagerDeviceControlListener* listener : controlListeners_)
        listener->opening(e.slot(), e.isInput());
}
void MidiManager::tellOpened(const MidiManagerDev& e) {
    for (MidiManagerDeviceControlListener* listener : controlListeners_)
        listener->opened(e.slot(), e.isInput());
}
void MidiManager::tellClosing(const MidiManagerDev& e) {
    for (MidiManagerDeviceControlListener* listener : controlListeners_)
        listener->closing(e.slot(), e.isInput());
}
void MidiManager::tellClosed(const MidiManagerDev& e) {
    for (MidiManagerDeviceControlListener* listener : controlListeners_)
        listener->closed(e.slot(), e.isInput());
}
void MidiManager::tellDeviceList() {
    for (MidiDeviceListListener* listener : listListeners_)
        listener->midiDeviceListChanged();
}

// ---- device callbacks -----------------------------------------------------------------------

void MidiManager::deviceQuery(MidiDeviceBase* device, const VString& text) {
    ScopedLock hold(&lock_);
    if (MidiManagerDev* e = entryOfDevice(device))
        reportMessage(*e, text);
}

void MidiManager::deviceOpened(MidiDeviceBase* /*device*/) {
    // openEntry tells the listeners itself once the open returns.
}

void MidiManager::deviceError(MidiDeviceBase* device, const VString& message) {
    ScopedLock hold(&lock_);
    MidiManagerDev* e = entryOfDevice(device);
    if (!e)
        return;
    // Reported once. The entry becomes pending, and the pending timer's checkPending retries the
    // open.
    if (!e->isReported())
        reportProblem(*e, Vorn::kLevelError,
                      VString::format("MIDI %s \"%s\" cannot be opened (%s). It will be "
                                      "regularly tried to be opened again.",
                                      direction(e->isInput()), e->displayName().c_str(),
                                      message.c_str()));
    e->setPending(true);
    e->setReported(true);
}

void MidiManager::deviceLost(MidiDeviceBase* device) {
    {
        ScopedLock hold(&lock_);
        // The rest of this block runs only while the device is still the one its entry holds.
        MidiManagerDev* e = entryOfDevice(device);
        if (!e)
            return;
        if (!e->isReported())
            reportProblem(*e, Vorn::kLevelWarning,
                          VString::format("MIDI %s \"%s\" unexpectedly closed. It is set to "
                                          "'pending' and it will be opened automatically "
                                          "when it becomes available again.",
                                          direction(e->isInput()), e->displayName().c_str()));
        // The port is closed and pending, but the entry and its device stay in place for the
        // refresh to judge.
        reportMessage(*e, VString::format("Closed MIDI %s: %s", direction(e->isInput()),
                                          e->displayName().c_str()));
        tellClosed(*e);
        e->setPending(true);
        e->setReported(true);
        tellDeviceList();
    }
    // The refresh looks at the kind again and reopens the port once it is usable.
    if (device->factory())
        device->factory()->markChanged();
    // lock_ is released before the factory is marked and the refresh is scheduled.
    scheduleRefresh(kLostRefreshDelay);
}

// ---- refresh --------------------------------------------------------------------------------

void MidiManager::scheduleRefresh(int delayMillis) {
    // A stopped manager schedules nothing. Otherwise the refresh timer is started again with the
    // given delay.
    if (stopped_.load())
        return;
    refreshTimer_->setInitialDelay(delayMillis);
    refreshTimer_->start();
}

void MidiManager::refresh(bool force) {
    // refreshing_ lets only one refresh run at a time; a second one returns at once instead of
    // waiting. The alias callbacks also check it, since refreshNow binds aliases itself.
    if (stopped_.load() || refreshing_.exchange(true))
        return;
    {
        ScopedLock hold(&lock_);
        refreshNow(force);
    }
    refreshing_.store(false);
}

void MidiManager::refreshNow(bool force) {
    for (Kind& kind : kinds_) {
        MidiDeviceFactory& factory = *kind.factory;
        // takeChanged reads and resets the factory's mark, set for instance by deviceLost.
        const bool changed = factory.takeChanged();
        factory.refresh(force || changed);
        const int inputs = factory.deviceCount(true);
        const int outputs = factory.deviceCount(false);
        // A kind is rescanned only when forced, marked, or when its port counts changed. For
        // example, 2 inputs and 1 output, unchanged and unmarked, skip its scan.
        if (!force && !changed && inputs == kind.inputs && outputs == kind.outputs)
            continue;
        kind.inputs = inputs;
        kind.outputs = outputs;
        refreshKind(kind, true);
        refreshKind(kind, false);
    }
    // These steps run on every refresh, even when every kind was skipped.
    markVirtualDuplicates();
    bindAliases();
    tellDeviceList();
    checkLoops();
}

void MidiManager::checkLoops() {
    std::vector<Platform::MidiLoop> loops;
    for (Kind& kind : kinds_)
        for (Platform::MidiLoop& loop : kind.factory->loops())
            loops.push_back(std::move(loop));
    // Only loops missing from the previous refresh are reported. The list is replaced each time,
    // so a loop that goes away and comes back is reported again.
    for (const Platform::MidiLoop& loop : loops)
        if (std::find(reportedLoops_.begin(), reportedLoops_.end(), loop) == reportedLoops_.end())
            Vorn::reportError("MIDI loop: what is sent to MIDI OUT \"%s\" comes back through "
                              "MIDI IN \"%s\" (the program's own ports are connected to each "
                              "other)",
                              loop.outputId.c_str(), loop.inputId.c_str());
    reportedLoops_ = std::move(loops);
}

void MidiManager::refreshKind(Kind& kind, bool isInput) {
    MidiDeviceFactory& factory = *kind.factory;
    const uint32_t code = factory.typeCode();
    Vorn::VOwnedList<MidiDeviceDescriptor> ports;
    factory.descriptors(isInput, ports);

    // seen has one flag per existing entry and grows when addEntry adds one during this scan.
    std::vector<bool> seen(size_t(entryCount(isInput)), false);
    for (const MidiDeviceDescriptor* port : ports) {
        const VString name = port->displayName();
        int slot = findEntry(name, code, isInput);
        if (slot < 0)
            slot = addEntry(name, code, isInput);
        if (slot < 0)
            continue;
        if (size_t(slot) >= seen.size())
            seen.resize(size_t(slot) + 1, false);
        seen[size_t(slot)] = true;
        MidiManagerDev& e = *entry(slot, isInput);
        // An entry read from settings without a kind takes the kind of the first factory whose
        // port it matches.
        if (e.typeCode() == 0)
            e.setTypeCode(code);
        e.setDescriptor(*port);
        // Only a closed entry gets a new device here; an open entry keeps its device until it
        // closes.
        if (e.device() && !e.isOpen() && !e.device()->descriptor().isIdentical(*port)) {
            DeviceWrite write(e); // the port came back changed: a new device opens it
            e.dropDevice();
        }
        if (!e.isPresent()) {
            e.setPresent(true);
            reportMessage(e, VString::format(isInput ? "Discovered MIDI INPUT : %s"
                                                     : "Discovered MIDI OUTPUT: %s",
                                             name.c_str()));
        }
    }

    const int count = entryCount(isInput);
    for (int slot = 0; slot < count; ++slot) {
        MidiManagerDev& e = *entry(slot, isInput);
        // Only this kind's entries are judged, so another factory's ports are not marked vanished.
        if (e.typeCode() != code)
            continue;
        const bool present = size_t(slot) < seen.size() && seen[size_t(slot)];
        if (!present && e.isPresent()) {
            e.setPresent(false);
            reportMessage(e, VString::format(isInput ? "Vanished MIDI INPUT   : %s"
                                                     : "Vanished MIDI OUTPUT  : %s",
                                             e.displayName().c_str()));
            // A forced close makes closeEntry clear pending, so pending and reported are set again
            // after the warning.
            if (e.isOpen()) {
                closeEntry(e, true);
                reportProblem(e, Vorn::kLevelWarning,
                              VString::format("MIDI %s \"%s\" unplugged. It is set to "
                                              "'pending' so that it is used automatically "
                                              "when you plug it in.",
                                              isInput ? "input" : "output",
                                              e.displayName().c_str()));
                e.setPending(true);
                e.setReported(true);
            }
        } else if (present && e.isPending() && !e.isOpen()) {
            openEntry(e, nullptr);
        }
    }
}

// Runs after every kind was scanned. A system entry whose name, without its number prefix, is a
// virtual port's secondary id is marked absent, so the same port is not offered twice. Every
// refresh repeats the marking, because refreshKind sets such entries present again.
void MidiManager::markVirtualDuplicates() {
    Vorn::VStringList virtualNames;
    for (const Kind& kind : kinds_)
        if (kind.factory->typeCode() == MidiDeviceFactory::kTypeVirtual) {
            kind.factory->secondaryIds(true, virtualNames);
            kind.factory->secondaryIds(false, virtualNames);
        }
    if (virtualNames.isEmpty())
        return;
    for (const bool isInput : {true, false}) {
        const int count = entryCount(isInput);
        for (int slot = 0; slot < count; ++slot) {
            MidiManagerDev& e = *entry(slot, isInput);
            if (e.typeCode() == MidiDeviceFactory::kTypeSystem &&
                virtualNames.indexOfExact(removeNumberPrefix(e.displayName())) >= 0)
                e.setPresent(false);
        }
    }
}

void MidiManager::bindAliases() {
    ScopedLock hold(&lock_);
    std::vector<std::pair<VString, bool>> ports;
    for (const bool isInput : {true, false}) {
        const int count = entryCount(isInput);
        for (int slot = 0; slot < count; ++slot) {
            const MidiManagerDev& e = *entry(slot, isInput);
            // Only present, named ports are passed to the alias manager.
            if (e.isPresent() && !e.displayName().isEmpty())
                ports.emplace_back(e.displayName(), isInput);
        }
    }
    aliases_->aliasesForPorts(ports);
    // Each alias gets its new slot in one store: live MIDI never sees it unbound in between.
    aliases_->bindSlots(
        [this](const VString& name, bool isInput) { return findEntry(name, 0, isInput); });
    for (const bool isInput : {true, false}) {
        const int count = entryCount(isInput);
        for (int slot = 0; slot < count; ++slot) {
            MidiManagerDev& e = *entry(slot, isInput);
            // Each entry's list of bound aliases is rebuilt from scratch on every binding.
            e.boundAliases().clear();
            aliases_->aliasesOfDevice(e.displayName(), isInput ? MIDIAlias::kIn : MIDIAlias::kOut,
                                      e.boundAliases());
        }
    }
    collectThruTargets();
}

void MidiManager::collectThruTargets() {
    ScopedLock hold(&lock_);
    // lock_ is taken before the alias manager's lock.
    ScopedLock holdAliases(&aliases_->lock());
    const int count = entryCount(true);
    for (int slot = 0; slot < count; ++slot) {
        MMDevIn& e = *input(slot);
        MIDIAliasList targets;
        // Each input's targets are the thru targets of every input alias bound to its slot,
        // gathered into a fresh list.
        for (const MIDIAlias* alias : aliases_->all()) {
            if (alias->type() != MIDIAlias::kIn || alias->deviceSlot() != slot)
                continue;
            if (const auto routes = alias->thruTargets())
                for (MIDIAlias* to : *routes)
                    targets.add(to);
        }
        // replace publishes the whole new list at once; deliverInput reads it through read()
        // without lock_.
        e.thruTargets().replace(std::move(targets));
    }
}

void MidiManager::routesChanged() {
    collectThruTargets();
}

void MidiManager::aliasListChanged() {
    // During a refresh the change is skipped: refreshNow binds the aliases itself when the scan is
    // done.
    if (!refreshing_.load())
        bindAliases();
}

void MidiManager::aliasChanged(MIDIAlias* /*alias*/) {
    if (!refreshing_.load())
        bindAliases();
}

void MidiManager::checkPending() {
    ScopedLock hold(&lock_);
    if (stopped_.load())
        return;
    for (const bool isInput : {true, false}) {
        const int count = entryCount(isInput);
        for (int slot = 0; slot < count; ++slot) {
            MidiManagerDev& e = *entry(slot, isInput);
            // Only present entries are retried. Absent pending ones wait until a refresh sees
            // their port again.
            if (e.isPending() && e.isPresent() && !e.isOpen())
                openEntry(e, nullptr);
        }
    }
}

void MidiManager::setPendingInterval(int millis) {
    // Values below 1 become 1, so 0 or -5 gives a 1 ms period.
    pendingInterval_ = std::max(1, millis);
    pendingTimer_->setPeriod(pendingInterval_);
}

void MidiManager::hotplugPoll(int deviceClass) {
    // -1 stands for any device class. While suppressed_ is set, hotplug events cause no refresh.
    if ((deviceClass == HotplugWatcher::kClassMidi || deviceClass == -1) && !suppressed_.load())
        refresh(true);
}

void MidiManager::hotplugNotify(int deviceClass) {
    hotplugPoll(deviceClass);
}

void MidiManager::timerFired(Vorn::VTimer* timer) {
    // Tells the timers apart by the pointers kept at construction.
    if (timer == refreshTimerId_)
        refresh(false);
    else if (timer == pendingTimerId_)
        checkPending();
    else if (timer == statisticsTimerId_)
        writeStatistics();
    else if (timer == dropTimerId_)
        checkOutputDrops();
}

// ---- statistics and settings ----------------------------------------------------------------

void MidiManager::setStatisticsLog(StatisticsLog log) {
    ScopedLock hold(&lock_);
    statisticsLog_ = std::move(log);
}

void MidiManager::writeStatistics() {
    ScopedLock hold(&lock_);
    for (const bool isInput : {false, true}) {
        const int count = entryCount(isInput);
        for (int slot = 0; slot < count; ++slot) {
            MidiManagerDev& e = *entry(slot, isInput);
            // takeByteCount empties the count even when no log is set, so counts do not pile up
            // between ticks.
            const int64_t bytes = e.takeByteCount();
            if (bytes == 0 || !statisticsLog_)
                continue;
            statisticsLog_(VString::format(isInput ? "MIDI INPUT  \"%s\": %lld bytes received"
                                                   : "MIDI OUTPUT \"%s\": %lld bytes sent",
                                           e.displayName().c_str(), static_cast<long long>(bytes)));
        }
    }
}

void MidiManager::saveSettings(TIniFile& ini) {
    ScopedLock hold(&lock_);
    for (const bool isInput : {true, false}) {
        const VString section = isInput ? kSectionIn : kSectionOut;
        const int count = entryCount(isInput);
        for (int n = 0; n < count; ++n) {
            const MidiManagerDev& e = *entry(n, isInput);
            // Keys follow slot order: Name<n> and Options<n> belong to slot n.
            ini.setValue(section, VString::format("Name%d", n), encodeRecordValue(e.displayName()));
            ini.setValue(section, VString::format("Options%d", n), e.optionsText());
        }
        // Removes keys left from a longer list, stopping at the first gap. For example, with Name0
        // to Name4 in the file and 3 entries now, Name3 and Name4 go.
        for (int n = count; ini.hasKey(section, VString::format("Name%d", n)); ++n) {
            ini.removeKey(section, VString::format("Name%d", n));
            ini.removeKey(section, VString::format("Options%d", n));
        }
    }
}

void MidiManager::loadSettings(const TIniFile& ini) {
    ScopedLock hold(&lock_);
    for (const bool isInput : {true, false}) {
        const VString section = isInput ? kSectionIn : kSectionOut;
        // Reads Name0, Name1 and so on up to the first missing index; keys after a gap are not
        // read.
        for (int n = 0;; ++n) {
            const VString nameKey = VString::format("Name%d", n);
            if (!ini.hasKey(section, nameKey))
                break;
            const VString name = ini.getValue(section, nameKey);
            const VString optionsKey = VString::format("Options%d", n);
            const VString options = ini.getValue(section, optionsKey);
            // The options choose the kind; a missing text is a pending system port.
            std::unique_ptr<MidiManagerDev> parsed;
            // A throwaway entry with slot -1 parses the options only to learn the kind, so the
            // lookup can match by kind.
            if (isInput)
                parsed = std::make_unique<MMDevIn>(-1, name, 0);
            else
                parsed = std::make_unique<MMDevOut>(-1, name, 0);
            parsed->readOptions(options);
            // The slot can differ from n when entries already exist. For example, Name0 "Keys" may
            // land in slot 2 if two other inputs were found first.
            const int slot = findOrAddEntry(name, parsed->typeCode(), isInput);
            MidiManagerDev* e = entry(slot, isInput);
            if (!e)
                continue;
            e->setTypeCode(parsed->typeCode());
            e->readOptions(options);
        }
    }
}

} // namespace Tr
