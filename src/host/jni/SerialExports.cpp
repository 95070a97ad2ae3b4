// The exports of the device model, the serial ports and the serial port actions. Managers and
// devices are named by handles from the host id registry. A manager keeps every device it ever
// listed (a deleted one stays, destroyed) as long as it lives, and the managers live as long as
// the facade, so a device handle never dangles while an export can run. Serial actions are
// created and changed through the project editor, like every other action.
#include "com_vorn_cv_jni_Device.h"
#include "com_vorn_cv_jni_DeviceManager.h"
#include "com_vorn_cv_jni_DeviceTypes.h"
#include "com_vorn_cv_jni_SerialPortAction.h"
#include "com_vorn_cv_jni_SerialPortDevice.h"

#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/DeviceTypes.h"
#include "devices/SerialData.h"
#include "devices/SerialDataMonitor.h"
#include "devices/SerialMIDIFactory.h"
#include "devices/SerialPort.h"
#include "devices/SerialPortAction.h"
#include "devices/SerialPortManager.h"
#include "engine/ActionTypes.h"
#include "engine/TTransContext.h"
#include "engine/TTransList.h"
#include "engine/TTransMsg.h"
#include "foundation/HandleRegistry.h"
#include "foundation/VException.h"
#include "host/jni/FacadeCall.h"
#include "host/jni/HandleCall.h"
#include "host/jni/JniText.h"

using Tr::CVHighLevel;
using Tr::Device;
using Tr::DeviceManager;
using Tr::SerialPort;
using Tr::SerialPortAction;
using Vorn::VException;
using Vorn::VString;
using namespace Tr::Jni;

namespace {

// Exposes device managers, devices and serial port actions to the host, turning each handle into
// an object through the process-wide HandleRegistry. withManager, withDevice and withLiveDevice
// run a reader only when the handle resolves (and, for withLiveDevice, only when the device is not
// deleted); otherwise they return the caller's neutral value, and deviceText does the same for
// text. aliasesChanged writes alias changes to the settings file straight away. Renames take the
// preset lock because the engine reads alias names. Capture goes through the SerialDataMonitor
// singleton.
Vorn::HandleRegistry& registry() {
    return Vorn::HandleRegistry::instance();
}

// Every device handle this file returns comes from here, so a handle the host passes back is one
// that find<Device> is given below.
jlong deviceHandle(Device* device) {
    return jlong(registry().idOf<Device>(device));
}

// read(facade, manager) for the manager a handle names; neutral for one that names none.
template <class Result, class Read>
Result withManager(JNIEnv* env, jlong handle, Result neutral, Read read) {
    // The registry lookup happens inside the withFacade call, so a handle is looked up only when
    // that call runs its body.
    return withFacade(env, neutral, [&](CVHighLevel& facade) {
        DeviceManager* manager = registry().find<DeviceManager>(handle);
        // When the handle names no manager, read is never called and the neutral value is
        // returned.
        return manager ? read(facade, *manager) : neutral;
    });
}

// read(facade, device) for the device a handle names; neutral for one that names none.
template <class Result, class Read>
Result withDevice(JNIEnv* env, jlong handle, Result neutral, Read read) {
    return withFacade(env, neutral, [&](CVHighLevel& facade) {
        Device* device = registry().find<Device>(handle);
        return device ? read(facade, *device) : neutral;
    });
}

// The same for a device that is not deleted.
template <class Result, class Read>
Result withLiveDevice(JNIEnv* env, jlong handle, Result neutral, Read read) {
    // The manager keeps a device after it is deleted, so the registry still finds it; this
    // isDestroyed check is what keeps opens, renames and property changes away from deleted
    // devices.
    return withDevice(env, handle, neutral, [&](CVHighLevel& facade, Device& device) {
        return device.isDestroyed() ? neutral : read(facade, device);
    });
}

// Unlike withLiveDevice, this also reads deleted devices. A handle naming none gives empty text,
// and null is the neutral value given to withFacade.
template <class Read> jstring deviceText(JNIEnv* env, jlong handle, Read read) {
    return withFacade(env, jstring(nullptr), [&](CVHighLevel&) {
        Device* device = registry().find<Device>(handle);
        return toJava(env, device ? read(*device) : VString());
    });
}

// The serial port a device is or an alias resolves to, unless it was deleted.
SerialPort* livePort(Device& device) {
    // A deleted alias or port gives no port, even when its target is still live.
    if (device.isDestroyed())
        return nullptr;
    // The cast rejects devices of other kinds, for example an alias that resolves to a device that
    // is not a serial port.
    auto* port = dynamic_cast<SerialPort*>(device.resolve());
    // The target's own deletion is checked apart from the alias's, because an alias can still
    // point to a port that was deleted.
    return port && !port->isDestroyed() ? port : nullptr;
}

// read(settings) of the serial port the handle names (or an alias of it resolves to).
template <class Read> jint portSetting(JNIEnv* env, jlong handle, Read read) {
    return withDevice(env, handle, jint(0), [&](CVHighLevel&, Device& device) {
        SerialPort* port = livePort(device);
        // Only the line settings reach read. An alias with no serial target, or one whose port was
        // deleted, reads as 0 for each of the four values.
        return port ? jint(read(port->settings().line)) : jint(0);
    });
}

// Aliases live in the settings file: a change the user made to them is written at once.
void aliasesChanged(CVHighLevel& facade, const Device& device) {
    // A port's change saves nothing, and neither does an alias that has no manager.
    if (device.isAlias() && device.manager())
        facade.saveDeviceAliases(*device.manager());
}

// The serial MIDI configuration takes the device, a port or an alias of the serial kind.
void setExposedToMidi(Device& device, bool exposed) {
    // current() can give null, and then nothing changes and nothing is reported to the caller.
    Tr::SerialMIDIFactory* serialMidi = Tr::SerialMIDIFactory::current();
    // The device's manager decides whether it is of the serial kind, which covers the serial
    // device itself, a port or an alias of one.
    if (serialMidi && dynamic_cast<Tr::SerialPortManager*>(device.manager()))
        serialMidi->setExposed(&device, exposed, exposed);
}

template <class Change> void changeSerialAction(JNIEnv* env, jlong handle, Change change) {
    withFacadeVoid(env, [&](CVHighLevel& facade) {
        // changeAction finds the action by handle and type, so this helper only converts the call
        // into an editor step.
        projectEditor(facade).changeAction<SerialPortAction>(handle, change);
    });
}

} // namespace

