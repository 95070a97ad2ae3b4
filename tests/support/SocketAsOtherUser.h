#pragma once

// Sends one message to an AF_UNIX sequenced-packet socket from a child process that runs as
// another user (nobody), for tests that a server turns other users away. Only root can start
// such a child; other callers skip.

#include <cstdint>
#include <linux/capability.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

inline bool canStartOtherUser() {
    return geteuid() == 0;
}

// 1 when the child sent the bytes to the socket at path, 0 when it could not (a server that
// turned it away at once), 2 or more when it could not become the other user. With the power to
// ignore file modes, the child gets past the folder's mode, and only the server's check of its peer
// stands in the way.
inline int sendAsOtherUser(const std::string& path, const std::string& bytes,
                           bool ignoringFileModes) {
    const pid_t child = fork();
    if (child == 0) {
        if (ignoringFileModes && prctl(PR_SET_KEEPCAPS, 1) != 0)
            _exit(2);
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        if (ignoringFileModes) {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct data[2]{};
            const uint32_t modes = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
            data[0].effective = data[0].permitted = modes;
            if (syscall(SYS_capset, &header, data) != 0)
                _exit(2);
        }
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            _exit(0);
        _exit(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size()) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

} // namespace TestSupport
