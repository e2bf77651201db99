#include "support/FileContents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using testing_support::fileBytes;
using testing_support::writeFileBytes;

namespace {

// The service program with a stand-in for systemctl that records its
// arguments and answers with the exit code in the file "codigo".
class ServiceProgramTest : public ::testing::Test {
protected:
    ServiceProgramTest() {
        writeFileBytes(path("systemctl"),
                       "#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/chamadas\"\n"
                       "echo recusado\nexit $(cat \"$(dirname \"$0\")/codigo\")\n");
        QFile::setPermissions(path("systemctl"), QFile::ReadOwner | QFile::ExeOwner);
        answer(0);
    }

    QString path(const char* name) const { return root.filePath(QLatin1String(name)); }
    void answer(int code) { writeFileBytes(path("codigo"), QByteArray::number(code)); }

    int run(const QString& command) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VELT_SYSTEMCTL"), path("systemctl"));
        environment.insert(QStringLiteral("VELT_UNIDADES_SERVICO"), root.path());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(SERVICE_PROGRAM), {command});
        process.waitForFinished();
        errors = QString::fromUtf8(process.readAllStandardError());
        return process.exitCode();
    }

    QTemporaryDir root;
    QString errors;
};

TEST_F(ServiceProgramTest, InstallWritesAndEnablesTheUnitAndUninstallRemovesIt) {
    EXPECT_EQ(run(QStringLiteral("/INSTALL")), 0) << errors.toStdString();
    const QByteArray unit = fileBytes(path("DOWNLOAD_VELT8_SV.service"));
    EXPECT_TRUE(unit.contains("Description=Utilitário de Download (Serviço) - VELT 8.0\n"));
    EXPECT_TRUE(unit.contains("ExecStart=\"" SERVICE_PROGRAM "\" \"/EXECUTAR\"\n"));
    EXPECT_TRUE(unit.contains("WantedBy=multi-user.target\n"));
    for (const char* restriction :
         {"UMask=0022\n", "NoNewPrivileges=yes\n", "ProtectSystem=full\n"})
        EXPECT_TRUE(unit.contains(restriction)) << restriction;
    EXPECT_EQ(fileBytes(path("chamadas")), "daemon-reload\nenable DOWNLOAD_VELT8_SV.service\n");

    EXPECT_EQ(run(QStringLiteral("/uninstall")), 0) << errors.toStdString();
    EXPECT_FALSE(QFile::exists(path("DOWNLOAD_VELT8_SV.service")));
    EXPECT_TRUE(fileBytes(path("chamadas"))
                    .endsWith("disable DOWNLOAD_VELT8_SV.service\n"
                              "daemon-reload\n"));
    // Removed already: nothing to do.
    EXPECT_EQ(run(QStringLiteral("/UNINSTALL")), 0);
}

TEST_F(ServiceProgramTest, ARefusalOfTheServiceManagerEndsWithCodeOne) {
    answer(1);
    EXPECT_EQ(run(QStringLiteral("/INSTALL")), 1);
    EXPECT_TRUE(errors.contains(QStringLiteral("systemctl daemon-reload\": recusado")))
        << errors.toStdString();
    EXPECT_EQ(run(QStringLiteral("/desconhecido")), 1);
    EXPECT_TRUE(errors.startsWith(QStringLiteral("Uso: ")));
}

// A folder name with a line break must not add a line of its own to the unit.
TEST_F(ServiceProgramTest, AProgramPathWithALineBreakIsNotRegistered) {
    const QString folder = root.filePath(QStringLiteral("a\nExecStartPre=x"));
    QDir().mkpath(folder);
    const QString service = folder + QStringLiteral("/DOWNLOAD_VELT8_SV");
    QFile::copy(QStringLiteral(SERVICE_PROGRAM), service);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELT_SYSTEMCTL"), path("systemctl"));
    environment.insert(QStringLiteral("VELT_UNIDADES_SERVICO"), root.path());
    process.setProcessEnvironment(environment);
    process.start(service, {QStringLiteral("/INSTALL")});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardError().contains("caractere de controle"));
    EXPECT_FALSE(QFile::exists(path("DOWNLOAD_VELT8_SV.service")));
}

// A link planted at the unit's place is neither followed nor replaced.
TEST_F(ServiceProgramTest, ALinkAtTheUnitsPlaceIsNotFollowed) {
    writeFileBytes(path("alvo"), "alvo\n");
    ASSERT_TRUE(QFile::link(path("alvo"), path("DOWNLOAD_VELT8_SV.service")));
    EXPECT_EQ(run(QStringLiteral("/INSTALL")), 1);
    EXPECT_TRUE(errors.contains(QStringLiteral("não é um arquivo comum"))) << errors.toStdString();
    EXPECT_EQ(fileBytes(path("alvo")), "alvo\n");
    EXPECT_TRUE(QFileInfo(path("DOWNLOAD_VELT8_SV.service")).isSymLink());
    EXPECT_FALSE(QFile::exists(path("chamadas")));
}

// As the superuser, the service registers no program another user may change.
TEST_F(ServiceProgramTest, InstallRefusesAProgramOthersMayChange) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the check applies to the superuser";
    const QString service = path("DOWNLOAD_VELT8_SV");
    QFile::copy(QStringLiteral(SERVICE_PROGRAM), service);
    ::chown(QFile::encodeName(service).constData(), 65534, 65534);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELT_SYSTEMCTL"), path("systemctl"));
    environment.insert(QStringLiteral("VELT_UNIDADES_SERVICO"), root.path());
    process.setProcessEnvironment(environment);
    process.start(service, {QStringLiteral("/INSTALL")});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardError())
                    .startsWith(QStringLiteral("O serviço não foi instalado: ")));
    EXPECT_FALSE(QFile::exists(path("DOWNLOAD_VELT8_SV.service")));
}

} // namespace
