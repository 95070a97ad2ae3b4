/*
 * Keeps one process per instance name: the first creates a named pipe and serves it on its own
 * thread, and a later one connects, sends its arguments and makes oneInstance return 1.
 * oneInstance creates the single process-wide VSingleInstance, and connect makes it a server or a
 * client. The server's run loop reads messages, decodes them and passes the arguments to the
 * listener. A message is the nonempty arguments, each followed by a zero byte, plus one closing
 * zero byte.
 */
#include "host/VSingleInstance.h"

#include "foundation/ErrorMessages.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace Vorn {
namespace {

std::mutex currentLock;
VSingleInstance* currentInstance = nullptr; // guarded by currentLock

std::string withoutChar(std::string text, char c) {
    text.erase(std::remove(text.begin(), text.end(), c), text.end());
    return text;
}

} // namespace

VString VSingleInstance::instanceName(const VString& identifier, const VString& executablePath) {
    std::string name(identifier.view());
    // Colons are removed from the path and spaces from the whole name, and a slash joins the two
    // unless one side already has it. Example: "tr" and "/opt/my app/bin" give "tr/opt/myapp/bin";
    // an empty path leaves the identifier alone.
    const std::string path = withoutChar(std::string(executablePath.view()), ':');
    if (!path.empty()) {
        if ((name.empty() || name.back() != '/') && path.front() != '/')
            name += '/';
        name += path;
    }
    return VString(std::string_view(withoutChar(name, ' ')));
}

VString VSingleInstance::pipeName(const VString& instanceName) {
    const std::string name(instanceName.view());
    // Example: "tr/opt/myapp/bin" becomes "tr/opt/myapp/_pipe_bin", and "tr" becomes "_pipe_tr".
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos)
        return VString(std::string_view("_pipe_" + name));
    return VString(std::string_view(name.substr(0, slash) + "/_pipe_" + name.substr(slash + 1)));
}

std::string VSingleInstance::encodeMessage(const VStringList& arguments) {
    std::string message;
    for (int i = 0; i < arguments.count(); ++i) {
        const std::string_view argument = arguments.get(i).view();
        // ["a", "", "bc"] encodes as "a\0bc\0\0", and a list with no nonempty arguments as "\0\0".
        if (argument.empty())
            continue;
        message.append(argument);
        message.push_back('\0');
    }
    if (message.empty())
        message.push_back('\0');
    message.push_back('\0');
    return message;
}

bool VSingleInstance::decodeMessage(std::string_view bytes, VStringList& arguments) {
    arguments.clear();
    if (bytes.size() < 2 || bytes[bytes.size() - 1] != '\0' || bytes[bytes.size() - 2] != '\0')
        return false;
    // Every argument ends with its zero byte; the last byte is the message's own.
    std::string_view rest = bytes.substr(0, bytes.size() - 1);
    // The second-to-last byte is a zero, so find always succeeds and the loop ends exactly at the
    // end; "\0\0" decodes to no arguments.
    while (!rest.empty()) {
        const size_t end = rest.find('\0');
        if (end > 0)
            arguments.add(VString(rest.substr(0, end)));
        rest.remove_prefix(end + 1);
    }
    return true;
}

bool VSingleInstance::isOverridden(const VStringList& arguments, const VString& parameter) {
    if (parameter.isEmpty())
        return false;
    const VString single = VString("-") + parameter;
    const VString doubled = VString("--") + parameter;
    for (int i = 0; i < arguments.count(); ++i) {
        const VString& argument = arguments.get(i);
        if (argument.equals(single, true) || argument.equals(doubled, true))
            return true;
    }
    return false;
}

int VSingleInstance::oneInstance(const VStringList& arguments, const VString& instanceName,
                                 Listener* listener, const VString& overrideParameter,
                                 HandOver* handOver) {
    return oneInstance(arguments, instanceName, listener, overrideParameter,
                       Platform::systemInstanceChannels(), handOver);
}

