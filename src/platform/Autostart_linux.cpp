#include "platform/Autostart.h"
#include "platform/Descriptor_linux.h"
#include "platform/SmallFile.h"
#include "platform/TrustedPath.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

using Status = Autostart::Change::Status;

// An entry is a few hundred bytes; anything much larger at its name is not
// one of ours.
constexpr qint64 kMaxEntrySize = 64 * 1024;

// Every user's session reads the entries.
constexpr mode_t kEntryMode = 0644;
constexpr mode_t kFolderMode = 0755;

Autostart::Change failed(int error) {
    return {Status::Failed, error};
}

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

// Whether the path goes into Exec and TryExec and comes back unchanged on
// every desktop. Desktops read field codes ("%f") in the whole Exec line,
// quoted or not, and GLib looks the program up before it turns "%%" into
// "%": no way of writing a percent sign reaches the program. A line break
// would end the line.
bool carriable(const QString& program) {
    if (!QDir::isAbsolutePath(program) || !program.isValidUtf16() ||
        program.contains(QChar::ReplacementCharacter))
        return false;
    return std::none_of(program.begin(), program.end(), [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('%');
    });
}

// A value of a desktop entry, whose escape character is the backslash.
QString entryValue(QString text) {
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
}

// The program as the only word of Exec: quoted, with the quote, the
// backtick, the dollar sign and the backslash escaped inside the quotes, and
// the whole written as a value.
QString execValue(const QString& program) {
    QString quoted;
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return entryValue(QLatin1Char('"') + quoted + QLatin1Char('"'));
}

// TryExec keeps an entry whose program was removed from starting anything.
QByteArray entryText(const QString& program) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Atualizador de Sistemas VELT\n"
                          "Comment=Agendamento do atualizador em %1\n"
                          "Exec=%2\n"
                          "TryExec=%3\n"
                          "Terminal=false\n")
        .arg(entryValue(QFileInfo(program).absolutePath()), execValue(program), entryValue(program))
        .toUtf8();
}

// The keys of the group [Desktop Entry], as written.
QHash<QString, QString> desktopEntryKeys(const QByteArray& content) {
    QHash<QString, QString> keys;
    bool inGroup = false;
    const QStringList lines = QString::fromUtf8(content).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inGroup || line.startsWith(QLatin1Char('#')) || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (!keys.contains(key))
            keys.insert(key, line.mid(equals + 1).trimmed());
    }
    return keys;
}

// A missing folder is created readable by all, whatever the umask.
Autostart::Change createFolder(const QString& folder) {
    if (::mkdir(encoded(folder).constData(), kFolderMode) != 0)
        return errno == EEXIST ? Autostart::Change{} : failed(errno);
    const Descriptor created(
        ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (created.get() < 0 || ::fchmod(created.get(), kFolderMode) != 0)
        return failed(errno);
    return {};
}

// Where the folder's path really leads, when it may be trusted. Entries are
// written and removed there, so that a link on the way cannot be turned
// elsewhere once it was checked.
std::optional<QString> trustedPath(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || untrustedPathReason(canonical, ::geteuid()))
        return std::nullopt;
    return canonical;
}

class XdgAutostart : public Autostart {
public:
    explicit XdgAutostart(QString folder)
        : m_folder(std::move(folder)) {}

    QString entryOf(const QString& program) const override {
        return QDir(m_folder).filePath(entryName(program));
    }

    bool starts(const QString& program) const override {
        if (!carriable(program))
            return false;
        const QString entry = entryOf(program);
        struct stat status {};
        if (::lstat(encoded(entry).constData(), &status) != 0 || !S_ISREG(status.st_mode))
            return false;
        const SmallFileRead read = readSmallFile(entry, kMaxEntrySize);
        if (read.status != SmallFileRead::Status::Read)
            return false;
        const QHash<QString, QString> keys = desktopEntryKeys(read.content);
        return keys.value(QStringLiteral("Exec")) == execValue(program) &&
               keys.value(QStringLiteral("Hidden")) != QLatin1String("true");
    }

    Change add(const QString& program) override {
        if (!carriable(program))
            return {Status::UnsafeName, 0};
        if (const Change created = createFolder(m_folder); created.status != Status::Done)
            return created;
        const auto folder = trustedPath(m_folder);
        if (!folder)
            return {Status::UnsafeFolder, 0};
        if (starts(program))
            return {};
        const QString entry = QDir(*folder).filePath(entryName(program));
        const SmallFileWrite written = replaceSmallFile(entry, entryText(program), kEntryMode);
        if (written.status == SmallFileWrite::Status::NotRegularFile)
            return {Status::NotRegularFile, 0};
        if (written.status == SmallFileWrite::Status::Failed)
            return failed(written.systemError);
        // A replaced entry kept its mode, and a new one lost what the umask
        // takes away.
        const Descriptor file(
            ::open(encoded(entry).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (file.get() < 0 || ::fchmod(file.get(), kEntryMode) != 0)
            return failed(errno);
        return {};
    }

    Change remove(const QString& program) override {
        struct stat status {};
        if (::lstat(encoded(entryOf(program)).constData(), &status) != 0)
            return errno == ENOENT ? Change{} : failed(errno);
        if (!S_ISREG(status.st_mode))
            return {Status::NotRegularFile, 0};
        const auto folder = trustedPath(m_folder);
        if (!folder)
            return {Status::UnsafeFolder, 0};
        const QString entry = QDir(*folder).filePath(entryName(program));
        if (::unlink(encoded(entry).constData()) != 0 && errno != ENOENT)
            return failed(errno);
        return {};
    }

private:
    // After the path, which may hold anything: the name is all it can be.
    static QString entryName(const QString& program) {
        const QByteArray digest =
            QCryptographicHash::hash(program.toUtf8(), QCryptographicHash::Sha256).toHex();
        return QStringLiteral("Download_VELT8-") + QString::fromLatin1(digest.left(16)) +
               QStringLiteral(".desktop");
    }

    QString m_folder;
};

} // namespace

std::unique_ptr<Autostart> createFolderAutostart(const QString& folder) {
    return std::make_unique<XdgAutostart>(folder);
}

std::unique_ptr<Autostart> createSystemAutostart() {
    const QString folder = qEnvironmentVariable(kAutostartFolderVariable);
    return createFolderAutostart(folder.isEmpty() ? QStringLiteral("/etc/xdg/autostart") : folder);
}

} // namespace platform
