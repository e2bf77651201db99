// The unattended update as the service starts it, under the restrictions of
// the unit that DOWNLOAD_VELT8_SV /INSTALL writes. Where systemd runs the
// service it applies them; this machine and CI run no systemd, so each one
// is applied by hand with util-linux (a mount namespace with the system's
// trees read-only, setpriv for the privileges), and the
// real atualizador updates an installation from the demonstration download
// server inside them.

#include "core/discovery/VersionProbing.h"
#include "support/ChannelFolder.h"
#include "support/DemoDownloadServer.h"
#include "support/DemoManifests.h"
#include "support/FileContents.h"
#include "support/PrivateUserFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::fileBytes;
using testing_support::writeFileBytes;
using namespace testing_support::demo_modules;

namespace {

// How each restriction of the unit is applied by hand: shell lines run in
// the new mount namespace, or options of setpriv, which then starts the
// update.
struct ByHand {
    const char* directive;
    const char* shell;
    QStringList setpriv;
};

const ByHand kByHand[] = {
    {"UMask=0022", "umask 0022", {}},
    {"NoNewPrivileges=yes", "", {QStringLiteral("--no-new-privs")}},
    {"ProtectSystem=full", "readOnly /usr /boot /efi /etc", {}},
    {"ProtectKernelTunables=yes", "readOnly /proc/sys /sys", {}},
    {"ProtectKernelModules=yes", "", {QStringLiteral("--bounding-set=-sys_module")}},
    {"ProtectControlGroups=yes", "readOnly /sys/fs/cgroup", {}},
};

// Every mount of each tree, those below it included, becomes read-only.
const char* const kReadOnly =
    "set -e\n"
    "readOnly() {\n"
    "  for tree in \"$@\"; do\n"
    "    [ -d \"$tree\" ] || continue\n"
    "    mount --rbind \"$tree\" \"$tree\"\n"
    "    findmnt -R -n -l -o TARGET \"$tree\" | while IFS= read -r m; do\n"
    "      mount -o remount,bind,ro \"$m\"\n"
    "    done\n"
    "  done\n"
    "}\n";

// The lines of the unit's [Service] section that restrict the service.
QStringList restrictionsOf(const QByteArray& unit) {
    static const QStringList running = {QStringLiteral("Type="), QStringLiteral("ExecStart="),
                                        QStringLiteral("Restart="), QStringLiteral("RestartSec=")};
    QStringList restrictions;
    bool service = false;
    for (const QString& line : QString::fromUtf8(unit).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('[')))
            service = line == QLatin1String("[Service]");
        else if (service && !line.isEmpty() &&
                 std::none_of(running.begin(), running.end(),
                              [&line](const QString& key) { return line.startsWith(key); }))
            restrictions.append(line);
    }
    return restrictions;
}

QByteArray installedUnit(const QTemporaryDir& folder) {
    writeFileBytes(folder.filePath(QStringLiteral("systemctl")), "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(folder.filePath(QStringLiteral("systemctl")),
                          QFile::ReadOwner | QFile::ExeOwner);
    QProcess install;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELT_SYSTEMCTL"),
                       folder.filePath(QStringLiteral("systemctl")));
    environment.insert(QStringLiteral("VELT_UNIDADES_SERVICO"), folder.path());
    install.setProcessEnvironment(environment);
    install.start(QStringLiteral(SERVICE_PROGRAM), {QStringLiteral("/INSTALL")});
    install.waitForFinished(10000);
    return fileBytes(folder.filePath(QStringLiteral("DOWNLOAD_VELT8_SV.service")));
}

