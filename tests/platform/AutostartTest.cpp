/*
 * Tests the folder autostart: each fixture's Autostart writes into an autostart folder under a
 * temporary root, and small shell programs made under that root record the path they were started
 * by. Each test adds, checks and removes entries through the same Autostart, then inspects the
 * folder directly, by listing it and by lstat of the folder and entry. The cases cover names that
 * must reach the launcher unchanged, entries that do not match or are not regular files, folder
 * permissions and another user's rights. When gio is installed, the entries are also launched to
 * prove that the Exec line starts exactly the program.
 */
#include "platform/Autostart.h"

#include "support/ChannelFolder.h"
#include "support/FileContents.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::Autostart;
using Status = platform::Autostart::Change::Status;
using testing_support::fileBytes;
using testing_support::writeFileBytes;

namespace {

// The permissions, and the kind of file above them.
mode_t modeOf(const QString& path) {
    // lstat rather than stat, so a link at the path reports itself and not its target; a path that
    // cannot be read gives 0, which matches no expected mode.
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

// A program folder under root and a stand-in updater in it that writes the
// path it was started by into a record file.
QString makeProgram(const QTemporaryDir& root, const QString& folderName) {
    const QString folder = root.filePath(folderName);
    QDir().mkpath(folder);
    const QString program = folder + QStringLiteral("/download");
    // printf '%s' writes $0 as it is, so backslashes and percent signs in the folder name are not
    // read as formats; REGISTRO is set by startedBy.
    writeFileBytes(program, "#!/bin/sh\nprintf '%s' \"$0\" > \"$REGISTRO\"\n");
    // Only the owner's execute bit is added, which is enough for this user to launch the script.
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    return program;
}

// Starts the entry as GLib's desktops (GNOME, Xfce, Cinnamon) do, with no
// session of this user in reach, and returns the path the program was
// started by; empty when it did not start.
QString startedBy(const QString& entry, const QTemporaryDir& root) {
    const QString record = root.filePath(QStringLiteral("iniciado"));
    // The record of an earlier launch is removed first, so a launch that fails cannot pass by
    // reading the previous program's path.
    QFile::remove(record);
    // A fresh environment rather than the system one: only these four variables reach gio and the
    // program it starts.
    QProcessEnvironment variables;
    variables.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    variables.insert(QStringLiteral("HOME"), root.path());
    // The bus address names a path in the temporary root where nothing is ever created, so no
    // running session can be reached.
    variables.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                     QStringLiteral("unix:path=") +
                         root.filePath(QStringLiteral("sem-barramento")));
    variables.insert(QStringLiteral("REGISTRO"), record);
    QProcess gio;
    gio.setProcessEnvironment(variables);
    gio.start(QStringLiteral("gio"), {QStringLiteral("launch"), entry});
    // A gio that does not finish within 30 s, or exits nonzero, gives an empty result, which never
    // equals a program path.
    if (!gio.waitForFinished(30000) || gio.exitCode() != 0)
        return QString();
    QElapsedTimer waited;
    waited.start();
    // The program may still be running after gio exits, so the record is polled every 20 ms for up
    // to 10 s.
    while (!QFile::exists(record) && waited.elapsed() < 10000)
        QThread::msleep(20);
    // The shell creates the record before printf writes to it, so the extra 50 ms lets the path be
    // written in full.
    QThread::msleep(50);
    return QString::fromUtf8(fileBytes(record));
}

// Each test gets its own temporary root. The autostart folder under it is not created here, so add
// must make it. m_autostart is built after m_root because members are initialised in declaration
// order.
class AutostartTest : public testing::Test {
protected:
    QString folder() const { return m_root.filePath(QStringLiteral("autostart")); }
    QStringList entries() const {
        // Hidden and system entries are listed too, so a planted dot file, link or pipe is counted
        // along with the entry.
        return QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                        QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_root;
    std::unique_ptr<Autostart> m_autostart = platform::createFolderAutostart(folder());
};

TEST_F(AutostartTest, TheEntryStartsTheProgramForEveryUserUntilRemoved) {
    const QString program = makeProgram(m_root, QStringLiteral("VELT_8"));
    EXPECT_FALSE(m_autostart->starts(program));
    // The umask of whoever installs does not keep the other users out.
    const mode_t umask = ::umask(077);
    const Autostart::Change added = m_autostart->add(program);
    ::umask(umask);
    ASSERT_EQ(added.status, Status::Done);
    EXPECT_TRUE(m_autostart->starts(program));
    EXPECT_EQ(entries().size(), 1);
    const QString entry = m_autostart->entryOf(program);
    EXPECT_EQ(QFileInfo(entry).path(), folder());
    EXPECT_TRUE(entry.endsWith(QStringLiteral(".desktop")));
    // These exact modes are the group and other bits that the umask of 077 around add would
    // otherwise have taken away.
    EXPECT_EQ(modeOf(folder()), S_IFDIR | 0755u);
    EXPECT_EQ(modeOf(entry), S_IFREG | 0644u);
    const QByteArray text = fileBytes(entry);
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\nType=Application\n")) << text.toStdString();
    // Exec holds the program path in double quotes with no arguments; this path has no blanks, so
    // the quotes come from add itself.
    EXPECT_TRUE(text.contains(QByteArray("\nExec=\"" + QFile::encodeName(program) + "\"\n")));

    // Adding again while the entry exists reports Done without making a second file; removing when
    // nothing is left also reports Done.
    EXPECT_EQ(m_autostart->add(program).status, Status::Done);
    EXPECT_EQ(entries().size(), 1);
    EXPECT_EQ(m_autostart->remove(program).status, Status::Done);
    EXPECT_FALSE(m_autostart->starts(program));
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(m_autostart->remove(program).status, Status::Done);
}

// Every name a folder may have reaches the desktop unchanged, or is refused
// before anything is written.
TEST_F(AutostartTest, ProgramFolderNamesAreCarriedOrRefused) {
    // Names with a percent sign or a control character are expected to be UnsafeName; the rest,
    // with quotes, backslashes, dollar signs and shell symbols, must be written so that the
    // launcher recovers the exact path.
    const struct {
        const char* folder;
        bool carried;
    } cases[] = {
        {"Arquivos de Programas/VELT 8", true},
        {"Instalação Contábil", true},
        {"aspas \"duplas\" e 'simples'", true},
        {"cifrão $HOME `crase` \\barra \\\\ dupla", true},
        {"sinais ;&|<>*?#()~=[]", true},
        {"100% VELT", false},
        {"%f", false},
        {"linha\nnova", false},
        {"tab\tulação", false},
    };
    // Without gio the entries are still written and checked; the test is marked skipped only after
    // every case has run.
    const bool withGio = !QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty();
    for (const auto& name : cases) {
        SCOPED_TRACE(name.folder);
        const QString program = makeProgram(m_root, QString::fromUtf8(name.folder));
        const Autostart::Change added = m_autostart->add(program);
        if (!name.carried) {
            EXPECT_EQ(added.status, Status::UnsafeName);
            EXPECT_FALSE(m_autostart->starts(program));
            EXPECT_TRUE(entries().isEmpty());
            continue;
        }
        ASSERT_EQ(added.status, Status::Done);
        EXPECT_TRUE(m_autostart->starts(program));
        if (withGio) {
            // The path the script received as $0 is compared with the program path, so any quoting
            // lost or added in Exec shows as a mismatch.
            EXPECT_EQ(startedBy(m_autostart->entryOf(program), m_root).toStdString(),
                      program.toStdString());
        }
        // Each case removes its entry, so a refused case that comes later finds the folder empty.
        EXPECT_EQ(m_autostart->remove(program).status, Status::Done);
    }
    if (!withGio)
        GTEST_SKIP() << "gio (libglib2.0-bin) is not installed: the entries were not started";
}

TEST_F(AutostartTest, TwoInstallationsKeepEntriesOfTheirOwn) {
    const QString first = makeProgram(m_root, QStringLiteral("primeira"));
    const QString second = makeProgram(m_root, QStringLiteral("segunda"));
    ASSERT_EQ(m_autostart->add(first).status, Status::Done);
    EXPECT_FALSE(m_autostart->starts(second));
    ASSERT_EQ(m_autostart->add(second).status, Status::Done);
    // Both programs are called download, in different folders, so the entry name must depend on
    // more than the file name.
    EXPECT_NE(m_autostart->entryOf(first), m_autostart->entryOf(second));
    EXPECT_EQ(m_autostart->remove(first).status, Status::Done);
    EXPECT_FALSE(m_autostart->starts(first));
    EXPECT_TRUE(m_autostart->starts(second));
}

// An entry at the program's name is read back: one that starts another
// program, or that the desktop is told to hide, does not count, and is
// written over.
TEST_F(AutostartTest, OnlyAnEntryThatStartsTheProgramCounts) {
    const QString program = makeProgram(m_root, QStringLiteral("VELT_8"));
    // entryOf gives the path without writing anything, so content can be planted there before any
    // add.
    const QString entry = m_autostart->entryOf(program);
    const QByteArray exec = "Exec=\"" + QFile::encodeName(program) + "\"\n";
    const QByteArray ours = "[Desktop Entry]\n" + exec;
    // Three entries that must not count: another Exec, the program's own Exec with Hidden=true,
    // and the right Exec under another group; after each one, add must overwrite it with an entry
    // that counts.
    for (const QByteArray& other :
         {QByteArray("[Desktop Entry]\nExec=/usr/bin/outro\n"), QByteArray(ours + "Hidden=true\n"),
          QByteArray("[Outro Grupo]\n" + exec)}) {
        writeFileBytes(entry, other);
        EXPECT_FALSE(m_autostart->starts(program)) << other.toStdString();
        EXPECT_EQ(m_autostart->add(program).status, Status::Done);
        EXPECT_TRUE(m_autostart->starts(program));
    }
    // The bare group and Exec line, without Type, already counts, so starts does not require the
    // other keys that add writes.
    writeFileBytes(entry, ours);
    EXPECT_TRUE(m_autostart->starts(program));
}

// A link (to an entry that would count), a folder or a pipe at the entry's
// name is not the entry: it is neither read through, nor replaced, nor
// removed.
TEST_F(AutostartTest, WhatIsNotARegularFileAtTheEntryIsLeftAlone) {
    const QString program = makeProgram(m_root, QStringLiteral("VELT_8"));
    const QString target = m_root.filePath(QStringLiteral("alvo"));
    const QByteArray ours = "[Desktop Entry]\nExec=\"" + QFile::encodeName(program) + "\"\n";
    writeFileBytes(target, ours);
    const QString entry = m_autostart->entryOf(program);
    // Each lambda plants one kind of file that is not regular at the entry's name; the link leads
    // to a file whose content would count if it were followed.
    const std::function<bool()> plant[] = {
        [&] { return QFile::link(target, entry); },
        [&] { return QDir().mkpath(entry); },
        [&] { return ::mkfifo(QFile::encodeName(entry).constData(), 0600) == 0; },
    };
    for (const auto& planted : plant) {
        QDir().mkpath(folder());
        ASSERT_TRUE(planted());
        const mode_t type = modeOf(entry);
        EXPECT_FALSE(m_autostart->starts(program));
        EXPECT_EQ(m_autostart->add(program).status, Status::NotRegularFile);
        EXPECT_EQ(m_autostart->remove(program).status, Status::NotRegularFile);
        // The type lstat reports must be unchanged, so neither add nor remove replaced what was
        // planted, and the folder must hold only that name.
        EXPECT_EQ(modeOf(entry), type);
        EXPECT_EQ(entries(), QStringList{QFileInfo(entry).fileName()});
        // The folder is emptied before the next kind is planted; mkpath at the top of the loop
        // makes it again.
        QDir(folder()).removeRecursively();
    }
    // The link's target keeps its bytes, so add did not write through the link.
    EXPECT_EQ(fileBytes(target), ours);
}

TEST_F(AutostartTest, AFolderOthersMayChangeIsRefused) {
    const QString program = makeProgram(m_root, QStringLiteral("VELT_8"));
    QDir().mkpath(folder());
    ::chmod(QFile::encodeName(folder()).constData(), 0777);
    EXPECT_EQ(m_autostart->add(program).status, Status::UnsafeFolder);
    EXPECT_TRUE(entries().isEmpty());

    // Nor through a link to it.
    const QString link = m_root.filePath(QStringLiteral("atalho"));
    QFile::link(folder(), link);
    // A second Autostart, made on a link to the same folder, must judge the folder the link leads
    // to, not the link itself.
    EXPECT_EQ(platform::createFolderAutostart(link)->add(program).status, Status::UnsafeFolder);
    EXPECT_TRUE(entries().isEmpty());

    // The sticky bit keeps others from replacing what is not theirs.
    ::chmod(QFile::encodeName(folder()).constData(), 01777);
    EXPECT_EQ(m_autostart->add(program).status, Status::Done);
}

// An ordinary user: the folder, the superuser's, can be read but not
// written. Nothing is left behind.
TEST_F(AutostartTest, WithoutTheRightToWriteTheFolderNothingIsWritten) {
    const QString program = makeProgram(m_root, QStringLiteral("VELT_8"));
    QDir().mkpath(folder());
    ::chmod(QFile::encodeName(m_root.path()).constData(), 0755);
    ::chmod(QFile::encodeName(folder()).constData(), 0555);
    {
        const testing_support::AsAnotherUser ordinary;
        const Autostart::Change added = m_autostart->add(program);
        EXPECT_EQ(added.status, Status::Failed);
        // The failure carries EACCES from the refused write; the folder is checked empty after the
        // other user's scope has ended.
        EXPECT_EQ(added.systemError, EACCES);
    }
    EXPECT_TRUE(entries().isEmpty());
    ::chmod(QFile::encodeName(folder()).constData(), 0755);
}

TEST(Autostart, TheSystemEntriesLieInTheFolderTheVariableNames) {
    QTemporaryDir root;
    qputenv(platform::kAutostartFolderVariable, QFile::encodeName(root.path()));
    const auto autostart = platform::createSystemAutostart();
    // The variable is unset at once, yet the entry still lies in the folder it named, so the
    // folder is taken when createSystemAutostart runs.
    qunsetenv(platform::kAutostartFolderVariable);
    EXPECT_EQ(QFileInfo(autostart->entryOf(QStringLiteral("/opt/velt/download"))).path(),
              root.path());
}

} // namespace
