#pragma once

#include "platform/WindowClassChannel.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <sys/fsuid.h>
#include <unistd.h>

namespace testing_support {

// While it lives, the window-class channels of this process and of the
// programs it starts are in a temporary folder of their own, so a copy of the
// program running on the machine neither sees nor disturbs a test.
class ChannelFolder {
public:
    ChannelFolder()
        : m_hadPrevious(qEnvironmentVariableIsSet(platform::kChannelFolderVariable))
        , m_previous(qgetenv(platform::kChannelFolderVariable)) {
        qputenv(platform::kChannelFolderVariable, QFile::encodeName(m_folder.path()));
    }
    ~ChannelFolder() {
        if (m_hadPrevious)
            qputenv(platform::kChannelFolderVariable, m_previous);
        else
            qunsetenv(platform::kChannelFolderVariable);
    }
    ChannelFolder(const ChannelFolder&) = delete;
    ChannelFolder& operator=(const ChannelFolder&) = delete;

    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    bool m_hadPrevious;
    QByteArray m_previous;
};

// While it lives, this thread reaches files as the user nobody would: when
// the tests run as root, its file-system identity becomes nobody's, which
// also drops root's right to pass over permissions. Without root, nothing
// changes and active() is false.
class AsAnotherUser {
public:
    static constexpr uid_t kNobody = 65534;

    AsAnotherUser()
        : m_active(geteuid() == 0) {
        if (m_active)
            setfsuid(kNobody);
    }
    ~AsAnotherUser() {
        if (m_active)
            setfsuid(0);
    }
    AsAnotherUser(const AsAnotherUser&) = delete;
    AsAnotherUser& operator=(const AsAnotherUser&) = delete;

    bool active() const { return m_active; }

private:
    bool m_active;
};

} // namespace testing_support
