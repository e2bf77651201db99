#include "support/CliRunner.h"
#include "support/FileContents.h"
#include "support/TestEnvironment.h"
#include "transfer/TransferServers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using testing_support::fileBytes;

using testing_support::runAtualizador;
using transfer_testing::FtpTestServer;
using transfer_testing::HttpTestServer;
using transfer_testing::patternBody;
using transfer_testing::ProxyTestServer;

namespace {

class TransferCommands : public testing::Test {
protected:
    static void SetUpTestSuite() {
        http = std::make_unique<HttpTestServer>();
        ftp = std::make_unique<FtpTestServer>();
        ftp->putSecondaryFile(QStringLiteral("versao.zip"), patternBody(70000));
    }
    static void TearDownTestSuite() {
        http.reset();
        ftp.reset();
    }

    QString target() const { return folder.filePath(QStringLiteral("versao.zip")); }

    static inline std::unique_ptr<HttpTestServer> http;
    static inline std::unique_ptr<FtpTestServer> ftp;
    QTemporaryDir folder;
};

TEST_F(TransferCommands, BaixarFetchesQuietlyOffATerminalOrPrintsTheWrappedError) {
    const auto fetched = runAtualizador(
        {QStringLiteral("baixar"), http->url(QStringLiteral("/arquivo?tamanho=50000")), target()});
    EXPECT_EQ(fetched.exitCode, 0) << fetched.err.toStdString();
    EXPECT_EQ(fileBytes(target()), patternBody(50000));
    EXPECT_EQ(fetched.out + fetched.err, QString());

    const auto missing = runAtualizador(
        {QStringLiteral("baixar"), http->url(QStringLiteral("/erro?codigo=404")), target()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err,
              QStringLiteral("Um erro ocorreu ao tentar atualizar o módulo de Atualizador.\n"
                             "Verifique se o módulo de Atualizador já está sendo executado !\n"
                             "ERRO : O servidor não entregou o arquivo (resposta HTTP 404)\n"));
    EXPECT_FALSE(QFile::exists(target()));
}

TEST_F(TransferCommands, BaixarTakesTheProxyPasswordFromTheEnvironment) {
    const ProxyTestServer proxy;
    const QStringList arguments = {QStringLiteral("baixar"),
                                   http->url(QStringLiteral("/arquivo?tamanho=30000")),
                                   target(),
                                   QStringLiteral("--proxy"),
                                   QStringLiteral("127.0.0.1:%1").arg(proxy.port()),
                                   QStringLiteral("--usuario-proxy"),
                                   QLatin1String(ProxyTestServer::kUser)};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ATUALIZADOR_SENHA_PROXY"),
                       QLatin1String(ProxyTestServer::kPassword));
    const auto through = runAtualizador(arguments, environment);
    EXPECT_EQ(through.exitCode, 0) << through.err.toStdString();
    EXPECT_EQ(fileBytes(target()), patternBody(30000));

    environment.insert(QStringLiteral("ATUALIZADOR_SENHA_PROXY"), QStringLiteral("senha-errada"));
    const auto refused = runAtualizador(arguments, environment);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("resposta HTTP 401")))
        << refused.err.toStdString();
}

TEST_F(TransferCommands, BaixarFtpUsesTheAccountsOfTheSettingsFile) {
    testing_support::TestEnvironment environment;
    environment.writeAnsiFile(environment.programFolder() + QStringLiteral("atualizador.ini"),
                              QStringLiteral("[Servidores]\nSecundarioFTP=%1\n"
                                             "[FTP]\nUsuarioSecundario=%2\nSenhaSecundario=%3\n")
                                  .arg(ftp->secondaryHost(),
                                       QLatin1String(FtpTestServer::kSecondaryUser),
                                       QLatin1String(FtpTestServer::kSecondaryPassword)));
    const QStringList common = {QStringLiteral("--pasta-programa"), environment.programFolder()};

    for (const char* mode : {"--passivo", "--ativo"}) {
        SCOPED_TRACE(mode);
        QFile::remove(target());
        const auto fetched = runAtualizador(
            QStringList{QStringLiteral("baixar-ftp"), ftp->secondaryHost(),
                        QStringLiteral("versao.zip"), folder.path(), QString::fromLatin1(mode)} +
            common);
        EXPECT_EQ(fetched.exitCode, 0) << fetched.err.toStdString();
        EXPECT_EQ(fileBytes(target()), patternBody(70000));
    }

    const auto missing =
        runAtualizador(QStringList{QStringLiteral("baixar-ftp"), ftp->secondaryHost(),
                                   QStringLiteral("nada.zip"), folder.path()} +
                       common);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.startsWith(QStringLiteral("Arquivo não encontrado no servidor")))
        << missing.err.toStdString();

    // Any other host is served with the primary account, which the server refuses here.
    const auto refused = runAtualizador(QStringList{QStringLiteral("baixar-ftp"), ftp->otherHost(),
                                                    QStringLiteral("versao.zip"), folder.path()} +
                                        common);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("recusou o usuário ou a senha")))
        << refused.err.toStdString();
    EXPECT_FALSE(refused.err.contains(QLatin1String(FtpTestServer::kSecondaryPassword)));
}

} // namespace
