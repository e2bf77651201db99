#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <sys/stat.h>

namespace core {

// The folder ".parciais" beside downloads' targets, where resumable parts and
// their notes wait between runs. The program may run as the superuser in a
// folder other users can write, so the folder is used only when it is a real
// folder (not a link) of this process's user that nobody else may write; it
// is opened once and reached afterwards only through that handle, so that
// renaming or replacing it meanwhile leads nowhere else. No file in it is
// opened through a link, nor unless it is a plain file of this user with no
// other name.
class PartsFolder {
public:
    static constexpr char kName[] = ".parciais";

    // The parts folder of folder, made for this user alone when missing and
    // create is set; nothing when it is missing or cannot be trusted.
    static std::optional<PartsFolder> open(const QString& folder, bool create);
    // Removes the parts folder of folder when it is empty.
    static void removeIfEmpty(const QString& folder);

    PartsFolder(PartsFolder&& other) noexcept;
    PartsFolder& operator=(PartsFolder&& other) = delete;
    PartsFolder(const PartsFolder&) = delete;
    PartsFolder& operator=(const PartsFolder&) = delete;
    ~PartsFolder();

    // The name of the temporary file through which the file name is
    // replaced.
    static QString temporaryName(const QString& name);

    // The descriptor of the file name opened with flags (open(2); no link is
    // followed; a file made gets mode, less the umask), or -1 when it cannot
    // be opened or is not a plain file of ours. The caller closes it.
    int openFile(const QString& name, int flags, mode_t mode = 0600) const;
    // The file's content, when it is a plain file of ours of at most maxSize
    // bytes.
    std::optional<QByteArray> read(const QString& name, qint64 maxSize) const;
    // Replaces the file with content in one step, through a temporary file
    // named "." + name. False when it could not.
    bool replace(const QString& name, const QByteArray& content) const;
    // Removes the name, unless a folder or another user's file has it: a
    // link goes itself, never what it leads to. True when nothing of that
    // name remains.
    bool remove(const QString& name) const;
    // Gives the file name the path outside the folder, replacing what is there
    // in one step; the system's error number on failure, 0 otherwise.
    int moveOut(const QString& name, const QString& path) const;
    // Whether nothing stands under name that remove() or replace() would
    // leave in place: a folder, or another user's file.
    bool replaceable(const QString& name) const;
    // The status of the entry name itself (a link is not followed).
    std::optional<struct stat> status(const QString& name) const;
    // The names of the folder's entries.
    QStringList names() const;

private:
    explicit PartsFolder(int fd);

    int m_fd;
};

} // namespace core
