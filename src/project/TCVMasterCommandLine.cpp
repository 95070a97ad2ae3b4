// The command line of the master: every parameter, in two passes, and the steps after them.
#include "project/TCVMaster.h"

#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/DeviceTypes.h"
#include "devices/SerialMIDIFactory.h"
#include "foundation/TIniFile.h"
#include "foundation/VException.h"
#include "midi/MIDIRoute.h"
#include "midi/MIDIRouter.h"
#include "midi/MidiManager.h"
#include "midi/VMIDIFactory.h"
#include "project/CommandLineParameters.h"

namespace Tr {
namespace {

using Vorn::VString;
using Id = CommandLineParameter::Id;

// Informational notes go out at the master log's debug level, while rejected or failing parameters
// are logged at its error level.
constexpr int kLevelMessage = TMasterLog::kDebug;
constexpr int kLevelArgumentError = TMasterLog::kError;
// The device kind of serial ports.
const char* const kSerialKind = "SerP";

// Either of these two words stands for "no device". assignAliasParameter and
// assignSerialAliasParameter then clear the alias's assignment instead of looking up a device by
// that name.
bool clearsAssignment(const VString& device) {
    return device.equals("-noop", true) || device.equals("(none)", true);
}

} // namespace

// The output pass runs first, so silent, verbose and debug already govern the logging of every
// later parameter, whatever their order on the line. Both passes start at index 1, past the
// application name.
void TCVMaster::parseCommandLine(Vorn::VStringList& arguments) {
    // arguments[0] is the application name.
    for (const CommandLineParameter& parameter :
         takeCommandLineParameters(arguments, CommandLinePass::kOutput, 1))
        applyOutputOption(parameter);
    parseWindowOptions(arguments);

    // Collects whether any parameter changed aliases or devices, so the saving, resolving and
    // reopening after the loop run once rather than per parameter.
    CommandLineChanges changes;
    // All route changes made by parameters happen inside this batch. It is closed only after the
    // listeners have heard that the command line was processed.
    router().beginBatch();
    for (const CommandLineParameter& parameter :
         takeCommandLineParameters(arguments, CommandLinePass::kOther, 1)) {
        // A parameter that carries an error is only logged; the remaining parameters are still
        // applied.
        if (!parameter.error.isEmpty())
            log(parameter.error, kLevelArgumentError);
        else
            applyParameter(parameter, changes);
    }
    // 0 means no silent option was seen, 1 means silent was asked for last, and 2 means not
    // silent. An unset state becomes 2 here, so only an explicit silent option leaves 1 behind.
    if (silentState_ == 0)
        silentState_ = 2;
    // Set before the notification so listeners that query the master already see the command line
    // as processed.
    commandLineProcessed_ = true;
    notifyMasterListeners([](CVMasterListener& l) { l.commandLineProcessed(); });
    router().endBatch();
    if (changes.aliases) {
        // Before the settings were read the aliases in memory are not the stored ones: saving
        // them then would overwrite the user's aliases.
        if (stage() >= 4)
            saveMidiAndAliasSettings();
        // Runs whether or not the aliases were saved, so the project's aliases follow the
        // in-memory changes even at early stages.
        resolveProjectAliases();
    }
    // A rescan, a virtual port change or a serial alias change also counts, not only MIDI alias
    // edits.
    if (changes.aliases || changes.devices)
        openCloseDevsAccordingToUsedAliases(false);
    deviceTypes().runDeferred();
}

// Only the output ids are handled here; any other id falls through to the default and waits for
// the second pass. The messages are logged while the mode still lets them through: "Silent mode"
// before verbose is turned off, and "Verbose mode" and "Debug mode" after their mode is turned on.
void TCVMaster::applyOutputOption(const CommandLineParameter& parameter) {
    switch (parameter.id) {
    case Id::kSilent:
        if (verbose_)
            log("Silent mode", kLevelMessage);
        setVerbose(false);
        // Within this pass the last of silent and nosilent wins, because each one simply
        // overwrites silentState_.
        silentState_ = 1;
        break;
    case Id::kNoSilent:
        silentState_ = 2;
        break;
    case Id::kVerbose:
        if (!verbose_) {
            setVerbose(true);
            log("Verbose mode", kLevelMessage);
        }
        break;
    case Id::kNoVerbose:
        setVerbose(false);
        break;
    case Id::kTimeDebug:
        setTimeStamps(true);
        break;
    case Id::kDebug:
        if (!debugOutput_) {
            setDebugOutput(true);
            log("Debug mode", kLevelMessage);
        }
        break;
    case Id::kNoDebug:
        if (debugOutput_) {
            log("No Debug mode", kLevelMessage);
            setDebugOutput(false);
        }
        break;
    default:
        break;
    }
}

// Indexes args without checking, so each error-free parameter must carry what its case reads. That
// is one argument for the settings, project, MIDI port and delete cases, two for the assign and
// name-based route cases, and a number for the index and virtual port cases.
void TCVMaster::applyParameter(const CommandLineParameter& parameter, CommandLineChanges& changes) {
    const std::vector<VString>& args = parameter.arguments;
    switch (parameter.id) {
    case Id::kClose:
        closeFlag_ = true;
        closeParameterCache_ = 1;
        if (debugOutput_)
            log("will close immediately", kLevelMessage);
        break;
    case Id::kNoShow:
        noShow_ = true;
        break;
    case Id::kMultiInstance:
        multiInstance_ = true;
        break;
    case Id::kSettings:
        useSettingsFile(args[0]);
        break;
    case Id::kProject:
    case Id::kAddProject:
        // Both ids share one path; only the add variant asks openProjectFile to append.
        openProjectParameter(args[0], parameter.id == Id::kAddProject);
        break;
    case Id::kMidiIn:
    case Id::kMidiOut:
        openMidiPortParameter(args[0], parameter.id == Id::kMidiIn);
        break;
    case Id::kRescanMidi:
        log("Rescan MIDI devices.", kLevelMessage);
        midiManager().refresh(true);
        // A rescan can bring or drop devices, so the open/close step after the loop must run.
        changes.devices = true;
        break;
    case Id::kVirtualMidi:
    case Id::kVirtualMidiAtLeast:
        setVirtualMidiPortsParameter(parameter.number, parameter.id == Id::kVirtualMidiAtLeast);
        changes.devices = true;
        break;
    case Id::kCloseProject:
        log("Closing project.", kLevelMessage);
        closeProject();
        break;
    case Id::kAssignInAlias:
    case Id::kAssignOutAlias:
        // The or-assignment keeps the flag set once any alias change succeeded, even if a later
        // one in the same command line fails.
        changes.aliases |=
            assignAliasParameter(args[0], args[1], parameter.id == Id::kAssignInAlias);
        break;
    case Id::kDelInAlias:
    case Id::kDelOutAlias:
        changes.aliases |= deleteAliasParameter(args[0], parameter.id == Id::kDelInAlias);
        break;
    case Id::kAddRoute:
    case Id::kDelRoute:
    case Id::kEnableRoute:
    case Id::kDisableRoute:
        routeParameter(parameter.id, args[0], args[1]);
        break;
    case Id::kDelRouteIndex:
    case Id::kEnableRouteIndex:
    case Id::kDisableRouteIndex:
        routeIndexParameter(parameter.id, parameter.number);
        break;
    case Id::kRouteTest:
        createTestRoutes();
        break;
    case Id::kAssignSerialAlias:
        changes.devices |= assignSerialAliasParameter(args[0], args[1]);
        break;
    case Id::kDelSerialAlias:
    case Id::kDelSerialDevice:
        changes.devices |= deleteSerialParameter(args[0], parameter.id == Id::kDelSerialDevice);
        break;
    case Id::kInstall:
        log("Installing autostart", kLevelMessage);
        setAutostart(true);
        break;
    case Id::kUninstall:
        setAutostart(false);
        break;
    default:
        break;
    }
}

// Up to stage 3 the settings have not been read yet, so the name is only recorded.
// getSettingsFilenameForReading picks it up later and empties the record. After that stage the
// file is switched and read at once. A false result and a thrown VException both end as one logged
// argument error, and nothing propagates.
void TCVMaster::useSettingsFile(const VString& fileName) {
    if (stage() <= 3) {
        if (!startupRecord_)
            startupRecord_ = createStartupRecord();
        startupRecord_->settingsFile = fileName;
        return;
    }
    setSettingsFilename(fileName);
    try {
        if (!readSettings())
            throw Vorn::VException("no valid settings file");
    } catch (const Vorn::VException& error) {
        log(VString::format("Loading settings from '%s': %s", fileName.c_str(), error.what()),
            kLevelArgumentError);
    }
}

// The threshold is one stage later than for settings. A project named up to and including stage 4,
// the stage readSettings sets, is only recorded in the startup record instead of being opened.
void TCVMaster::openProjectParameter(const VString& fileName, bool append) {
    if (stage() <= 4) {
        if (!startupRecord_)
            startupRecord_ = createStartupRecord();
        startupRecord_->projectFile = fileName;
        return;
    }
    log(VString::format("Opening project: %s", fileName.c_str()), kLevelMessage);
    if (!openProjectFile(fileName, append, true))
        log(VString::format("Loading project from '%s': %s", fileName.c_str(),
                            ("Error loading project file:\n" + fileName).c_str()),
            kLevelArgumentError);
}

// An unknown name triggers a full refresh before the second lookup, which may also add the entry.
// If both lookups give a negative slot, nothing is opened and nothing is logged.
void TCVMaster::openMidiPortParameter(const VString& name, bool isInput) {
    int slot = midiManager().findEntry(name, 0, isInput);
    if (slot < 0) {
        midiManager().refresh(true);
        slot = midiManager().findOrAddEntry(name, 0, isInput);
    }
    if (slot >= 0)
        midiManager().open(slot, isInput);
}

// Aliases flagged internal are reported as if they did not exist. The result feeds
// changes.aliases. Unlike openMidiPortParameter, the device must already be known to the MIDI
// manager, because no refresh is done here.
bool TCVMaster::assignAliasParameter(const VString& aliasName, const VString& device,
                                     bool isInput) {
    MIDIAlias* alias =
        aliases().getAlias(aliasName, isInput ? MIDIAlias::kIn : MIDIAlias::kOut, false, 0);
    if (!alias || alias->hasFlag(MIDIAlias::kInternal)) {
        log(VString::format("Alias (assignable) does not exist: %s", aliasName.c_str()),
            kLevelArgumentError);
        return false;
    }
    if (clearsAssignment(device))
        return aliases().setDevice(alias, VString());
    if (midiManager().findEntry(device, 0, isInput) < 0) {
        log(VString::format("Device does not exist: %s", device.c_str()), kLevelArgumentError);
        return false;
    }
    return aliases().setDevice(alias, device);
}

bool TCVMaster::deleteAliasParameter(const VString& aliasName, bool isInput) {
    MIDIAlias* alias =
        aliases().getAlias(aliasName, isInput ? MIDIAlias::kIn : MIDIAlias::kOut, false, 0);
    if (!alias || alias->hasFlag(MIDIAlias::kInternal)) {
        log(VString::format("Alias (assignable) does not exist: %s", aliasName.c_str()),
            kLevelArgumentError);
        return false;
    }
    aliases().remove(alias);
    return true;
}

// A leading '<' or '>' overrides the default direction and is stripped from the name. Without one,
// a source is looked up among input aliases and a destination among output aliases. For example,
// "<Keys" given as a destination looks up the input alias "Keys".
MIDIAlias* TCVMaster::routeEnd(const VString& written, bool isSource) {
    int type = isSource ? MIDIAlias::kIn : MIDIAlias::kOut;
    VString name = written;
    if (written.charAt(0) == '<' || written.charAt(0) == '>') {
        type = written.charAt(0) == '<' ? MIDIAlias::kIn : MIDIAlias::kOut;
        name = written.substring(1);
    }
    MIDIAlias* alias = aliases().getAlias(name, type, false, 0);
    if (!alias)
        log(VString::format("%s alias does not exist: %s", isSource ? "Source" : "Destination",
                            name.c_str()),
            kLevelArgumentError);
    return alias;
}

void TCVMaster::routeParameter(int id, const VString& source, const VString& destination) {
    MIDIAlias* from = routeEnd(source, true);
    MIDIAlias* to = routeEnd(destination, false);
    // Both ends are resolved before this check, so a command with two unknown ends logs both.
    if (!from || !to)
        return;
    if (id == Id::kAddRoute) {
        router().createRoute(from, to);
        return;
    }
    // Only the first route joining exactly these two aliases is acted on. If the loop finds none,
    // it falls through to the error below.
    for (int index = 0; index < router().routeCount(); ++index) {
        MIDIAlias* routeFrom = nullptr;
        MIDIAlias* routeTo = nullptr;
        int flags = 0;
        if (!router().getRoute(index, routeFrom, routeTo, flags) || routeFrom != from ||
            routeTo != to)
            continue;
        if (id == Id::kDelRoute)
            router().removeRoute(index);
        else
            router().setRouteFlags(index, id == Id::kEnableRoute ? flags & ~MIDIRoute::kDisabled
                                                                 : flags | MIDIRoute::kDisabled);
        return;
    }
    log(VString::format("Route does not exist: %s -> %s", source.c_str(), destination.c_str()),
        kLevelArgumentError);
}

// The index is the route's position as the router counts it. The existence check comes first, so
// each failure is logged with the action that was asked for.
void TCVMaster::routeIndexParameter(int id, int index) {
    MIDIAlias* from = nullptr;
    MIDIAlias* to = nullptr;
    int flags = 0;
    const bool exists = router().getRoute(index, from, to, flags);
    if (id == Id::kDelRouteIndex) {
        if (!exists || !router().removeRoute(index))
            log(VString::format("Route #%d cannot be deleted: does not exist", index),
                kLevelArgumentError);
        return;
    }
    const bool enable = id == Id::kEnableRouteIndex;
    if (!exists) {
        log(VString::format("Route #%d cannot be %sabled: does not exist", index,
                            enable ? "en" : "dis"),
            kLevelArgumentError);
        return;
    }
    router().setRouteFlags(index,
                           enable ? flags & ~MIDIRoute::kDisabled : flags | MIDIRoute::kDisabled);
}

// Builds two routes, "Test Alias In 1" to "Test Alias Out 1" and "Test Alias In 2" to "Test Alias
// Out 2".
void TCVMaster::createTestRoutes() {
    for (int n = 1; n <= 2; ++n) {
        MIDIAlias* in =
            aliases().getAlias(VString::format("Test Alias In %d", n), MIDIAlias::kIn, true, 0);
        MIDIAlias* out =
            aliases().getAlias(VString::format("Test Alias Out %d", n), MIDIAlias::kOut, true, 0);
        router().createRoute(in, out);
    }
}

void TCVMaster::setVirtualMidiPortsParameter(int count, bool atLeast) {
    // Only 0 through 9 are accepted. A count of 0 without the at-least variant removes every
    // virtual port.
    if (count < 0 || count > 9) {
        log(VString::format("Requested number of virtual MIDI ports %d out of range.", count),
            kLevelArgumentError);
        return;
    }
    if (atLeast)
        log(VString::format("Making sure to have at least %d virtual MIDI ports.", count),
            kLevelMessage);
    else if (count == 0)
        log("Removing all VMIDI ports.", kLevelMessage);
    else
        log(VString::format("Making sure to have exactly %d virtual MIDI ports.", count),
            kLevelMessage);
    // At start-up the ports wait for the settings, which name their base name and the count
    // of the last run: the count asked for here is made then, in place of the stored one.
    if (stage() < 4) {
        // applyStartupVirtualMidi consumes this request once the settings are applied, resetting
        // it so it is applied only once.
        startupVirtualMidi_ = {count, atLeast};
        return;
    }
    if (VMIDIFactory* factory = VMIDIFactory::current())
        factory->setPortCountFromCommandLine(count, atLeast, silentState_ != 1);
}

// A linear search by kind name. It returns null when no serial port manager is registered, and the
// callers then report the named alias or device as nonexistent.
DeviceManager* TCVMaster::serialPorts() {
    for (int index = 0; index < deviceTypes().managerCount(); ++index) {
        DeviceManager* manager = deviceTypes().managerAt(index);
        if (manager->kindName() == kSerialKind)
            return manager;
    }
    return nullptr;
}

bool TCVMaster::assignSerialAliasParameter(const VString& aliasName, const VString& device) {
    DeviceManager* ports = serialPorts();
    Device* alias = ports ? ports->find(aliasName) : nullptr;
    // A null manager leaves alias null, so the assignAlias calls below are reached only with a
    // manager.
    if (!alias || !alias->isAlias()) {
        log(VString::format("Alias (assignable) does not exist: %s", aliasName.c_str()),
            kLevelArgumentError);
        return false;
    }
    if (clearsAssignment(device)) {
        ports->assignAlias(alias, nullptr);
        return true;
    }
    Device* target = ports->find(device);
    // The target must be a real port, not another alias.
    if (!target || target->isAlias()) {
        log(VString::format("Device does not exist: %s", device.c_str()), kLevelArgumentError);
        return false;
    }
    ports->assignAlias(alias, target);
    return true;
}

bool TCVMaster::deleteSerialParameter(const VString& name, bool device) {
    DeviceManager* ports = serialPorts();
    Device* found = ports ? ports->find(name) : nullptr;
    // The requested kind must match what was found. For example, deleting an alias passes device
    // false, so a found port, whose isAlias() is also false, is rejected.
    if (!found || found->isAlias() == device) {
        log(VString::format("Device/Alias to be deleted does not exist: %s", name.c_str()),
            kLevelArgumentError);
        return false;
    }
    // Only ports face these checks: a port must be visible, not pending in any direction and
    // unplugged. Aliases are destroyed without them.
    if (device) {
        const char* refusal = nullptr;
        const int state = found->state();
        if (found->isHidden())
            refusal = "Device '%s' is hidden and cannot be deleted.";
        else if (state == Device::kPending || state == Device::kPendingInput ||
                 state == Device::kPendingOutput)
            refusal = "Device '%s' is pending and cannot be deleted.";
        else if (state != Device::kUnplugged)
            refusal = "Device '%s' is not unplugged and cannot be deleted.";
        if (refusal) {
            log(VString::format(refusal, name.c_str()), kLevelArgumentError);
            return false;
        }
    }
    ports->destroy(found);
    return true;
}

// Loads the file first so its other sections survive, then rewrites only the MIDI, alias, device
// type and serial parts. The target is getSettingsFilenameForWriting, which prefers a settings
// file recorded from the command line.
void TCVMaster::saveMidiAndAliasSettings() {
    TIniFile ini(getSettingsFilenameForWriting(), files());
    ini.load();
    midiManager().saveSettings(ini);
    aliases().save(ini, &midiManager());
    deviceTypes().saveSettings(ini);
    if (serialMidi_)
        serialMidi_->save(ini);
    if (ini.save())
        log(VString::format("Saved MIDI and alias settings to %s", ini.fileName().c_str()),
            kLevelMessage);
    else
        reportError("Error writing settings file.");
}

} // namespace Tr
