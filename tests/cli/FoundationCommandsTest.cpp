#include "support/CliRunner.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using testing_support::runAtualizador;

namespace {

QProcessEnvironment cLocale() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    return environment;
}

TEST(FoundationCommandsTest, CatalogoPrintsTheModuleListLines) {
    testing_support::TestEnvironment env;
    const QString path = env.path(QStringLiteral("VERSAO.XML"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(
        R"(<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><ROWDATA>)"
        R"(<ROW ARQUIVO="folha.exe" DESCRICAO="Folha" VERSAO="80100" VERSAOSTR="8.0.1.0" )"
        R"(DATA="20240105" HORA="10:20:00000" TAMANHO="2048.5" ESTADO="XX" DATAHORAUPLOAD="20240106T08:00:00000"/>)"
        R"(<ROW ARQUIVO="audesp.exe" DESCRICAO="Audesp" DATA="20231231" HORA="23:59" ESTADO="SP"/>)"
        R"(<ROW ARQUIVO="download.exe" DESCRICAO="Atualizador" ESTADO="XX"/>)"
        R"(</ROWDATA></DATAPACKET>)");
    file.close();

    const auto check = runAtualizador({QStringLiteral("catalogo"), path}, cLocale());
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    EXPECT_EQ(
        check.out,
        QStringLiteral(
            "audesp.exe\tAudesp\t0\t\t31/12/2023 23:59\t0.00Kb\t31/12/2023\tSP\n"
            "folha.exe\tFolha\t80100\t8.0.1.0\t05/01/2024 10:20\t2,048.50Kb\t06/01/2024\tXX\n"));

    const auto startup =
        runAtualizador({QStringLiteral("catalogo"), path, QStringLiteral("--estado"),
                        QStringLiteral("RJ"), QStringLiteral("--inicio")},
                       cLocale());
    EXPECT_EQ(startup.out.count(QLatin1Char('\n')), 2);
    EXPECT_TRUE(startup.out.startsWith(QStringLiteral("download.exe\tAtualizador\t")));
}

TEST(FoundationCommandsTest, CatalogoReportsAnUnreadablePacket) {
    testing_support::TestEnvironment env;
    const QString path = env.path(QStringLiteral("quebrado.xml"));
    const std::pair<QByteArray, QString> cases[] = {
        {"<DATAPACKET><ROWDATA><ROW VERSAO=\"x\"/></ROWDATA></DATAPACKET>",
         QStringLiteral("registro 1, campo VERSAO")},
        {"<DATAPACKET><ROWDATA><ROW ARQUIVO=\"../../etc/hostname\"/></ROWDATA></DATAPACKET>",
         QStringLiteral("registro 1, campo ARQUIVO")},
        // 3 MB that an entity would make into gigabytes.
        {"<!DOCTYPE DATAPACKET [<!ENTITY e \"" + QByteArray(4000, 'x') +
             "\">]><DATAPACKET><ROWDATA><ROW DESCRICAO=\"" + QByteArray("&e;").repeated(1000000) +
             "\"/></ROWDATA></DATAPACKET>",
         QStringLiteral("DOCTYPE")},
    };
    for (const auto& [packet, what] : cases) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(packet);
        file.close();
        const auto result = runAtualizador({QStringLiteral("catalogo"), path});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.out.isEmpty());
        EXPECT_TRUE(result.err.startsWith(
            QStringLiteral("O catálogo de versões %1 não pôde ser lido: ").arg(path)))
            << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(what)) << result.err.toStdString();
    }
}

TEST(FoundationCommandsTest, CatalogoKeepsEachRecordOnOneLineOfItsColumns) {
    testing_support::TestEnvironment env;
    const QString path = env.path(QStringLiteral("VERSAO.XML"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(R"(<DATAPACKET Version="2.0"><ROWDATA>)"
               R"(<ROW ARQUIVO="a.exe" DESCRICAO="Folha&#9;X&#10;b.exe&#13;\n&#x85;" )"
               R"(VERSAOSTR="8&#127;" ESTADO="XX"/></ROWDATA></DATAPACKET>)");
    file.close();

    const auto result = runAtualizador({QStringLiteral("catalogo"), path}, cLocale());
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, QStringLiteral("a.exe\tFolha\\tX\\nb.exe\\r\\\\n\\x85\t0\t8\\x7F\t"
                                         "30/12/1899 00:00\t0.00Kb\t30/12/1899\tXX\n"));
}

TEST(FoundationCommandsTest, CaminhoAndIniUseTheGivenProgramFolder) {
    testing_support::TestEnvironment env;
    const QString folder = env.programFolder();
    env.writeAnsiFile(folder + QStringLiteral("VELT.INI"),
                      QStringLiteral("[VELT]\nAno=2024\nServidor=srv\nSO_Servidor=LINUX\n"
                                     "Caminho_Base_Dados=/dados/velt_8/\n"));
    const QStringList programFolder = {QStringLiteral("--pasta-programa"), folder};

    auto result = runAtualizador(QStringList{QStringLiteral("caminho"), QStringLiteral("tb")} +
                                 programFolder);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, QStringLiteral("srv:/dados/VELT_8/TABDEF/\n"));

    result = runAtualizador(QStringList{QStringLiteral("ini")} + programFolder);
    EXPECT_EQ(result.out, folder + QLatin1Char('\n'));

    env.writeAnsiFile(folder + QStringLiteral("VELT.INI"),
                      QStringLiteral("[VELT]\nAno=x\nServidor=srv\n"));
    result = runAtualizador(QStringList{QStringLiteral("caminho"), QStringLiteral("DA")} +
                            programFolder);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, QStringLiteral("'x' não é um valor inteiro válido\n"));
}

TEST(FoundationCommandsTest, WrongUsageIsExplained) {
    const auto result = runAtualizador({QStringLiteral("caminho")});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains(QStringLiteral("Uso: atualizador caminho CODIGO")));
    EXPECT_EQ(runAtualizador({QStringLiteral("nada")}).exitCode, 2);
}

} // namespace
