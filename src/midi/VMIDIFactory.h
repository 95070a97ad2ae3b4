#pragma once

#include "foundation/CurrentInstance.h"
#include "midi/MidiDeviceFactory.h"
#include "platform/Dialogs.h"
#include "platform/VirtualMidiLibrary.h"

#include <atomic>
#include <string>
#include <vector>

namespace Tr {

class MidiManager;

// The device kind of the program's own virtual MIDI ports (type code "VMID", names "VMIDI
// Input" and "VMIDI Output"), over the VirtualMidiLibrary seam. Each port has two sides; its
// second side is listed as a MIDI IN and its first side as a MIDI OUT, under display names made
// from the side names ("VCV 1" is listed as "Vorn Corvane 1 Virtual In" and "Vorn Corvane 1
// Virtual Out"). The number of ports is set with setPortCount; the numbered aliases of the ports
// ("Vorn Virtual Port 1", ...) follow every change.
//
// One current instance: the newest one constructed until it is destroyed (current() is null
// while none lives). The library and the dialogs must outlive the factory; without a library
// there are no virtual ports and opening one fails with "Virtual MIDI library is not installed.".
//
// Threads: the queries run on any thread (the factory's lock); setPortCount runs on the host's
// thread (or the thread that applies the settings), never inside a MIDI callback. The client and
// base names of the display names are set before the factory is added to the MIDI manager.
class VMIDIFactory : public MidiDeviceFactory {
public:
    static constexpr const char* kDefaultNamePrefix = "Vorn Virtual Port";
    static constexpr const char* kShortBaseName = "VCV";
    static constexpr const char* kLongBaseName = "Vorn Corvane";
    static constexpr const char* kOlderProductName = "Vorn's Corvane";
    static constexpr int kMaxPortCount = 9;
    static constexpr int kSettleMillis = 500;

    // One port as the library reports it.
    using PortInfo = Platform::VirtualMidiPortInfo;

    struct PortCountRequest {
        int count = 0;
        std::string baseName;
        // Asks before removing ports; otherwise only failures are shown.
        bool interactive = true;
        // Ports are named "<base> <n>" (n from 1); otherwise every port gets the base name.
        bool numbered = true;
        // Only adds ports: existing ones stay, whatever their names.
        bool atLeast = false;
    };

    VMIDIFactory(Platform::VirtualMidiLibrary* library, Platform::Dialogs& dialogs,
                 const Vorn::VString& namePrefix = kDefaultNamePrefix);
    ~VMIDIFactory() override;

    static VMIDIFactory* current();

    // The first argument of every library call: the text without bytes of code 32 or less and
    // without ' \ / : * ? < > ". Initially made from kOlderProductName.
    void setClientName(const std::string& name);
    const std::string& clientName() const { return clientName_; }
    // The short base name in a side name is shown as the long one.
    void setBaseNames(const std::string& shortBaseName, const std::string& longBaseName);
    // The base name the ports are made with (kept in the settings); initially kLongBaseName.
    void setBaseName(const std::string& name);
    std::string baseName() const;
    // The wait after removing ports, for the bus to settle.
    void setSettleMillis(int millis) { settleMillis_ = millis; }

    bool isAvailable() const { return library_ != nullptr; }
    bool isBusInstalled() const;
    // The number of ports the library reports (0 without library or bus).
    int portCount() const;
    // The ports whose name belongs to baseName (all ports for an empty one), sorted by their
    // identifier; returns the count of sides halved when it is 2 or more (a port with both sides
    // counts 2). list may be null.
    int readPorts(const std::string& baseName, std::vector<PortInfo>* list) const;
    // Some port's name (first side, else second) contains text; an empty text as soon as any
    // port exists.
    bool isUsedInPortName(const std::string& text) const;
    // The name a side is listed under.
    std::string displayName(const std::string& sideName, bool isInput) const;

    // The number of ports the settings keep: what the last setPortCount left, or asked for
    // when there was no bus to make them on (a server that is away loses no setting).
    int wantedPortCount() const { return wantedCount_.load(); }

    // Makes the number of ports request.count: removes what does not fit (asking first when
    // interactive), adds what is missing, reports "Now using %d virtual MIDI ports." when the
    // ports changed, and brings the numbered aliases and the MIDI manager's entries up to date.
    // False when nothing could be done, a step failed or the user cancelled.
    bool setPortCount(const PortCountRequest& request);
    // What the "vmidi" and "vmidiAtLeast" parameters do (count already checked to be 0-9): the
    // ports get the stored base name, numbered from 2 ports on; interactive unless silent.
    bool setPortCountFromCommandLine(int count, bool atLeast, bool interactive);

    // MidiDeviceFactory
    void enumerate(bool isInput, Vorn::VOwnedList<MidiDeviceDescriptor>& list) override;
    uint32_t typeCode() const override { return kTypeVirtual; }
    Vorn::VString typeName(bool isInput) const override;
    std::unique_ptr<MidiDeviceBase> createDevice(const MidiDeviceDescriptor& source) override;

    // For the devices: opens the side of the port the descriptor names (input: the second side,
    // delivering to callback). A failure gives "Error opening virtual MIDI IN device '<name>':",
    // a line break and the library's text (code 9: "port seems to be in use already."), or
    // "Virtual MIDI library is not installed." without library or bus.
    bool openSide(const MidiDeviceDescriptor& port, Platform::MidiInputCallback* callback,
                  std::unique_ptr<Platform::VirtualMidiConnection>& connection,
                  Vorn::VString& error) const;

private:
    static std::string nameOf(const PortInfo& port);
    bool belongsTo(const std::string& name, const std::string& baseName) const;
    MidiManager* manager() const;
    Platform::Dialogs::Answer show(const std::string& text, Platform::Dialogs::Icon icon,
                                   Platform::Dialogs::Buttons buttons,
                                   const char* caption = "Virtual MIDI ports");
    bool removePorts(const std::vector<PortInfo>& ports, size_t keep);
    bool addPorts(const PortCountRequest& request, int from);
    void portsChanged();

    Platform::VirtualMidiLibrary* const library_;
    Platform::Dialogs& dialogs_;
    std::string clientName_;
    std::string shortBaseName_ = kShortBaseName;
    std::string longBaseName_ = kLongBaseName;
    mutable Vorn::VLock nameLock_; // the base name, read by the settings on another thread
    std::string baseName_ = kLongBaseName;
    std::atomic<int> settleMillis_{kSettleMillis};
    std::atomic<int> wantedCount_{0};
    VMIDIFactory* previous_ = nullptr;
};

} // namespace Tr