bool runs(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

struct Account {
    const char* name;
    bool drop; // the update changes to the installation's account (nobody here)
};

TEST(ServiceRestrictions, TheUpdateRunsUnderTheUnitsRestrictions) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the restrictions are applied by hand in a mount namespace, which takes "
                        "the superuser";
    if (!runs(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("true")}) ||
        !runs(QStringLiteral("findmnt"), {QStringLiteral("--version")}) ||
        !runs(QStringLiteral("setpriv"),
              {QStringLiteral("--no-new-privs"), QStringLiteral("true")}))
        GTEST_SKIP() << "this system gives no mount namespace, findmnt or setpriv";
    testing_support::PrivateUserFolders userFolders;
    testing_support::ChannelFolder channels;

    QTemporaryDir units;
    const QStringList restrictions = restrictionsOf(installedUnit(units));
    ASSERT_FALSE(restrictions.isEmpty());
    QString script = QLatin1String(kReadOnly);
    QStringList setpriv = {QStringLiteral("setpriv")};
    for (const QString& restriction : restrictions) {
        const auto known = std::find_if(std::begin(kByHand), std::end(kByHand),
                                        [&restriction](const ByHand& byHand) {
                                            return restriction == QLatin1String(byHand.directive);
                                        });
        ASSERT_NE(known, std::end(kByHand)) << "not applied by hand: " << restriction.toStdString();
        script += QLatin1String(known->shell) + QLatin1Char('\n');
        setpriv += known->setpriv;
    }
    script += QStringLiteral("exec \"$@\"\n");
    const auto restricted = [&script, &setpriv](const QStringList& command) {
        return QStringList{QStringLiteral("--mount"), QStringLiteral("--propagation"),
                           QStringLiteral("private"), QStringLiteral("sh"),
                           QStringLiteral("-c"),      script,
                           QStringLiteral("sh")} +
               setpriv + QStringList{QStringLiteral("--")} + command;
    };

    // The restrictions hold where the update runs.
    QProcess probe;
    probe.start(QStringLiteral("unshare"),
                restricted({QStringLiteral("sh"), QStringLiteral("-c"),
                            QStringLiteral("grep NoNewPrivs /proc/self/status; umask; "
                                           "findmnt -n -o VFS-OPTIONS --target /usr")}));
    ASSERT_TRUE(probe.waitForFinished(10000));
    const QStringList held = QString::fromUtf8(probe.readAllStandardOutput()).split('\n');
    ASSERT_GE(held.size(), 3) << probe.readAllStandardError().toStdString();
    EXPECT_EQ(held[0], QStringLiteral("NoNewPrivs:\t1"));
    EXPECT_EQ(held[1], QStringLiteral("0022"));
    EXPECT_TRUE(held[2].startsWith(QStringLiteral("ro,"))) << held[2].toStdString();

    testing_support::DemoDownloadServer server(
        testing_support::demoManifest(kContabil + kTesouraria + kPatrimonio + kInstalador, true));
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const Account accounts[] = {{"the service's account", false},
                                {"the installation's account", true}};
    for (const Account& account : accounts) {
        SCOPED_TRACE(account.name);
        // The installation and the update program in a temporary folder,
        // which the installation's account reaches wherever the clone lies.
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString programFolder =
            server.createInstallation(root.filePath(QStringLiteral("Inst Ação")));
        QFile::copy(qEnvironmentVariable("ATUALIZADOR_BIN"), programFolder + "download");
        const QString atualizador = root.filePath(QStringLiteral("atualizador"));
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("ATUALIZADOR_BIN"), atualizador));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("pt_BR.UTF-8"));
        environment.remove(QStringLiteral("TMPDIR"));
        for (const char* name : {"HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                 "XDG_RUNTIME_DIR", "VELT_CANAIS"}) {
            const QString folder = root.filePath(QLatin1String(name));
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
            environment.insert(QLatin1String(name), folder);
        }
        QStringList command;
        if (account.drop) {
            ASSERT_TRUE(runs(QStringLiteral("chown"),
                             {QStringLiteral("-R"),
                              QStringLiteral("%1:%2").arg(nobody->pw_uid).arg(nobody->pw_gid),
                              root.path()}));
            // Changed to once the restrictions hold: they must not forbid it.
            command << QStringLiteral("setpriv") << QStringLiteral("--reuid=%1").arg(nobody->pw_uid)
                    << QStringLiteral("--regid=%1").arg(nobody->pw_gid)
                    << QStringLiteral("--clear-groups") << QStringLiteral("--");
            if (!runs(command.first(),
                      command.mid(1) +
                          QStringList{QStringLiteral("test"), QStringLiteral("-x"), atualizador}))
                GTEST_SKIP() << "the account nobody cannot reach the temporary folder "
                             << root.path().toStdString();
        }
        command << atualizador << QStringLiteral("verificar") << QStringLiteral("--automatico")
                << QStringLiteral("--pasta-programa") << programFolder;

        QProcess update;
        update.setProcessEnvironment(environment);
        update.start(QStringLiteral("unshare"), restricted(command));
        ASSERT_TRUE(update.waitForFinished(120000));
        const QString output = QString::fromUtf8(update.readAllStandardOutput());
        const QString errors = QString::fromUtf8(update.readAllStandardError());
        EXPECT_EQ(update.exitCode(), 0) << output.toStdString() << errors.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("\nFim da Atualização!\n")))
            << output.toStdString();
        EXPECT_EQ(core::VersaoArquivo(programFolder + "contabil.exe"), QStringLiteral("8.4.12.3"));
        EXPECT_EQ(core::VersaoArquivo(programFolder + "patrimonio.exe"), QStringLiteral("8.2.5.4"));
        struct stat installed {};
        ASSERT_EQ(
            ::stat(QFile::encodeName(programFolder + "patrimonio.exe").constData(), &installed), 0);
        EXPECT_EQ(installed.st_mode & (S_IWGRP | S_IWOTH), 0u);
        EXPECT_EQ(installed.st_uid, account.drop ? nobody->pw_uid : 0);
    }
}

} // namespace
