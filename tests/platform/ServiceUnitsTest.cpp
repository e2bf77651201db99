/*
 * Checks registerService, which writes a systemd unit for a program into the folder named by
 * VELT_UNIDADES_SERVICO and then asks the systemctl named by kSystemctlVariable to reload and
 * enable it. The fixture points both variables into a temporary folder, where a script logs each
 * systemctl call in chamadas. The tests cover the exact unit text and its permissions, and a
 * ReadWritePaths line for program folders under trees that ProtectSystem=full makes read-only.
 * They also cover the refusal of anything but a plain file at the unit's place, and the
 * replacement of an older unit.
 */
#include "platform/ServiceUnits.h"

#include "platform/ServiceControl.h"
#include "support/FileContents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using testing_support::fileBytes;
using testing_support::writeFileBytes;

// Units are written into a temporary folder, and a stand-in systemctl
// records what it is asked.
class ServiceUnits : public testing::Test {
protected:
    // The script appends its arguments, one call per line, to chamadas beside itself, so a test
    // can read back the calls in order. Its mode lets only the owner read and run it.
    ServiceUnits() {
        writeFileBytes(path("systemctl"),
                       "#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/chamadas\"\n");
        QFile::setPermissions(path("systemctl"), QFile::ReadOwner | QFile::ExeOwner);
        QDir().mkpath(path("unidades"));
        qputenv(platform::kSystemctlVariable, QFile::encodeName(path("systemctl")));
        qputenv("VELT_UNIDADES_SERVICO", QFile::encodeName(path("unidades")));
    }
    // Both variables are cleared so that nothing set here leaks into later tests.
    ~ServiceUnits() override {
        qunsetenv(platform::kSystemctlVariable);
        qunsetenv("VELT_UNIDADES_SERVICO");
    }

    QString path(const char* name) const { return root.filePath(QLatin1String(name)); }
    // The unit file is named after the service with .service added, inside the unidades folder.
    QString unitPath() const { return path("unidades/DOWNLOAD_VELT8_SV.service"); }
    // Every test registers the same name, description and single /EXECUTAR argument, varying only
    // the program path.
    static platform::ServiceUnit unitFor(const QString& program) {
        return {QStringLiteral("DOWNLOAD_VELT8_SV"),
                QStringLiteral("Utilitário de Download (Serviço) - VELT 8.0"),
                program,
                {QStringLiteral("/EXECUTAR")}};
    }

    // The folder is removed with its contents when the fixture ends, taking the units and the call
    // log with it.
    QTemporaryDir root;
};

TEST_F(ServiceUnits, TheUnitRunsTheServiceWithTheSystemReadOnlyAndATmpOfItsOwn) {
    // Success is reported as no message; any value returned would be the reason for the failure.
    ASSERT_EQ(platform::registerService(unitFor(QStringLiteral("/opt/VELT 8/DOWNLOAD_VELT8_SV"))),
              std::nullopt);
    // ExecStart quotes the program and each argument, so the space in /opt/VELT 8 stays inside one
    // word. A program under /opt gets no ReadWritePaths line.
    EXPECT_EQ(fileBytes(unitPath()), "[Unit]\n"
                                     "Description=Utilitário de Download (Serviço) - VELT 8.0\n"
                                     "Wants=network-online.target\n"
                                     "After=network-online.target remote-fs.target\n"
                                     "\n"
                                     "[Service]\n"
                                     "Type=simple\n"
                                     "ExecStart=\"/opt/VELT 8/DOWNLOAD_VELT8_SV\" \"/EXECUTAR\"\n"
                                     "Restart=on-failure\n"
                                     "RestartSec=30\n"
                                     "UMask=0022\n"
                                     "NoNewPrivileges=yes\n"
                                     "ProtectSystem=full\n"
                                     "ProtectKernelTunables=yes\n"
                                     "ProtectKernelModules=yes\n"
                                     "ProtectControlGroups=yes\n"
                                     "\n"
                                     "[Install]\n"
                                     "WantedBy=multi-user.target\n");
    // Readable by all, as the system's units are; written by the superuser.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(unitPath()).constData(), &info), 0);
    // The mode is expected to be 0644 with the process umask removed: with a umask of 022 it stays
    // 0644, and with 077 it would be 0600. The umask can only be read by setting it and putting it
    // back.
    EXPECT_EQ(info.st_mode & 0777, 0644 & ~mask);
    // Reload comes before enable, so the service manager has read the new unit before enabling it,
    // and each call runs exactly once.
    EXPECT_EQ(fileBytes(path("chamadas")), "daemon-reload\nenable DOWNLOAD_VELT8_SV.service\n");
}

// One program path and the ReadWritePaths line its unit must hold between ProtectSystem and
// ProtectKernelTunables.
struct FolderCase {
    const char* program;
    QByteArray writable; // the ReadWritePaths line, or empty
};

