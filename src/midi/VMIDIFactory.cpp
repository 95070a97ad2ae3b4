/*
 * Lists, opens and configures the virtual MIDI ports of one client of the virtual MIDI library.
 * enumerate turns library ports into device descriptors, createDevice makes an input or output
 * device for one, and those devices connect through openSide. setPortCount reads the current
 * ports, removes the surplus (closing manager entries first), adds the missing ones, then
 * portsChanged renames the numbered aliases and refreshes the manager. Each constructed factory
 * becomes the current one until it is destroyed, which restores the one before it.
 */
#include "midi/VMIDIFactory.h"

#include "foundation/ErrorMessages.h"
#include "midi/MIDIAliasManager.h"
#include "midi/MidiManager.h"
#include "midi/TVMidiInput.h"
#include "midi/TVMidiOutput.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <thread>

namespace Tr {

using Platform::Dialogs;
using Platform::VirtualMidiLibrary;

namespace {

// A function-local static, so all factories share one record of the current factory; the
// constructor enters and the destructor leaves, handing back previous_.
Vorn::CurrentInstance<VMIDIFactory>& currentFactory() {
    static Vorn::CurrentInstance<VMIDIFactory> instance;
    return instance;
}

Vorn::VString text(const std::string& value) {
    return Vorn::VString(std::string_view(value));
}

// Compares byte by byte through tolower on unsigned char; an empty prefix matches any text.
bool startsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// For example, "To Loop 1" with prefix "to " gives "Loop 1"; text without the prefix comes back
// unchanged.
std::string withoutPrefix(const std::string& text, const char* prefix) {
    return startsWithIgnoringCase(text, prefix) ? text.substr(std::strlen(prefix)) : text;
}

// Joins both side names with a newline, so a change on either side makes the lists differ when
// setPortCount compares them before and after.
std::vector<std::string> namesOf(const std::vector<VMIDIFactory::PortInfo>& ports) {
    std::vector<std::string> names;
    for (const VMIDIFactory::PortInfo& port : ports)
        names.push_back(port.firstName + '\n' + port.secondName);
    return names;
}

} // namespace

VMIDIFactory::VMIDIFactory(VirtualMidiLibrary* library, Dialogs& dialogs,
                           const Vorn::VString& namePrefix)
    : MidiDeviceFactory(namePrefix), library_(library), dialogs_(dialogs) {
    setClientName(kOlderProductName);
    previous_ = currentFactory().enter(this);
}

VMIDIFactory::~VMIDIFactory() {
    detachListener();
    currentFactory().leave(this, previous_);
}

VMIDIFactory* VMIDIFactory::current() {
    return currentFactory().get();
}

// Keeps only characters above space that are not in the listed set; for example, "My App: 2"
// becomes "MyApp2".
void VMIDIFactory::setClientName(const std::string& name) {
    std::string cleaned;
    for (const char c : name)
        if (static_cast<unsigned char>(c) > 32 && !std::strchr("'\\/:*?<>\"", c))
            cleaned += c;
    clientName_ = cleaned;
}

void VMIDIFactory::setBaseNames(const std::string& shortBaseName, const std::string& longBaseName) {
    shortBaseName_ = shortBaseName;
    longBaseName_ = longBaseName;
}

// nameLock_ is held both here and in baseName(), which returns a copy made under the lock.
void VMIDIFactory::setBaseName(const std::string& name) {
    Vorn::ScopedLock hold(&nameLock_);
    baseName_ = name;
}

std::string VMIDIFactory::baseName() const {
    Vorn::ScopedLock hold(&nameLock_);
    return baseName_;
}

bool VMIDIFactory::isBusInstalled() const {
    return library_ && library_->isBusInstalled();
}

int VMIDIFactory::portCount() const {
    // A negative count from the library is clamped to 0.
    return isBusInstalled() ? std::max(0, library_->portCount(clientName_)) : 0;
}

// Falls back to the second side's name when the first side has none.
std::string VMIDIFactory::nameOf(const PortInfo& port) {
    return port.firstName.empty() ? port.secondName : port.firstName;
}

// An empty base name accepts every port. The check strips "To " first, then "From ". A base that
// ends in a digit must match the whole bare name, so "Loop 1" does not claim "Loop 10". Any other
// base only needs to be a prefix, so "Loop" matches "Loop 3".
bool VMIDIFactory::belongsTo(const std::string& name, const std::string& baseName) const {
    if (baseName.empty())
        return true;
    const std::string bare = withoutPrefix(withoutPrefix(name, "To "), "From ");
    const bool endsInDigit = baseName.back() >= '0' && baseName.back() <= '9';
    if (endsInDigit)
        return bare.size() == baseName.size() && startsWithIgnoringCase(bare, baseName);
    return startsWithIgnoringCase(bare, baseName);
}

int VMIDIFactory::readPorts(const std::string& baseName, std::vector<PortInfo>* list) const {
    if (!isBusInstalled())
        return 0;
    const int total = library_->portCount(clientName_);
    // Fast path: with no list wanted and no filter, the library's unfiltered count is returned.
    if (!list && baseName.empty())
        return std::max(0, total);
    std::vector<PortInfo> ports;
    for (int index = 0; index < total; ++index) {
        PortInfo info;
        if (library_->portInfo(clientName_, index, info) == VirtualMidiLibrary::kOk &&
            belongsTo(nameOf(info), baseName))
            ports.push_back(info);
    }
    // A stable sort, so ports with equal identifiers keep the library's order.
    std::stable_sort(ports.begin(), ports.end(), [](const PortInfo& a, const PortInfo& b) {
        return a.identifier < b.identifier;
    });
    // A port with both sides counts as 2, otherwise 1, and the sum is then halved unless it is
    // below 2. For example, three two-sided ports give 6, which returns 3; a single one-sided port
    // returns 1; one two-sided and one one-sided port give 3, which returns 1.
    int sides = 0;
    for (const PortInfo& port : ports)
        sides += port.kind == PortInfo::kBothSides ? 2 : 1;
    if (list)
        *list = std::move(ports);
    return sides < 2 ? sides : sides / 2;
}

// A case-sensitive substring search over the names of all ports, with no base-name filter.
bool VMIDIFactory::isUsedInPortName(const std::string& text) const {
    std::vector<PortInfo> ports;
    readPorts("", &ports);
    return std::any_of(ports.begin(), ports.end(), [&](const PortInfo& port) {
        return nameOf(port).find(text) != std::string::npos;
    });
}

// For example, input side "To Loop 1" becomes "Loop 1 Virtual In"; the suffix is not added twice.
// Only the first occurrence of shortBaseName_ is replaced by longBaseName_.
std::string VMIDIFactory::displayName(const std::string& sideName, bool isInput) const {
    std::string name = withoutPrefix(sideName, isInput ? "To " : "From ");
    const std::string suffix = isInput ? "Virtual In" : "Virtual Out";
    if (!name.ends_with(suffix))
        name += " " + suffix;
    if (!shortBaseName_.empty()) {
        const size_t at = name.find(shortBaseName_);
        if (at != std::string::npos)
            name.replace(at, shortBaseName_.size(), longBaseName_);
    }
    return name;
}

// Inputs use the second side's name and outputs the first side's. A port lacking that side, or
// with an empty name there, is skipped. The descriptor keeps the library's index, which openSide
// later passes to connect.
void VMIDIFactory::enumerate(bool isInput, Vorn::VOwnedList<MidiDeviceDescriptor>& list) {
    if (!isBusInstalled())
        return;
    const int count = library_->portCount(clientName_);
    for (int index = 0; index < count; ++index) {
        PortInfo info;
        if (library_->portInfo(clientName_, index, info) != VirtualMidiLibrary::kOk)
            continue;
        const std::string& side = isInput ? info.secondName : info.firstName;
        const int sideKind = isInput ? PortInfo::kSecondSideOnly : PortInfo::kFirstSideOnly;
        if (!(info.kind & sideKind) || side.empty())
            continue;
        auto descriptor = std::make_unique<MidiDeviceDescriptor>(this, isInput, index,
                                                                 text(displayName(side, isInput)));
        descriptor->deviceId = text(info.identifier);
        // The port number as eight hexadecimal digits.
        descriptor->serialNumber = Vorn::VString::format("%08X", info.number);
        descriptor->secondaryId = text(side);
        list.add(descriptor.release());
    }
}

Vorn::VString VMIDIFactory::typeName(bool isInput) const {
    return isInput ? "VMIDI Input" : "VMIDI Output";
}

// Both device kinds keep this factory and call it back when they open.
std::unique_ptr<MidiDeviceBase> VMIDIFactory::createDevice(const MidiDeviceDescriptor& source) {
    if (source.isInput)
        return std::make_unique<TVMidiInput>(this, source);
    return std::make_unique<TVMidiOutput>(this, source);
}

// An input connects the second side and passes its callback; an output connects the first side
// with a null callback. A port already in use gets a fixed text; any other code gets the library's
// error text.
bool VMIDIFactory::openSide(const MidiDeviceDescriptor& port, Platform::MidiInputCallback* callback,
                            std::unique_ptr<Platform::VirtualMidiConnection>& connection,
                            Vorn::VString& error) const {
    if (!isBusInstalled()) {
        error = "Virtual MIDI library is not installed.";
        return false;
    }
    const int code = library_->connect(clientName_, port.index,
                                       port.isInput ? VirtualMidiLibrary::kSecondSide
                                                    : VirtualMidiLibrary::kFirstSide,
                                       callback, connection);
    if (code == VirtualMidiLibrary::kOk)
        return true;
    const std::string reason = code == VirtualMidiLibrary::kPortInUse
                                   ? "port seems to be in use already."
                                   : library_->errorText(code);
    error = Vorn::VString::format("Error opening virtual MIDI %s device '%s':\r\n%s",
                                  port.isInput ? "IN" : "OUT", port.displayName().c_str(),
                                  reason.c_str());
    return false;
}

// ---- the number of ports ----------------------------------------------------------------------

MidiManager* VMIDIFactory::manager() const {
    // Null unless the listener is a MidiManager; callers then skip every manager step.
    return dynamic_cast<MidiManager*>(listener());
}

Dialogs::Answer VMIDIFactory::show(const std::string& message, Dialogs::Icon icon,
                                   Dialogs::Buttons buttons, const char* caption) {
    return dialogs_.ask(message, caption, icon, buttons);
}

// A count of 2 or more gives numbered names: count 3 with base "Loop" makes "Loop 1" to "Loop 3",
// while count 1 makes plain "Loop".
bool VMIDIFactory::setPortCountFromCommandLine(int count, bool atLeast, bool interactive) {
    PortCountRequest request;
    request.count = count;
    request.baseName = baseName();
    request.interactive = interactive;
    request.numbered = count >= 2;
    request.atLeast = atLeast;
    return setPortCount(request);
}

bool VMIDIFactory::setPortCount(const PortCountRequest& request) {
    if (!isBusInstalled()) {
        // With no bus, the wanted count is still remembered, but nothing changes.
        wantedCount_.store(std::max(0, request.count));
        return false;
    }
    const int count = std::max(0, request.count);
    // A count of zero with no name is allowed and only removes ports.
    if (count >= 1 && request.baseName.empty()) {
        Vorn::report(Vorn::kReportError, "VMIDI: cannot create %d ports if no name is given.",
                     count);
        return false;
    }

    std::vector<PortInfo> ports;
    readPorts("", &ports);
    const std::vector<std::string> before = namesOf(ports);
    // atLeast keeps every port. Otherwise the first count ports are kept only if the request is
    // unnumbered, the count is 0, or every port is two-sided and contains the base name; if not,
    // all are removed and rebuilt. For example, four fitting ports with count 2 keep two and
    // remove two.
    size_t keep = ports.size();
    if (!request.atLeast) {
        const bool allFit = !request.numbered || count == 0 ||
                            std::all_of(ports.begin(), ports.end(), [&](const PortInfo& port) {
                                return port.kind == PortInfo::kBothSides &&
                                       nameOf(port).find(request.baseName) != std::string::npos;
                            });
        keep = allFit ? std::min(ports.size(), size_t(count)) : 0;
    }

    bool ok = true;
    if (keep < ports.size()) {
        // Cancelling returns before any port is touched.
        if (request.interactive &&
            show("This application is about to configure virtual MIDI ports.\r\nPlease close all "
                 "other MIDI programs that may use these ports.\r\nPress OK when you are ready, or "
                 "cancel to not remove any ports.",
                 Dialogs::Icon::kWarning, Dialogs::Buttons::kOkCancel,
                 "Information") == Dialogs::Answer::kCancel)
            return false;
        ok = removePorts(ports, keep);
    }
    if (ok)
        ok = addPorts(request, readPorts("", nullptr));

    std::vector<PortInfo> after;
    readPorts("", &after);
    // Stores the count actually reached. The report and portsChanged run only when the names
    // differ from before.
    wantedCount_.store(int(after.size()));
    if (namesOf(after) != before) {
        Vorn::reportInfo("Now using %d virtual MIDI ports.", int(after.size()));
        portsChanged();
    }
    return ok;
}

bool VMIDIFactory::removePorts(const std::vector<PortInfo>& ports, size_t keep) {
    MidiManager* midi = manager();
    // The refresh first brings the manager's entries in line with the library, so findEntry sees
    // current ports.
    if (midi && !midi->isRefreshing())
        midi->refresh(false);
    bool ok = true;
    // Walks backwards from the last port down to keep, so the earliest ports stay.
    for (size_t position = ports.size(); position-- > keep;) {
        const PortInfo& port = ports[position];
        if (midi) {
            // the entries let go of the port before it goes
            for (const bool isInput : {false, true}) {
                const std::string& side = isInput ? port.secondName : port.firstName;
                if (side.empty())
                    continue;
                const int slot =
                    midi->findEntry(text(displayName(side, isInput)), kTypeVirtual, isInput);
                if (slot >= 0)
                    midi->close(slot, isInput);
            }
        }
        const int code = library_->removePort(clientName_, port.id);
        // A port that is already gone counts as removed.
        if (code == VirtualMidiLibrary::kOk || code == VirtualMidiLibrary::kNoSuchPort)
            continue;
        ok = false;
        // Cancel stops removing the remaining ports; OK goes on with the next one, but the result
        // stays false.
        if (show("Problem removing virtual MIDI port \"" + nameOf(port) + "\":\r\n" +
                     library_->errorText(code),
                 Dialogs::Icon::kError, Dialogs::Buttons::kOkCancel) == Dialogs::Answer::kCancel)
            break;
    }
    // Sleeps for settleMillis_ after the loop, when it is positive, before the caller reads or
    // adds ports again.
    if (const int wait = settleMillis_.load(); wait > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    return ok;
}

// Stops at the first failure, leaving the ports added so far; the dialog's answer is not used.
bool VMIDIFactory::addPorts(const PortCountRequest& request, int from) {
    for (int position = from; position < request.count; ++position) {
        const std::string name = request.numbered
                                     ? request.baseName + " " + std::to_string(position + 1)
                                     : request.baseName;
        const int code = library_->addPort(clientName_, name, name);
        if (code != VirtualMidiLibrary::kOk) {
            show("Unable to add virtual MIDI port \"" + name + "\":\r\n" +
                     library_->errorText(code),
                 Dialogs::Icon::kError, Dialogs::Buttons::kOkCancel);
            return false;
        }
    }
    return true;
}

// Builds one alias pair per port in identifier order, with names formed as enumerate forms them.
// It uses the manager's alias manager, or the global instance when there is no manager, then marks
// the list changed and refreshes.
void VMIDIFactory::portsChanged() {
    std::vector<PortInfo> ports;
    readPorts("", &ports);
    std::vector<MIDIAliasManager::NumberedPort> numbered;
    for (const PortInfo& port : ports) {
        MIDIAliasManager::NumberedPort names;
        if ((port.kind & PortInfo::kSecondSideOnly) && !port.secondName.empty())
            names.inName = text(displayName(port.secondName, true));
        if ((port.kind & PortInfo::kFirstSideOnly) && !port.firstName.empty())
            names.outName = text(displayName(port.firstName, false));
        numbered.push_back(names);
    }
    MidiManager* midi = manager();
    MIDIAliasManager& aliases = midi ? midi->aliases() : *MIDIAliasManager::instance();
    aliases.updateNumberedAliases(namePrefix(), numbered);
    markChanged();
    if (midi)
        midi->refresh(false);
}

} // namespace Tr