// ---- device kinds and managers ---------------------------------------------------------------

JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_DeviceTypes_nGetDeviceManager(JNIEnv* env, jclass,
                                                                           jint kind) {
    return withFacade(env, jlong(0), [&](CVHighLevel& facade) {
        // A negative kind converts to a large unsigned value before deviceTypes is asked, for
        // example -1 becomes 4294967295.
        return jlong(registry().idOf<DeviceManager>(facade.deviceTypes().manager(uint32_t(kind))));
    });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_DeviceManager_nGetCount(JNIEnv* env, jclass,
                                                                    jlong manager) {
    return withManager(env, manager, jint(0), [](CVHighLevel&, DeviceManager& m) {
        // The first count after the manager is created refreshes its list; later counts use the
        // list as it stands and do not look for new devices.
        if (!m.wasRefreshed())
            m.refresh();
        // nGetDevice gives 0 for deleted or hidden devices, so a host walking indices 0 to count-1
        // must skip zero handles.
        return jint(m.count());
    });
}

JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_DeviceManager_nGetDevice(JNIEnv* env, jclass,
                                                                      jlong manager, jint index) {
    return withManager(env, manager, jlong(0), [&](CVHighLevel&, DeviceManager& m) {
        // The index goes to device() unchecked, and a null result is handled like a deleted or
        // hidden device.
        Device* device = m.device(index);
        return device && !device->isDestroyed() && !device->isHidden() ? deviceHandle(device)
                                                                       : jlong(0);
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_DeviceManager_nGetTypeName(JNIEnv* env, jclass,
                                                                          jlong manager) {
    return withFacade(env, jstring(nullptr), [&](CVHighLevel&) {
        // This is the same lookup withManager does, done inline so that a handle naming no manager
        // gives empty text rather than null.
        DeviceManager* m = registry().find<DeviceManager>(manager);
        return toJava(env, m ? m->typeName() : VString());
    });
}

JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_DeviceManager_nCreateAlias(JNIEnv* env, jclass,
                                                                        jlong manager,
                                                                        jstring name) {
    return withManager(env, manager, jlong(0), [&](CVHighLevel& facade, DeviceManager& m) {
        // The name is converted inside the call. The alias is saved only when createAlias gave one
        // back.
        Device* alias = m.createAlias(fromJava(env, name), true);
        if (alias)
            aliasesChanged(facade, *alias);
        // deviceHandle is called even when createAlias gave null.
        return deviceHandle(alias);
    });
}

// ---- devices ---------------------------------------------------------------------------------

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_Device_nOpen(JNIEnv* env, jclass, jlong device,
                                                             jboolean input, jboolean output) {
    return withLiveDevice(env, device, jboolean(JNI_FALSE), [&](CVHighLevel&, Device& d) {
        // The two flags say which directions to open, and the result is whatever open reports.
        return toJboolean(d.open(isTrue(input), isTrue(output)));
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_Device_nClose(JNIEnv* env, jclass, jlong device,
                                                              jboolean input, jboolean output) {
    return withLiveDevice(env, device, jboolean(JNI_FALSE), [&](CVHighLevel&, Device& d) {
        // Closing always reports true for a live device; false comes only from a handle naming
        // none or a deleted device.
        d.close(isTrue(input), isTrue(output));
        return jboolean(JNI_TRUE);
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_Device_nSetName(JNIEnv* env, jclass, jlong device,
                                                            jstring name) {
    withLiveDevice(env, device, 0, [&](CVHighLevel& facade, Device& d) {
        // The name is converted first, so the checks below see the text the device would get.
        const VString newName = fromJava(env, name);
        // A port's name is what opens it; two devices of one name could not be told apart in
        // the settings file.
        if (!d.isAlias())
            throw VException(
                VString::format("Only an alias can be renamed: '%s' is a port.", d.name().c_str()));
        // The checks run in order: not an alias, then an empty name, then a taken name. Renaming
        // alias 'A' to 'A' passes, because the device found is the alias itself.
        if (newName.isEmpty())
            throw VException("A device name cannot be empty.");
        // The duplicate check covers the device's own manager only, and a device without a manager
        // skips it.
        const Device* other = d.manager() ? d.manager()->find(newName) : nullptr;
        if (other && other != &d)
            throw VException(
                VString::format("A device named '%s' exists already.", newName.c_str()));
        {
            // Actions show and store their alias by its name, read on the engine's threads.
            Vorn::WriteLockGuard guard(facade.engine().presetHandler().presetLock());
            // The write lock covers only the rename itself, so engine threads never read a
            // half-set name.
            d.setName(newName);
        }
        // The save runs after the lock is released, so the preset lock is never held during file
        // writing.
        aliasesChanged(facade, d);
        return 0;
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_Device_nDelete(JNIEnv* env, jclass, jlong device) {
    withLiveDevice(env, device, 0, [&](CVHighLevel& facade, Device& d) {
        if (d.manager()) {
            // destroy leaves the object in place, which is why aliasesChanged can still read
            // isAlias and the manager afterwards.
            d.manager()->destroy(&d);
            aliasesChanged(facade, d);
        }
        return 0;
    });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_Device_nGetDeviceType(JNIEnv* env, jclass,
                                                                  jlong device) {
    return withDevice(env, device, jint(0), [](CVHighLevel&, Device& d) {
        // A device without a manager reports kind 0.
        return d.manager() ? jint(d.manager()->kind()) : jint(0);
    });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_Device_nGetState(JNIEnv* env, jclass, jlong device) {
    // A handle naming no device reports kDestroyed, so the host sees a vanished handle the same
    // way as a deleted device.
    return withDevice(env, device, jint(Device::kDestroyed),
                      [](CVHighLevel&, Device& d) { return jint(d.state()); });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_Device_nGetStateString(JNIEnv* env, jclass,
                                                                      jlong device) {
    // Deleted devices are read too, so their state name is given as well.
    return deviceText(env, device, [](Device& d) { return VString(Device::stateName(d.state())); });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_Device_nSetAssignedDevice(JNIEnv* env, jclass,
                                                                          jlong alias,
                                                                          jlong device) {
    return withLiveDevice(env, alias, jboolean(JNI_FALSE), [&](CVHighLevel& facade, Device& a) {
        // A zero device handle means no target, and target stays null and is passed on as such; a
        // non-zero handle the registry cannot find makes the call fail below.
        Device* target = device ? registry().find<Device>(device) : nullptr;
        // Another kind's device, a deleted one or the alias itself cannot be its device.
        if (!a.isAlias() || !a.manager() || (device && !target) ||
            (target && (target->manager() != a.manager() || target->isDestroyed() || target == &a)))
            return jboolean(JNI_FALSE);
        // Only reached when every check above passes, with target either null or a live device of
        // the same manager other than the alias.
        a.manager()->assignAlias(&a, target);
        aliasesChanged(facade, a);
        // True tells the host the assignment was made and saved.
        return jboolean(JNI_TRUE);
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_Device_nGetAssignedDeviceName(JNIEnv* env, jclass,
                                                                             jlong device) {
    return deviceText(env, device, [](Device& d) {
        // An alias with no target, like any device without one, gives empty text.
        const Device* target = d.aliasTarget();
        return target ? target->name() : VString();
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_Device_nSetProperty(JNIEnv* env, jclass, jlong device,
                                                                jint property, jboolean on) {
    withLiveDevice(env, device, 0, [&](CVHighLevel& facade, Device& d) {
        // Whether a device is an alias is what it is made as.
        if (property & Device::kAlias)
            throw VException("The alias property of a device cannot be changed.");
        // Being a MIDI port is the serial MIDI configuration's to keep.
        if (property & Device::kMidiPort)
            setExposedToMidi(d, isTrue(on));
        // kMidiPort is masked out, so that bit is never set directly. For property
        // kMidiPort|kUserCreated with on true, the device is exposed to MIDI, kUserCreated is set,
        // and the aliases are saved.
        d.setProperty(property & ~Device::kMidiPort, isTrue(on));
        // Only turning kUserCreated on saves, and it saves for ports as well as aliases; clearing
        // it writes nothing.
        if ((property & Device::kUserCreated) && isTrue(on) && d.manager())
            facade.saveDeviceAliases(*d.manager());
        return 0;
    });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_Device_nGetProps(JNIEnv* env, jclass, jlong device) {
    // The bits come back exactly as the device holds them, including kMidiPort, which only
    // setExposedToMidi changes.
    return withDevice(env, device, jint(0),
                      [](CVHighLevel&, Device& d) { return jint(d.properties()); });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_Device_nGetDescription(JNIEnv* env, jclass,
                                                                      jlong device) {
    return deviceText(env, device, [](Device& d) { return d.description(); });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_Device_nGetName(JNIEnv* env, jclass, jlong device) {
    return deviceText(env, device, [](Device& d) { return d.name(); });
}

// ---- serial ports ----------------------------------------------------------------------------

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_SerialPortDevice_hasSerialPort(JNIEnv*, jclass) {
    // Always true: serial ports are built into this engine without any condition.
    return JNI_TRUE;
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_SerialPortDevice_nGetBaudRate(JNIEnv* env, jclass,
                                                                          jlong device) {
    // The four getters each read one field of the line settings through portSetting.
    return portSetting(env, device,
                       [](const Platform::SerialLineSettings& s) { return s.baudRate; });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_SerialPortDevice_nGetDataBits(JNIEnv* env, jclass,
                                                                          jlong device) {
    return portSetting(env, device,
                       [](const Platform::SerialLineSettings& s) { return s.dataBits; });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_SerialPortDevice_nGetParity(JNIEnv* env, jclass,
                                                                        jlong device) {
    return portSetting(env, device, [](const Platform::SerialLineSettings& s) { return s.parity; });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_SerialPortDevice_nGetStopBits(JNIEnv* env, jclass,
                                                                          jlong device) {
    return portSetting(env, device,
                       [](const Platform::SerialLineSettings& s) { return s.stopBits; });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_SerialPortDevice_nSet(JNIEnv* env, jclass,
                                                                      jlong device, jint baudRate,
                                                                      jint dataBits, jint parity,
                                                                      jint stopBits) {
    return withDevice(env, device, jboolean(JNI_FALSE), [&](CVHighLevel&, Device& d) {
        SerialPort* port = livePort(d);
        if (!port)
            return jboolean(JNI_FALSE);
        Tr::SerialPortSettings settings = port->settings(); // the display mode stays
        // The four values are stored as given, with no range check here; setSettings decides
        // whether to accept them.
        settings.line = {baudRate, dataBits, parity, stopBits};
        // The buffer size goes back to its default on every nSet, whatever size was set before.
        settings.bufferSize = Tr::SerialPortSettings::kDefaultBufferSize;
        // The result is what setSettings reports, and false also comes from a handle that reaches
        // no live port.
        return toJboolean(port->setSettings(settings, true));
    });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_SerialPortDevice_nIsExposedToMIDI(JNIEnv* env,
                                                                                  jclass,
                                                                                  jlong device) {
    return withLiveDevice(env, device, jboolean(JNI_FALSE), [](CVHighLevel&, Device& d) {
        // Reads the device's own kMidiPort bit rather than asking the serial MIDI configuration.
        return toJboolean(d.hasProperty(Device::kMidiPort));
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_SerialPortDevice_nSetExposedToMIDI(JNIEnv* env, jclass,
                                                                               jlong device,
                                                                               jboolean exposed) {
    withLiveDevice(env, device, 0, [&](CVHighLevel&, Device& d) {
        // Nothing reports whether the change took effect: with no configuration, or a device of
        // another kind, the call does nothing.
        setExposedToMidi(d, isTrue(exposed));
        return 0;
    });
}

// ---- serial port actions ---------------------------------------------------------------------

JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_SerialPortAction_nInit(JNIEnv* env, jclass,
                                                                    jint preset, jint translator,
                                                                    jboolean incoming) {
    return withFacade(env, jlong(0), [&](CVHighLevel& facade) {
        Tr::TProjectEditor editor = projectEditor(facade);
        // The messages of a missing translator come from here.
        const int64_t present = editor.actionHandle(preset, translator, isTrue(incoming), 0);
        const bool serial =
            withHandle<Tr::TTransAction>(facade, present, false, [](Tr::TTransAction& a) {
                return a.getType() == Tr::kTypeSerialPort;
            });
        // A serial action already in the slot is kept, and its handle is returned unchanged.
        if (serial)
            return jlong(present);
        // The serial kind's editor asks for its action: one takes the slot.
        editor.installAction<SerialPortAction>(preset, translator, isTrue(incoming),
                                               [](SerialPortAction&) {});
        // The lookup runs again, so the handle names the action just installed.
        return jlong(editor.actionHandle(preset, translator, isTrue(incoming), 0));
    });
}

JNIEXPORT jlong JNICALL Java_com_vorn_cv_jni_SerialPortAction_nCreate(JNIEnv* env, jclass,
                                                                      jint preset, jint index,
                                                                      jstring name) {
    return withFacade(env, jlong(0), [&](CVHighLevel& facade) {
        Tr::TProjectEditor editor = projectEditor(facade);
        // A negative index means no translator was added, and the host gets 0.
        const int added = editor.addTranslator(preset, index, fromJava(env, name));
        if (added < 0)
            return jlong(0);
        // What arrives on a port becomes the new translator's incoming action.
        editor.installAction<SerialPortAction>(preset, added, true, [](SerialPortAction&) {});
        // The handle is looked up for the incoming side of the new translator, the side the action
        // was installed on.
        return jlong(editor.actionHandle(preset, added, true, 0));
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_SerialPortAction_nSetDataString(JNIEnv* env, jclass,
                                                                               jlong handle,
                                                                               jint type,
                                                                               jstring data) {
    return withFacade(env, jstring(nullptr), [&](CVHighLevel& facade) {
        // A type without a name could not be stored: the action keeps its data.
        if (!Tr::SerialData::typeName(type)[0])
            return toJava(env, VString::format("unknown type: %d", type));
        const VString text = fromJava(env, data);
        VString message;
        // message stays empty when the handle names no serial action, just as it does when setData
        // accepts the data.
        projectEditor(facade).changeAction<SerialPortAction>(
            handle, [&](SerialPortAction& a) { message = a.setData(type, text); });
        return toJava(env, message);
    });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_SerialPortAction_nGetDataString(JNIEnv* env, jclass,
                                                                               jlong handle) {
    return actionText<SerialPortAction>(env, handle,
                                        [](SerialPortAction& a) { return a.dataText(); });
}

JNIEXPORT jint JNICALL Java_com_vorn_cv_jni_SerialPortAction_nGetType(JNIEnv* env, jclass,
                                                                      jlong handle) {
    // A handle naming no serial action reports type 0.
    return withAction<SerialPortAction>(env, handle, jint(0),
                                        [](SerialPortAction& a) { return jint(a.dataType()); });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_SerialPortAction_nSetDescription(JNIEnv* env, jclass,
                                                                             jlong handle,
                                                                             jstring description) {
    // The text is converted before the editor is reached, and the change captures it by reference.
    const VString text = fromJava(env, description);
    changeSerialAction(env, handle, [&](SerialPortAction& a) { a.setDescription(text); });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_SerialPortAction_nGetDescription(JNIEnv* env, jclass,
                                                                                jlong handle) {
    return actionText<SerialPortAction>(env, handle,
                                        [](SerialPortAction& a) { return a.description(); });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_SerialPortAction_nSetDevice(JNIEnv* env, jclass,
                                                                        jlong handle,
                                                                        jstring device) {
    const VString name = fromJava(env, device);
    // The port is stored by name, as text, and not as a device handle.
    changeSerialAction(env, handle, [&](SerialPortAction& a) { a.setPortName(name); });
}

JNIEXPORT jstring JNICALL Java_com_vorn_cv_jni_SerialPortAction_nGetDevice(JNIEnv* env, jclass,
                                                                           jlong handle) {
    return actionText<SerialPortAction>(env, handle,
                                        [](SerialPortAction& a) { return a.portName(); });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_SerialPortAction_nStartCapture(JNIEnv* env, jclass,
                                                                               jlong device) {
    return withLiveDevice(env, device, jboolean(JNI_FALSE), [](CVHighLevel&, Device& d) {
        // Capture starts only for a live device, and the result is whatever the monitor's start
        // reports.
        return toJboolean(Tr::SerialDataMonitor::instance().start(&d));
    });
}

JNIEXPORT void JNICALL Java_com_vorn_cv_jni_SerialPortAction_nStopCapture(JNIEnv* env, jclass) {
    // Stop takes no device and stops whatever capture the monitor is running.
    withFacadeVoid(env, [](CVHighLevel&) { Tr::SerialDataMonitor::instance().stop(); });
}

JNIEXPORT jboolean JNICALL Java_com_vorn_cv_jni_SerialPortAction_nTestExecute(JNIEnv* env, jclass,
                                                                              jlong handle) {
    return withFacade(env, jboolean(JNI_FALSE), [&](CVHighLevel& facade) {
        // The preset handler is needed only to find the index of the translator's list.
        Tr::TPresetHandler& presets = facade.engine().presetHandler();
        return withTypedAction<SerialPortAction>(
            facade, handle, jboolean(JNI_FALSE), [&](SerialPortAction& serial) {
                // The context of the action's translator, its variables all 0.
                Tr::TTransMsg* translator = serial.owner();
                // An action with no owner gets -1 for both indices and null pointers, the same
                // context the script action's test uses.
                Tr::TTransList* list = translator ? translator->preset() : nullptr;
                int32_t locals[10] = {};
                // For an action whose translator is at index 3 of the preset at index 1, the
                // context is globals, 3, that translator, 1, that list, and the zeroed locals.
                Tr::TTransContext context{&facade.engine().globals(),
                                          list ? list->indexOf(translator) : -1,
                                          translator,
                                          list ? presets.indexOf(list) : -1,
                                          list,
                                          locals};
                // The stored action runs itself, inside withTypedAction, not a copy of it as in
                // the script action's test.
                return toJboolean(serial.execute(context));
            });
    });
}
