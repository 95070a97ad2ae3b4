#pragma once

#include "foundation/AutoDelete.h"
#include "foundation/VNamedPipe.h"
#include "foundation/VString.h"
#include "foundation/VStringList.h"
#include "foundation/VThread.h"
#include "platform/InstanceChannel.h"

#include <memory>
#include <string>
#include <string_view>

namespace Vorn {

// Keeps one running instance per installed program: the first start serves a named pipe on a
// thread of its own ("VSingleInstance"); a later start finds the pipe, hands its command line
// over and ends. At most one object exists per process; deleteAllAutoDelete() removes it when
// nobody did before.
//
// Message: every non-empty argument as its bytes and one zero byte, then one more zero byte (an
// empty list: two zero bytes). One message per client connection; a client that leaves before
// its final two zero bytes leaves nothing behind for the next one.
//
// Threads: oneInstance() and disable() on the host's threads, never at once. The listener is
// called on the server thread.
class VSingleInstance final : public VThread, public AutoDelete {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // A later start's command line (its arguments after the program name). Runs on the
        // server thread: hand the work to a thread of your own, return soon.
        virtual void argumentsReceived(const VStringList& arguments) = 0;
    };

    static constexpr int kStackSize = 131072;

    // How a later start fared in handing over its command line.
    enum class HandOver { kNone, kSent, kFailed };

    // The instance name of the program at executablePath: the identifier, a '/' and the path
    // with every ':' taken out, then every space removed. Copies installed under different
    // paths do not meet; paths that differ only in spaces do.
    static VString instanceName(const VString& identifier, const VString& executablePath);
    // The pipe of an instance name: the folder part, "/_pipe_" and the file part.
    static VString pipeName(const VString& instanceName);
    static std::string encodeMessage(const VStringList& arguments);
    // The arguments of a whole message; false when bytes do not end with two zero bytes.
    static bool decodeMessage(std::string_view bytes, VStringList& arguments);
    // Whether an argument, any of them, is "-" or "--" followed by the parameter (any case).
    static bool isOverridden(const VStringList& arguments, const VString& parameter);

    // 1 when another instance serves the pipe: the arguments were handed to it (handOver tells
    // whether that worked) and this process should stop. 0 to go on: this process now serves
    // the pipe and tells the listener of later starts, or the override parameter switched the
    // mechanism off, or an object exists already (reported as an internal error).
    static int oneInstance(const VStringList& arguments, const VString& instanceName,
                           Listener* listener, const VString& overrideParameter,
                           HandOver* handOver = nullptr);
    // The same with another channel backend (tests); it must outlive the object.
    static int oneInstance(const VStringList& arguments, const VString& instanceName,
                           Listener* listener, const VString& overrideParameter,
                           Platform::InstanceChannels& channels, HandOver* handOver = nullptr);
    // Deletes the object, if there is one; a later oneInstance starts afresh.
    static void disable();
    // The process's object, or null.
    static VSingleInstance* current();

    ~VSingleInstance() override;

    // 1 when another process serves the pipe (the client end is then opened), 0 when this one
    // serves it. Decided by the first call.
    int connect();
    bool isClient() const { return isClient_ == 1; }
    bool isServing() const { return serving_; }

    void run() override;

private:
    VSingleInstance(const VString& instanceName, Platform::InstanceChannels& channels);

    Platform::InstanceChannels& channels_;
    const VString instanceName_;
    std::unique_ptr<VNamedPipe> pipe_;
    int isClient_ = 0;
    bool serving_ = false;
    int openResult_ = VNamedPipe::kOpenError;
    Listener* listener_ = nullptr; // set before the server thread starts
};

} // namespace Vorn