// A program folder inside a tree that ProtectSystem=full keeps read-only is
// made writable again, so that the update can still write it.
TEST_F(ServiceUnits, AProgramFolderInsideTheSystemsTreesStaysWritable) {
    // The line names the program's folder, not the program. /usrlocal and /srv/etc show that only
    // the leading components /usr, /etc, /boot and /efi count. In the last case % becomes %%, each
    // quote gets a backslash before it and each backslash is doubled inside the quoted value.
    const FolderCase cases[] = {
        {"/opt/VELT/DOWNLOAD_VELT8_SV", {}},
        {"/srv/etc/VELT/DOWNLOAD_VELT8_SV", {}},
        {"/home/contador/VELT/DOWNLOAD_VELT8_SV", {}},
        {"/usrlocal/DOWNLOAD_VELT8_SV", {}},
        {"/usr/DOWNLOAD_VELT8_SV", "ReadWritePaths=\"/usr\"\n"},
        {"/usr/local/VELT 8/DOWNLOAD_VELT8_SV", "ReadWritePaths=\"/usr/local/VELT 8\"\n"},
        {"/etc/velt/DOWNLOAD_VELT8_SV", "ReadWritePaths=\"/etc/velt\"\n"},
        {"/boot/velt/DOWNLOAD_VELT8_SV", "ReadWritePaths=\"/boot/velt\"\n"},
        {"/efi/velt/DOWNLOAD_VELT8_SV", "ReadWritePaths=\"/efi/velt\"\n"},
        {"/usr/local/50% \"a\"\\b/DOWNLOAD_VELT8_SV",
         "ReadWritePaths=\"/usr/local/50%% \\\"a\\\"\\\\b\"\n"},
    };
    for (const FolderCase& folder : cases) {
        SCOPED_TRACE(folder.program);
        ASSERT_EQ(platform::registerService(unitFor(QString::fromUtf8(folder.program))),
                  std::nullopt);
        const QByteArray unit = fileBytes(unitPath());
        const QByteArray before = "ProtectSystem=full\n";
        const QByteArray after = "ProtectKernelTunables=yes\n";
        // The line must sit directly after ProtectSystem=full with nothing between them, and the
        // whole unit is printed when the check fails.
        ASSERT_TRUE(unit.contains(QByteArray(before + folder.writable + after)))
            << unit.toStdString();
        // There is exactly one ReadWritePaths line where one is expected, and none otherwise.
        EXPECT_EQ(unit.count("ReadWritePaths="), folder.writable.isEmpty() ? 0 : 1);
    }
}

// The superuser writes the unit: a link planted at its place by whoever may
// write the folder is neither followed nor replaced, nor is anything else
// that is not a plain file; the service manager is not asked.
TEST_F(ServiceUnits, ALinkAtTheUnitsPlaceIsRefusedAndLeftAlone) {
    // alvo is what the first link points at, so its bytes show whether a write followed the link.
    writeFileBytes(path("alvo"), "do not touch\n");
    const struct {
        const char* name;
        std::function<void()> plant;
    } places[] = {
        {"link to a file",
         [&] {
             QFile::link(path("alvo"), unitPath());
         }},
        {"dangling link",
         [&] {
             // A link that points nowhere would let a write through it create nao-existe.
             QFile::link(path("nao-existe"), unitPath());
         }},
        {"folder",
         [&] {
             // A folder at the unit's path is not a plain file either.
             QDir().mkpath(unitPath());
         }},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        place.plant();
        // What was planted is recorded before the call, so the checks after it can show that
        // nothing was changed.
        const QFileInfo planted(unitPath());
        const auto refused =
            platform::registerService(unitFor(QStringLiteral("/opt/VELT/DOWNLOAD_VELT8_SV")));
        ASSERT_TRUE(refused);
        EXPECT_EQ(*refused, QStringLiteral("Não foi possível gravar %1: não é um arquivo comum (um "
                                           "link ou uma pasta em seu lugar não é seguido nem "
                                           "substituído).")
                                .arg(unitPath()));
        const QFileInfo after(unitPath());
        // The link stays a link to the same target, and the folder stays a folder, so nothing was
        // replaced.
        EXPECT_EQ(after.isSymLink(), planted.isSymLink());
        EXPECT_EQ(after.symLinkTarget(), planted.symLinkTarget());
        EXPECT_EQ(after.isDir(), planted.isDir());
        EXPECT_EQ(fileBytes(path("alvo")), "do not touch\n");
        EXPECT_FALSE(QFile::exists(path("nao-existe")));
        // No call log means systemctl was never run after the refusal.
        EXPECT_FALSE(QFile::exists(path("chamadas")));
        // Only the planted entry sits in the units folder, so no temporary file was left beside
        // it. System is included so that entries which are neither plain files nor folders are
        // listed too.
        EXPECT_EQ(QDir(path("unidades"))
                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                  QStringList{"DOWNLOAD_VELT8_SV.service"});
        // Each place is cleared before the next one is planted: a real folder needs recursive
        // removal, while a link is removed as a link.
        if (after.isDir() && !after.isSymLink())
            QDir(unitPath()).removeRecursively();
        else
            QFile::remove(unitPath());
    }
}

// A unit written before is replaced as a whole.
TEST_F(ServiceUnits, AUnitWrittenBeforeIsReplaced) {
    // An older unit with a different ExecStart is at the path first.
    writeFileBytes(unitPath(), "[Service]\nExecStart=/antigo\n");
    ASSERT_EQ(platform::registerService(unitFor(QStringLiteral("/opt/VELT/DOWNLOAD_VELT8_SV"))),
              std::nullopt);
    const QByteArray unit = fileBytes(unitPath());
    // None of the old text survives, so the file was replaced rather than merged or appended to.
    EXPECT_FALSE(unit.contains("/antigo"));
    EXPECT_TRUE(unit.contains("ExecStart=\"/opt/VELT/DOWNLOAD_VELT8_SV\" \"/EXECUTAR\"\n"));
}

} // namespace
