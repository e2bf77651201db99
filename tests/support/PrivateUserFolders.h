#pragma once

#include <QByteArray>
#include <QList>
#include <QTemporaryDir>
#include <optional>
#include <utility>

namespace testing_support {

// While it lives, this process and the programs it starts keep their
// per-user files (home, configuration, caches, the repository engine's
// folders, the run-time folder) in a temporary folder: nothing of the
// machine's user is read or written.
class PrivateUserFolders {
public:
    PrivateUserFolders();
    ~PrivateUserFolders();
    PrivateUserFolders(const PrivateUserFolders&) = delete;
    PrivateUserFolders& operator=(const PrivateUserFolders&) = delete;

private:
    QTemporaryDir m_root;
    QList<std::pair<QByteArray, std::optional<QByteArray>>> m_previous;
};

} // namespace testing_support