int VSingleInstance::oneInstance(const VStringList& arguments, const VString& instanceName,
                                 Listener* listener, const VString& overrideParameter,
                                 Platform::InstanceChannels& channels, HandOver* handOver) {
    if (handOver)
        *handOver = HandOver::kNone;
    // The lock is held through connect and the write, so current() on another thread waits until
    // the instance is set up.
    std::lock_guard hold(currentLock);
    if (currentInstance) {
        report(kReportError, "Internal Error: OneInstance called twice.");
        return 0;
    }
    // An override argument ("-parameter" or "--parameter") returns 0 without creating an instance.
    if (isOverridden(arguments, overrideParameter))
        return 0;
    // Owned by the process-wide pointer until disable() or deleteAllAutoDelete().
    currentInstance = new VSingleInstance(instanceName, channels);
    VSingleInstance& instance = *currentInstance;
    // A client stays registered as the current instance; it returns 1 whether or not its arguments
    // got through.
    if (instance.connect() == 1) {
        const std::string message = encodeMessage(arguments);
        const bool sent =
            instance.openResult_ == VNamedPipe::kOpened &&
            instance.pipe_->write(message.data(), int(message.size())) == int(message.size());
        if (handOver)
            *handOver = sent ? HandOver::kSent : HandOver::kFailed;
        return 1;
    }
    // The listener is set before start so that run sees it; a process that could not create the
    // pipe gets no server thread.
    instance.listener_ = listener;
    instance.setStackSize(kStackSize);
    if (instance.serving_)
        instance.start();
    return 0;
}

void VSingleInstance::disable() {
    VSingleInstance* instance = nullptr;
    {
        std::lock_guard hold(currentLock);
        instance = currentInstance;
        currentInstance = nullptr;
    }
    // The delete runs outside the lock because the destructor takes currentLock itself, and
    // std::mutex cannot be locked twice by one thread.
    delete instance;
}

VSingleInstance* VSingleInstance::current() {
    std::lock_guard hold(currentLock);
    return currentInstance;
}

VSingleInstance::VSingleInstance(const VString& instanceName, Platform::InstanceChannels& channels)
    : VThread("VSingleInstance"), channels_(channels), instanceName_(instanceName) {}

VSingleInstance::~VSingleInstance() {
    {
        std::lock_guard hold(currentLock);
        if (currentInstance == this)
            currentInstance = nullptr;
    }
    requestStop();
    if (pipe_)
        pipe_->close(); // releases the server thread waiting for a client
    // A thread that did not end may still use the pipe: it is left to it.
    if (!stop())
        static_cast<void>(pipe_.release());
}

int VSingleInstance::connect() {
    // A repeated call returns the earlier outcome without touching the pipe.
    if (pipe_)
        return isClient_;
    pipe_ = std::make_unique<VNamedPipe>(pipeName(instanceName_), channels_);
    // Two starts at once may both find no server: the one that loses the race to create it
    // hands over to the winner.
    if (!pipe_->exists() && pipe_->create()) {
        isClient_ = 0;
        serving_ = true;
        return 0;
    }
    if (!pipe_->exists()) {
        isClient_ = 0; // no pipe to be had: this process goes on alone
        return 0;
    }
    isClient_ = 1;
    openResult_ = pipe_->open();
    return 1;
}

void VSingleInstance::run() {
    std::vector<char> message;
    char chunk[VNamedPipe::kReadSize];
    while (!isStopRequested()) {
        const int n = pipe_->read(chunk);
        // An empty or failed read does not end the loop: the thread waits and reads again until a
        // stop is requested.
        if (n <= 0) {
            if (!isStopRequested())
                waitForWake(1);
            continue;
        }
        message.insert(message.end(), chunk, chunk + n);
        // Chunks are joined until the pipe reports no more data, so a message longer than
        // kReadSize is decoded as one.
        if (pipe_->hasMoreData())
            continue;
        // The client's message ended here: a whole one is handed over, a cut one is dropped.
        VStringList arguments;
        if (decodeMessage(std::string_view(message.data(), message.size()), arguments) && listener_)
            listener_->argumentsReceived(arguments);
        // The buffer is emptied whether or not the message decoded, so a bad message does not
        // spoil the next one.
        message.clear();
    }
}

} // namespace Vorn
