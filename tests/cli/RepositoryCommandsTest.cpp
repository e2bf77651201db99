/*
 * Runs the tool's traduz-erro, repositorio and estacoes commands and checks their output, their
 * exit codes and the database they leave behind. RepositorioCommand sets up a LocalInstallation
 * with three programs and a four-row catalogue; its run helper adds the repositorio verb and
 * --pasta-programa. Tests then read the repository directly through LocalDatabase to check rows,
 * blobs and engine settings. Other tests start several tool processes at once, kill one midway, or
 * run the tool as the nobody user through setpriv (asOrdinaryUser and runAs) to check locking,
 * recovery and file ownership.
 */
#include "core/discovery/VersionProbing.h"
#include "core/repository/StationReports.h"
#include "core/repository/Tdm.h"
#include "core/settings/UpdaterConfig.h"
#include "repository/RepositoryTesting.h"
#include "support/CliRunner.h"
#include "support/FileContents.h"
#include "support/QStringPrinting.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <signal.h>
#include <unistd.h>

using repository_testing::LocalInstallation;
using repository_testing::RecordingNotifier;
using testing_support::runAtualizador;

namespace {

// Reads the source folder from the environment at run time and appends the probe fixtures folder
// and the name.
QString fixture(const QString& name) {
    return qEnvironmentVariable("VELT_SOURCE_DIR") + QStringLiteral("/tests/fixtures/probe/") +
           name;
}

// A catalogue of the given files, each of version 8123 (the fixture's
// 8.1.2.3).
void writeCatalogue(const QString& path, const QStringList& names) {
    QByteArray rows;
    for (const QString& name : names)
        rows += "<ROW ARQUIVO=\"" + name.toUtf8() + "\" DESCRICAO=\"M\" VERSAO=\"8123\"/>";
    testing_support::writeFileBytes(
        path, "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA>"
              "<FIELDS><FIELD attrname=\"ARQUIVO\" fieldtype=\"string\" WIDTH=\"60\"/></FIELDS>"
              "<PARAMS/></METADATA><ROWDATA>" +
                  rows + "</ROWDATA></DATAPACKET>");
}

// Gives a folder and everything in it to the user nobody.
void giveToNobody(const QString& folder) {
    ::lchown(QFile::encodeName(folder).constData(), 65534, 65534);
    // The folder itself is changed first, then every entry below it, hidden ones included. lchown
    // changes a symbolic link itself rather than its target, and failures are ignored.
    QDirIterator entries(folder,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        ::lchown(QFile::encodeName(entries.next()).constData(), 65534, 65534);
}

// Runs any program with the given environment, unlike runAtualizador. A process that does not exit
// normally reports -1, so it is never taken for success or for the usage code 2.
testing_support::CliResult runAs(const QString& program, const QStringList& arguments,
                                 const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The tool as an ordinary user: as nobody through setpriv when the tests run
// as the superuser (root's folder then given to nobody), as this user
// otherwise. Why it cannot be, when it cannot.
struct ToolCommand {
    // Starts as the tool itself with no prefix; asOrdinaryUser may swap it for setpriv.
    QString program = qEnvironmentVariable("ATUALIZADOR_BIN");
    QStringList prefix;
};

// Returns nothing when the tool can be run: either the tests are not root, or the setpriv prefix
// works. Otherwise it returns a reason to skip. As root it changes tool in place: prefix becomes
// the uid and gid switches followed by the tool path, and program becomes setpriv.
std::optional<std::string> asOrdinaryUser(ToolCommand& tool, const QString& root,
                                          const QProcessEnvironment& environment) {
    if (::getuid() != 0)
        return std::nullopt;
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        return "setpriv is not installed to run the tool as nobody";
    giveToNobody(root);
    tool.prefix = {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                   QStringLiteral("--clear-groups"), tool.program};
    tool.program = setpriv;
    // The tool with no arguments exits with 2, its usage error, which shows that nobody could
    // start it; any other code means it was not run.
    if (runAs(tool.program, tool.prefix, environment).exitCode != 2)
        return "nobody cannot run " + tool.prefix.last().toStdString();
    return std::nullopt;
}

struct TranslationCase {
    QStringList arguments;
    QString expected;
};

TEST(TraduzErroCommand, PrintsTheBoxesAUserWasShown) {
    // Each output line is a box title, a tab and the message, with the message's CR shown as \r.
    // An empty expected text means no box at all, as for --tipo acesso. --janela principal changes
    // the title for the same error ("Informação" instead of "Atenção"), and --repositorio can give
    // several boxes, one per line.
    const std::vector<TranslationCase> cases = {
        {{QStringLiteral("cds: Field 'ABC' not found")},
         QStringLiteral(
             "ERRO DE ESTRUTURA\tO Campo \"ABC\" não foi encontrado na tabela cds!! \\rAtualize a "
             "estrutura dos arquivos!!!\\rComo: \"Módulo Principal\"- Menu "
             "\"Utilitarios\"-\"Atualização da Base de Dados\" !!!\\r\\rCaso a atualização não "
             "resolver o problema, atualize a \"Definição das tabelas\"-\"TABDEF\" pelo "
             "\"ATUALIZADOR AUTOMÁTICO\" ou pela internet no site.\n")},
        {{QStringLiteral("--janela"), QStringLiteral("principal"), QStringLiteral("Key violation")},
         QStringLiteral("Informação\tNão foi possível inserir este Registro. Violação de "
                        "Chave!!\n")},
        {{QStringLiteral("Key violation")},
         QStringLiteral("Atenção\tNão foi possível inserir este Registro. Violação de Chave!!\n")},
        {{QStringLiteral("--codigo"), QStringLiteral("335544665"), QStringLiteral("x")},
         QStringLiteral("Atenção\tChave Primária já existente. Regitro não pode ser duplicado\n")},
        {{QStringLiteral("--codigo"), QStringLiteral("335544569"), QStringLiteral("x")},
         QStringLiteral("Atenção\tO seguinte erro ocorreu...\\rErro:x\n")},
        {{QStringLiteral("--tipo"), QStringLiteral("outro"), QStringLiteral("--janela"),
          QStringLiteral("principal"), QStringLiteral("falhou")},
         QStringLiteral("Atualizador\tO seguinte erro ocorreu.\\rErro:falhou\n")},
        {{QStringLiteral("--tipo"), QStringLiteral("acesso"), QStringLiteral("x")}, {}},
        {{QStringLiteral("--tipo"), QStringLiteral("conversao"), QStringLiteral("--janela"),
          QStringLiteral("principal"), QStringLiteral("'x'")},
         QStringLiteral("Atualizador\tData ou Número Inválido.\\r Verifique se os dados digitados "
                        "estão dentro da faixa permitida! O seguinte Erro Ocorreu:'x'\n")},
        {{QStringLiteral("--tipo"), QStringLiteral("outro"),
          QStringLiteral("Table unknown\nCLIENTES\nAt line 1")},
         QStringLiteral("ERRO DE ESTRUTURA\tA Tabela \"CLIENTES\" não foi encontrada no banco de "
                        "dados !! \\rAtualize a estrutura dos arquivos!!!\\rComo: \"Módulo "
                        "Principal\"- Menu \"Utilitarios\"-\"Atualização da Base de Dados\" "
                        "!!!\\r\\rCaso a atualização não resolver o problema, atualize a "
                        "\"Definição das tabelas\"-\"TABDEF\" pelo atualizador automático ou pela "
                        "internet no site. \n")},
        {{QStringLiteral("--repositorio"),
          QStringLiteral("violation of FOREIGN KEY constraint \"FK_A\" PK_B deadlock")},
         QStringLiteral(
             "Atenção\tOcorreram Problemas e o sistema será finalizado!\\r\\rTente novamente! Se "
             "persistir o problema entre em contato com seu representante ou suporte técnico, "
             "informando o problema abaixo.\\r\\rDescrição do problema: \\rviolation of FOREIGN "
             "KEY constraint \"FK_A\" PK_B deadlock\n"
             "Erro\tAtenção!!! \\r\\rExistem Registros que dependem do Registro que você está "
             "tentando alterar ou excluir...\\rA Operação será cancelada.\\r\\r Erro de chave "
             "estrangeira:\\nFK_A\"\n"
             "Erro\tAtenção!!! \\r\\rViolação de Chave Primária! Registro já Existe...\\r\\rA "
             "Operação será cancelada.\\rVIOLATION OF FOREIGN KEY CONSTRAINT \"FK_A\" PK_B "
             "DEADLOCK\n")},
    };
    for (const TranslationCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const auto result =
            runAtualizador(QStringList{QStringLiteral("traduz-erro")} + c.arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(result.out, c.expected);
    }
}

TEST(TraduzErroCommand, RejectsUnknownKindsAndWindows) {
    // Each of these is a usage error with exit 2: an unknown --tipo or --janela, a --codigo that
    // is not a number, or no message at all.
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("--tipo"), QStringLiteral("rede"), QStringLiteral("x")},
          QStringList{QStringLiteral("--janela"), QStringLiteral("outra"), QStringLiteral("x")},
          QStringList{QStringLiteral("--codigo"), QStringLiteral("dez"), QStringLiteral("x")},
          QStringList{}}) {
        const auto result = runAtualizador(QStringList{QStringLiteral("traduz-erro")} + arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.join(u' ').toStdString();
    }
}

// An installation with three installed programs and their catalogue.
class RepositorioCommand : public ::testing::Test {
protected:
    // contabil.exe and modulo.dll carry versions, ajuda.exe has none, and falta.exe is only in the
    // catalogue. This gives the first run's 2 stored, 1 without a version and 1 without a file.
    void SetUp() override {
        QFile::copy(fixture(QStringLiteral("modulo32.exe")),
                    installation.exeFolder() + QStringLiteral("contabil.exe"));
        QFile::copy(fixture(QStringLiteral("modulo64.dll")),
                    installation.exeFolder() + QStringLiteral("modulo.dll"));
        // The archive beside a program is what is stored for it.
        installation.writeExe(QStringLiteral("modulo.zip"),
                              repository_testing::sampleContent("zip", 5000));
        QFile::copy(fixture(QStringLiteral("semversao.exe")),
                    installation.exeFolder() + QStringLiteral("ajuda.exe"));
        QFile catalogue(catalogueFile());
        catalogue.open(QIODevice::WriteOnly);
        // Only contabil.exe gives DATA, HORA and TAMANHO; HORA "14:30:00000" is read back as
        // 14:30:00.0000 and TAMANHO 12.5 as a decimal.
        catalogue.write(
            "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA>"
            "<FIELDS><FIELD attrname=\"ARQUIVO\" fieldtype=\"string\" WIDTH=\"60\"/></FIELDS>"
            "<PARAMS/></METADATA><ROWDATA>"
            "<ROW ARQUIVO=\"contabil.exe\" DESCRICAO=\"Contabilidade\" VERSAO=\"8123\" "
            "DATA=\"20240305\" HORA=\"14:30:00000\" TAMANHO=\"12.5\" ESTADO=\"SP\"/>"
            "<ROW ARQUIVO=\"modulo.dll\" DESCRICAO=\"Módulo\" VERSAO=\"10125\"/>"
            "<ROW ARQUIVO=\"ajuda.exe\" DESCRICAO=\"Ajuda\" VERSAO=\"1\"/>"
            "<ROW ARQUIVO=\"falta.exe\" DESCRICAO=\"Falta\" VERSAO=\"1\"/>"
            "</ROWDATA></DATAPACKET>");
    }

    QString catalogueFile() const { return installation.env.path(QStringLiteral("versao.xml")); }

    // --pasta-programa goes after the operation's own arguments, so every call works on this
    // installation.
    testing_support::CliResult run(QStringList arguments) {
        arguments.prepend(QStringLiteral("repositorio"));
        arguments << QStringLiteral("--pasta-programa") << installation.env.programFolder();
        return runAtualizador(arguments);
    }

    // repositorio guardar of the catalogue, as the tool's user.
    testing_support::CliResult guardarAs(const ToolCommand& tool,
                                         const QProcessEnvironment& environment) {
        // The prefix is empty unless the tool runs through setpriv, and it comes before the
        // repositorio arguments.
        return runAs(tool.program,
                     tool.prefix + QStringList{QStringLiteral("repositorio"),
                                               QStringLiteral("guardar"), installation.exeFolder(),
                                               catalogueFile(), QStringLiteral("--pasta-programa"),
                                               installation.env.programFolder()},
                     environment);
    }

    LocalInstallation installation;
};

TEST_F(RepositorioCommand, StoresListsAndExtractsTheCatalogueFiles) {
    auto stored = run({QStringLiteral("guardar"), installation.exeFolder(), catalogueFile()});
    EXPECT_EQ(stored.exitCode, 0) << stored.err.toStdString();
    // A line for each file stored: a file without a version is not.
    EXPECT_EQ(stored.out, QStringLiteral("Atualizando Dados 1 de 4  -  contabil.exe\n"
                                         "Atualizando Dados 2 de 4  -  modulo.dll\n"
                                         "Arquivos guardados: 2 de 4 (1 sem versão, 1 sem "
                                         "arquivo).\n"));

    const auto listed = run({QStringLiteral("listar")});
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    // The columns are name, catalogue VERSAO, version text read from the file, stored file name
    // and its size. contabil.exe is stored as itself at its own size, and modulo.dll as modulo.zip
    // at 5000 bytes.
    EXPECT_EQ(listed.out,
              QStringLiteral("contabil.exe\t8123\t8.1.2.3\tcontabil.exe\t") +
                  QString::number(
                      QFileInfo(installation.exeFolder() + QStringLiteral("contabil.exe")).size()) +
                  QStringLiteral("\nmodulo.dll\t10125\t1.0.12.5\tmodulo.zip\t5000\n"));

    // DATA, HORA and TAMANHO that the catalogue does not give are stored as null.
    EXPECT_EQ(
        repository_testing::LocalDatabase(installation.repositoryPath())
            .rows(QStringLiteral("SELECT ARQUIVO, COALESCE(CAST(DATA AS VARCHAR(10)), 'nulo'), "
                                 "COALESCE(CAST(HORA AS VARCHAR(13)), 'nulo'), "
                                 "COALESCE(CAST(TAMANHO AS VARCHAR(30)), 'nulo') FROM ATUALIZACAO "
                                 "ORDER BY CODIGO")),
        (QList<QStringList>{{QStringLiteral("contabil.exe"), QStringLiteral("2024-03-05"),
                             QStringLiteral("14:30:00.0000"), QStringLiteral("12.50000000000000")},
                            {QStringLiteral("modulo.dll"), QStringLiteral("nulo"),
                             QStringLiteral("nulo"), QStringLiteral("nulo")}}));

    // Nothing new to store the second time.
    stored = run({QStringLiteral("guardar"), installation.exeFolder(), catalogueFile()});
    // The same four rows give 0 stored: the two already in the repository plus the same file
    // without a version and the same missing file.
    EXPECT_EQ(stored.out, QStringLiteral("Arquivos guardados: 0 de 4 (2 já no repositório, 1 "
                                         "sem versão, 1 sem arquivo).\n"));

    const QString target = installation.env.path(QStringLiteral("estacao"));
    QDir().mkpath(target);
    // MODULO.DLL is matched without regard to case, and the stored archive is written under its
    // stored name, modulo.zip.
    const auto extracted = run({QStringLiteral("extrair"), QStringLiteral("MODULO.DLL"), target});
    EXPECT_EQ(extracted.exitCode, 0) << extracted.err.toStdString();
    EXPECT_EQ(extracted.out, QStringLiteral("MODULO.DLL gravado em %1/modulo.zip\n").arg(target));
    QFile zip(target + QStringLiteral("/modulo.zip"));
    ASSERT_TRUE(zip.open(QIODevice::ReadOnly));
    EXPECT_EQ(zip.readAll(), repository_testing::sampleContent("zip", 5000));

    // An unknown name exits with 1 and names the file on standard error.
    const auto missing = run({QStringLiteral("extrair"), QStringLiteral("nada.exe"), target});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("nada.exe")));
}

TEST_F(RepositorioCommand, WorksWhileTheWindowHoldsTheRepositoryOpen) {
    RecordingNotifier notifier;
    core::Tdm window({installation.env, notifier, core::VersaoArquivo,
                      [](const QString&) {
                      }},
                     core::UpdaterConfig::defaults());
    // The window's Tdm opens its own connection to the repository and keeps it for the whole test,
    // so the tool stores and lists while that connection exists.
    window.conexaoTabEXE();
    ASSERT_TRUE(window.conexaoOK());

    const auto stored = run({QStringLiteral("guardar"), installation.exeFolder(), catalogueFile()});
    EXPECT_EQ(stored.exitCode, 0) << stored.err.toStdString();
    // Two files stored, and the summary.
    EXPECT_EQ(stored.out.count(QLatin1Char('\n')), 3);
    // Two files listed, as in the test above.
    EXPECT_EQ(run({QStringLiteral("listar")}).out.count(QLatin1Char('\n')), 2);

    // The window sees what the tool stored, and stores in turn.
    EXPECT_FALSE(core::storeAttempted(window.salvaNoBancoEXE(
        installation.exeFolder() + QStringLiteral("contabil.exe"), QStringLiteral("contabil.exe"),
        {}, QStringLiteral("8123"), {}, {}, {}, {}, {}, {}, {})));
    // The notifier, which collects the window's notices, stays empty after the window's own store
    // call.
    EXPECT_TRUE(notifier.notices.isEmpty());
}

TEST_F(RepositorioCommand, AFileThatFailsIsNotCountedAsStoredAndTheExitSaysSo) {
    // ARQUIVO holds 50 characters.
    const QString tooLong = QString(51, u'n') + QStringLiteral(".exe");
    // 51 letters plus ".exe" make 55 characters, beyond the 50 of ARQUIVO, while contabil.exe
    // fits.
    QFile::copy(fixture(QStringLiteral("modulo32.exe")), installation.exeFolder() + tooLong);
    writeCatalogue(catalogueFile(), {QStringLiteral("contabil.exe"), tooLong});

    const auto stored = run({QStringLiteral("guardar"), installation.exeFolder(), catalogueFile()});
    // Exit code 1 reports the failed file, yet the file before it stays stored: 1 of 2 in the
    // summary and one row in listar.
    EXPECT_EQ(stored.exitCode, 1);
    EXPECT_EQ(stored.out, QStringLiteral("Atualizando Dados 1 de 2  -  contabil.exe\n"
                                         "Arquivos guardados: 1 de 2 (1 com erro).\n"));
    EXPECT_TRUE(stored.err.contains(QStringLiteral("Operação Cancelada!")))
        << stored.err.toStdString();
    EXPECT_EQ(run({QStringLiteral("listar")}).out.count(QLatin1Char('\n')), 1);
}

// Copies storing into one repository at once, the catalogue in opposite
// orders: each file is stored once, under a number of its own, and no copy
// meets a failure.
TEST_F(RepositorioCommand, CopiesStoringAtTheSameTimeStoreEachFileOnce) {
    // Thirty copies of the fixture under distinct names, all of version 8123.
    QStringList names;
    for (int i = 1; i <= 30; ++i) {
        names << QStringLiteral("copia%1.exe").arg(i);
        QFile::copy(fixture(QStringLiteral("modulo32.exe")),
                    installation.exeFolder() + names.last());
    }
    const QString forward = installation.env.path(QStringLiteral("adiante.xml"));
    const QString backward = installation.env.path(QStringLiteral("inverso.xml"));
    writeCatalogue(forward, names);
    std::reverse(names.begin(), names.end());
    writeCatalogue(backward, names);
    // The repository exists before the copies start.
    ASSERT_EQ(run({QStringLiteral("guardar"), installation.exeFolder(), catalogueFile()}).exitCode,
              0);

    std::vector<std::unique_ptr<QProcess>> copies;
    // Two copies take the forward order and one the reverse, so they meet on the same files both
    // in step and from opposite ends.
    for (const QString& catalogue : {forward, backward, forward}) {
        copies.push_back(std::make_unique<QProcess>());
        copies.back()->start(
            qEnvironmentVariable("ATUALIZADOR_BIN"),
            {QStringLiteral("repositorio"), QStringLiteral("guardar"), installation.exeFolder(),
             catalogue, QStringLiteral("--pasta-programa"), installation.env.programFolder()});
    }
    int stored = 0;
    for (const auto& copy : copies) {
        ASSERT_TRUE(copy->waitForFinished(120000));
        const QString out = QString::fromUtf8(copy->readAllStandardOutput());
        EXPECT_EQ(copy->exitCode(), 0) << out.toStdString();
        // No copy writes anything to standard error, so none met a failure while the others held
        // the repository.
        EXPECT_EQ(copy->readAllStandardError(), QByteArray());
        const QRegularExpressionMatch summary =
            QRegularExpression(QStringLiteral("Arquivos guardados: (\\d+) de 30")).match(out);
        ASSERT_TRUE(summary.hasMatch()) << out.toStdString();
        stored += summary.captured(1).toInt();
    }
    // The counts summed over the three copies must be exactly 30, each file counted by the one
    // copy that stored it.
    EXPECT_EQ(stored, 30);
    // The first guardar gave CODIGO 1 and 2 to contabil.exe and modulo.dll, so 30 rows with 30
    // distinct names and codes from 3 to 32 are expected.
    EXPECT_EQ(repository_testing::LocalDatabase(installation.repositoryPath())
                  .rows(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT UPPER(ARQUIVO)), "
                                       "MIN(CODIGO), MAX(CODIGO) FROM ATUALIZACAO WHERE ARQUIVO "
                                       "STARTING WITH 'copia'")),
              (QList<QStringList>{{"30", "30", "3", "32"}}));
}

// A storing killed midway (its forced writes off) leaves the files it
// committed whole and a mark beside the repository; the next one uses what
// is there, stores the rest and leaves the file on the disk with its forced
// writes on.
TEST_F(RepositorioCommand, AStoringKilledMidwayLeavesARepositoryTheNextOneFinishes) {
    constexpr int kCount = 16;
    QStringList names;
    QHash<QString, QByteArray> archives;
    for (int i = 1; i <= kCount; ++i) {
        names << QStringLiteral("grande%1.exe").arg(i, 2, 10, QLatin1Char('0'));
        QFile::copy(fixture(QStringLiteral("modulo32.exe")),
                    installation.exeFolder() + names.last());
        // QString(...) copies the name, so replace does not alter the entry in names.
        const QString archive = QString(names.last()).replace(QStringLiteral(".exe"), ".zip");
        // 4 << 20 is 4 MiB per archive, so sixteen of them make the storing slow enough to be
        // killed between files.
        archives[names.last()] = repository_testing::sampleContent(archive.toLatin1(), 4 << 20);
        installation.writeExe(archive, archives[names.last()]);
    }
    writeCatalogue(catalogueFile(), names);
    const QString tabdef = installation.tabdefFolder();
    // Lists the TABEXE.gravando.* marks in the table-definitions folder; a storing that is killed
    // leaves one there.
    const auto marks = [&tabdef] {
        return QDir(tabdef).entryList({QStringLiteral("TABEXE.gravando.*")}, QDir::Files);
    };

    QProcess storing;
    storing.start(qEnvironmentVariable("ATUALIZADOR_BIN"),
                  {QStringLiteral("repositorio"), QStringLiteral("guardar"),
                   installation.exeFolder(), catalogueFile(), QStringLiteral("--pasta-programa"),
                   installation.env.programFolder()});
    QByteArray progress;
    // Reads output until the second file's progress line appears, or until a minute passes with
    // nothing new.
    while (!progress.contains("Atualizando Dados 2 de") && storing.waitForReadyRead(60000))
        progress += storing.readAllStandardOutput();
    ASSERT_TRUE(progress.contains("Atualizando Dados 2 de")) << progress.constData();
    ::kill(static_cast<pid_t>(storing.processId()), SIGKILL);
    ASSERT_TRUE(storing.waitForFinished(60000));
    ASSERT_EQ(storing.exitStatus(), QProcess::CrashExit);

    EXPECT_EQ(marks().size(), 1);
    // Checks every stored row's blob against the archive written for it and returns the row count,
    // so a row committed half-written fails here.
    const auto storedWhole = [&] {
        repository_testing::LocalDatabase database(installation.repositoryPath());
        const auto rows =
            database.rows(QStringLiteral("SELECT ARQUIVO FROM ATUALIZACAO ORDER BY CODIGO"));
        for (const QStringList& row : rows)
            EXPECT_EQ(database.blob(QStringLiteral("SELECT ARQUIVOSALVO FROM ATUALIZACAO WHERE "
                                                   "ARQUIVO = ?"),
                                    {row[0]}),
                      archives[row[0]])
                << row[0].toStdString();
        return rows.size();
    };
    const qsizetype left = storedWhole();
    // At least two files must be committed, and fewer than all sixteen; otherwise the kill came
    // too late to test anything.
    EXPECT_GE(left, 2);
    ASSERT_LT(left, kCount) << "the storing ended before it was killed";
    // The repository that the killed run left still has forced writes off.
    EXPECT_EQ(repository_testing::LocalDatabase(installation.repositoryPath())
                  .rows(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")),
              (QList<QStringList>{{"0"}}));

    const auto listed = run({QStringLiteral("listar")});
    EXPECT_EQ(listed.out.count(QLatin1Char('\n')), left);
    const auto finished =
        run({QStringLiteral("guardar"), installation.exeFolder(), catalogueFile()});
    EXPECT_EQ(finished.exitCode, 0) << finished.err.toStdString();
    EXPECT_EQ(finished.err, QString());
    // With left rows already there, the next run stores the rest; for example, 5 left gives
    // "Arquivos guardados: 11 de 16 (5 já no repositório)."
    EXPECT_TRUE(finished.out.endsWith(QStringLiteral("Arquivos guardados: %1 de %2 (%3 já no "
                                                     "repositório).\n")
                                          .arg(kCount - left)
                                          .arg(kCount)
                                          .arg(left)))
        << finished.out.toStdString();
    EXPECT_EQ(storedWhole(), kCount);
    // Once a storing completes, the mark is gone and forced writes are back on.
    EXPECT_TRUE(marks().isEmpty());
    EXPECT_EQ(repository_testing::LocalDatabase(installation.repositoryPath())
                  .rows(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")),
              (QList<QStringList>{{"1"}}));
}

// The embedded engine's lock files of an ordinary user are his own: the
// shared default folder belongs to the server's account.
TEST_F(RepositorioCommand, StoresForAnOrdinaryUser) {
    const QString root = QDir::cleanPath(installation.env.path(QStringLiteral(".")));
    const QString home = root + QStringLiteral("/casa");
    QDir().mkpath(home);
    QProcessEnvironment environment;
    // A minimal environment whose HOME lies inside the test folder, so the engine's per-user lock
    // folder lands where the test can inspect it.
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("HOME"), home);
    ToolCommand tool;
    if (const auto cannot = asOrdinaryUser(tool, root, environment))
        GTEST_SKIP() << *cannot;

    const auto stored = guardarAs(tool, environment);
    EXPECT_EQ(stored.exitCode, 0) << stored.err.toStdString();
    EXPECT_TRUE(stored.out.endsWith(
        QStringLiteral("Arquivos guardados: 2 de 4 (1 sem versão, 1 sem arquivo).\n")))
        << stored.out.toStdString();
    // The engine's lock folder under the user's cache folder.
    const QFileInfo lock(home + QStringLiteral("/.cache/atualizador/firebird/lock"));
    EXPECT_TRUE(lock.isDir());
    // Every permission bit outside the owner's read, write and execute must be clear.
    EXPECT_EQ(lock.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser |
                                     QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner),
              QFile::Permissions());
    // The lock folder belongs to the same user as home, that is, the user the tool ran as.
    EXPECT_EQ(lock.ownerId(), QFileInfo(home).ownerId());
}

// A folder the user may not write: the system's reason, said once, and no
// table is attempted.
TEST_F(RepositorioCommand, AFolderTheUserMayNotWriteIsSaidOnce) {
    const QString root = QDir::cleanPath(installation.env.path(QStringLiteral(".")));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("HOME"), root + QStringLiteral("/casa"));
    QDir().mkpath(root + QStringLiteral("/casa"));
    ToolCommand tool;
    if (const auto cannot = asOrdinaryUser(tool, root, environment))
        GTEST_SKIP() << *cannot;
    // Everything but the table-definitions folder is the user's.
    if (::getuid() == 0)
        ::lchown(QFile::encodeName(installation.tabdefFolder()).constData(), 0, 0);
    else
        ::chmod(QFile::encodeName(installation.tabdefFolder()).constData(), 0555);

    const auto stored = guardarAs(tool, environment);
    // Exit 1, nothing on output, and a single line naming the repository path and the system's
    // reason.
    EXPECT_EQ(stored.exitCode, 1);
    EXPECT_EQ(stored.out, QString());
    EXPECT_EQ(stored.err, QStringLiteral("Não foi possível criar o repositório %1: o arquivo não "
                                         "pôde ser criado: acesso negado\n")
                              .arg(installation.repositoryPath()));
    ::chmod(QFile::encodeName(installation.tabdefFolder()).constData(), 0755);
}

// Without VELT.INI the repository's place is unknown: its defaults are
// relative paths, and guardar would create a database in the working folder.
TEST(RepositorioWithoutVeltIni, IsRefusedNamingTheFolder) {
    LocalInstallation installation;
    // With VELT.INI gone, both listar and guardar must fail the same way before creating any file.
    QFile::remove(installation.env.programFolder() + QStringLiteral("VELT.INI"));
    const QStringList operations[] = {
        {QStringLiteral("listar")},
        {QStringLiteral("guardar"), installation.exeFolder(),
         installation.env.path(QStringLiteral("versao.xml"))},
    };
    for (const QStringList& operation : operations) {
        SCOPED_TRACE(operation.first().toStdString());
        const auto result = runAtualizador(
            QStringList{QStringLiteral("repositorio")} + operation +
            QStringList{QStringLiteral("--pasta-programa"), installation.env.programFolder()});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, QStringLiteral("Não foi possível localizar o repositório: não há "
                                             "VELT.INI na pasta %1.\n")
                                  .arg(installation.env.programFolder()));
    }
    EXPECT_FALSE(QFileInfo::exists(installation.repositoryPath()));
    // The default path uses backslashes and is a plain relative name on this system; it must not
    // appear in the working folder.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("\\TABDEF\\TABEXE.FDB")));
}

// Without the folder nothing would be stored, without a word.
TEST_F(RepositorioCommand, GuardarRefusesAMissingExecutablesFolder) {
    const QString missing = installation.env.path(QStringLiteral("sem_exe"));
    // The tool refuses before creating the repository, which is checked below.
    const auto stored = run({QStringLiteral("guardar"), missing, catalogueFile()});
    EXPECT_EQ(stored.exitCode, 1);
    EXPECT_EQ(stored.err, QStringLiteral("Não foi possível ler a pasta dos executáveis %1: arquivo "
                                         "ou pasta não encontrado\n")
                              .arg(missing));
    EXPECT_FALSE(QFileInfo::exists(installation.repositoryPath()));
}

TEST_F(RepositorioCommand, ReportsAMissingRepositoryAndWrongUse) {
    // Before any run, in the user's words rather than the engine's.
    const auto listed = run({QStringLiteral("listar")});
    EXPECT_EQ(listed.exitCode, 1);
    // The engine's own error is replaced by a sentence saying the repository does not exist yet,
    // followed by its path.
    EXPECT_EQ(listed.err,
              QStringLiteral("O repositório não pôde ser aberto: ele ainda não existe (%1)\n")
                  .arg(installation.repositoryPath()));
    EXPECT_FALSE(QFileInfo::exists(installation.repositoryPath()));

    // apagar, extrair with a single argument, and a bare repositorio are all usage errors that
    // exit with 2.
    EXPECT_EQ(run({QStringLiteral("apagar")}).exitCode, 2);
    EXPECT_EQ(run({QStringLiteral("extrair"), QStringLiteral("a")}).exitCode, 2);
    EXPECT_EQ(runAtualizador({QStringLiteral("repositorio")}).exitCode, 2);
}

// What two workstations reported, as estacoes prints it for a person and
// for a script; the one silent for ten days stands out.
TEST_F(RepositorioCommand, EstacoesPrintsWhatEachWorkstationReported) {
    const auto estacoes = [&](QStringList arguments) {
        arguments.prepend(QStringLiteral("estacoes"));
        arguments << QStringLiteral("--pasta-programa") << installation.env.programFolder();
        return runAtualizador(arguments);
    };
    // Before any guardar the repository does not exist, so estacoes fails with exit 1.
    const auto unreachable = estacoes({});
    EXPECT_EQ(unreachable.exitCode, 1);
    EXPECT_TRUE(unreachable.err.startsWith(QStringLiteral("O repositório não pôde ser aberto")))
        << unreachable.err.toStdString();
    // A repository without the workstations' tables has none to show.
    ASSERT_EQ(run({QStringLiteral("guardar"), installation.exeFolder(), catalogueFile()}).exitCode,
              0);
    EXPECT_EQ(estacoes({}).out, QStringLiteral("Nenhuma estação registrada no repositório.\n"));

    QDateTime now = QDateTime::currentDateTime();
    // Milliseconds are dropped so that the times written and printed back in ISO form match
    // exactly.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    const QDateTime recent = now.addSecs(-3600);
    const QDateTime old = now.addDays(-10);
    {
        repository_testing::LocalDatabase database(installation.repositoryPath());
        core::StationReports reports(database.connection());
        // SALA1 reports a check an hour ago, then a failed run with its first error; SALA2 reports
        // a run ten days ago with two outdated modules.
        const core::StationReport check{
            QStringLiteral("SALA1"),
            QStringLiteral("C:\\VELT\\EXE"),
            QStringLiteral("ana"),
            recent,
            core::StationActivity::Check,
            core::StationOutcome::UpToDate,
            {},
            core::CatalogueSource::Server,
            recent,
            {{QStringLiteral("contabil.exe"), QStringLiteral("8.1.2.3"), false}}};
        reports.write(check);
        // The second report copies the first and changes only the activity, the outcome and the
        // first error.
        core::StationReport run = check;
        run.activity = core::StationActivity::Run;
        run.outcome = core::StationOutcome::Failed;
        run.firstError = QStringLiteral("Sem espaço em disco");
        reports.write(run);
        reports.write({QStringLiteral("SALA2"),
                       QStringLiteral("/velt/EXE"),
                       QStringLiteral("rui"),
                       old,
                       core::StationActivity::Run,
                       core::StationOutcome::Updated,
                       {},
                       core::CatalogueSource::Repository,
                       old,
                       {{QStringLiteral("contabil.exe"), QStringLiteral("8.1.2.2"), true},
                        {QStringLiteral("folha.exe"), QStringLiteral("01/02/2024"), true}}});
    }

    const auto tsv = estacoes({QStringLiteral("--formato"), QStringLiteral("tsv")});
    EXPECT_EQ(tsv.exitCode, 0) << tsv.err.toStdString();
    const QString r = recent.toString(Qt::ISODate);
    const QString o = old.toString(Qt::ISODate);
    // Backslashes in the folder are doubled in TSV. SALA2 sent no check, so its check columns are
    // empty. The last two columns are the count of outdated modules (0 and 2) and S only for
    // SALA2, the station silent for ten days.
    EXPECT_EQ(tsv.out, QStringLiteral("SALA1\tC:\\\\VELT\\\\EXE\tana\t%1\t%1\tem dia\t%1\tfalhou\t"
                                      "Sem espaço em disco\t0\tN\n"
                                      "SALA2\t/velt/EXE\trui\t%2\t\t\t%2\tatualizada\t\t2\tS\n")
                           .arg(r, o));

    // Five parts: the header, two stations, the legend and the empty text after the final line
    // break.
    const QStringList text = estacoes({}).out.split(u'\n');
    ASSERT_EQ(text.size(), 5) << text.join(u'\n').toStdString();
    EXPECT_THAT(text[0].split(u' ', Qt::SkipEmptyParts),
                ::testing::ElementsAre(QStringLiteral("ESTAÇÃO"), QStringLiteral("PASTA"),
                                       QStringLiteral("ÚLTIMA"), QStringLiteral("VERIFICAÇÃO"),
                                       QStringLiteral("ÚLTIMA"), QStringLiteral("EXECUÇÃO"),
                                       QStringLiteral("RESULTADO"),
                                       QStringLiteral("DESATUALIZADOS"), QStringLiteral("SEM"),
                                       QStringLiteral("NOTÍCIAS"), QStringLiteral("HÁ")));
    // A "!" at the start marks the station silent for more than seven days; each line ends with
    // the time since its last report, "1 h" and "10 dias".
    EXPECT_TRUE(text[1].startsWith(QStringLiteral("   SALA1    C:\\VELT\\EXE  ")));
    EXPECT_TRUE(text[1].contains(QStringLiteral("falhou: Sem espaço em disco")));
    EXPECT_TRUE(text[1].endsWith(QStringLiteral("1 h"))) << text[1].toStdString();
    EXPECT_TRUE(text[2].startsWith(QStringLiteral("!  SALA2    /velt/EXE  ")));
    EXPECT_TRUE(text[2].endsWith(QStringLiteral("10 dias"))) << text[2].toStdString();
    EXPECT_EQ(text[3], QStringLiteral("! sem notícias há mais de 7 dias"));

    // CONTABIL.EXE matches regardless of case; each station's version of the module is given with
    // S or N for outdated.
    const auto module = estacoes({QStringLiteral("--modulo"), QStringLiteral("CONTABIL.EXE"),
                                  QStringLiteral("--formato"), QStringLiteral("tsv")});
    EXPECT_EQ(module.out, QStringLiteral("SALA1\tC:\\\\VELT\\\\EXE\t8.1.2.3\tN\n"
                                         "SALA2\t/velt/EXE\t8.1.2.2\tS\n"));
    // Only SALA2 reported folha.exe, so it alone appears, and the version may be a date text.
    EXPECT_EQ(estacoes({QStringLiteral("--modulo"), QStringLiteral("folha.exe")}).out,
              QStringLiteral("ESTAÇÃO  PASTA      VERSÃO      DESATUALIZADO\n"
                             "SALA2    /velt/EXE  01/02/2024  sim\n"));
    // An unknown --formato is a usage error.
    EXPECT_EQ(estacoes({QStringLiteral("--formato"), QStringLiteral("xml")}).exitCode, 2);
}

// The engine takes file names in UTF-8: a folder named with letters outside
// ASCII holds the repository like any other, and a person reading the list
// on a terminal gets the columns named first.
TEST(RepositorioInAFolderWithAccents, StoresAndLists) {
    // The installation folder is named "Inst Ação", so its path holds non-ASCII letters.
    LocalInstallation installation({}, QStringLiteral("Inst Ação"));
    QFile::copy(fixture(QStringLiteral("modulo32.exe")),
                installation.exeFolder() + QStringLiteral("contabil.exe"));
    const QString catalogue = installation.env.path(QStringLiteral("versao.xml"));
    writeCatalogue(catalogue, {QStringLiteral("contabil.exe")});
    const QStringList folder = {QStringLiteral("--pasta-programa"),
                                installation.env.programFolder()};

    const auto stored =
        runAtualizador(QStringList{QStringLiteral("repositorio"), QStringLiteral("guardar"),
                                   installation.exeFolder(), catalogue} +
                       folder);
    EXPECT_EQ(stored.exitCode, 0) << stored.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(installation.repositoryPath()));
    // On a terminal, listar prints the column names before the rows.
    const auto listed = testing_support::runAtualizadorOnTerminal(
        QStringList{QStringLiteral("repositorio"), QStringLiteral("listar")} + folder,
        QProcessEnvironment::systemEnvironment(), 60000, testing_support::TerminalStream::Output);
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    EXPECT_EQ(listed.out.section(QLatin1Char('\n'), 0, 1),
              QStringLiteral("ARQUIVO\tVERSAO\tVERSAOSTR\tARQUIVO SALVO\tTAMANHO\n"
                             "contabil.exe\t8123\t8.1.2.3\tcontabil.exe\t") +
                  QString::number(
                      QFileInfo(installation.exeFolder() + QStringLiteral("contabil.exe")).size()));
}

// Two first runs at once: one creates the repository, the other waits and
// stores into it. Nobody meets the engine's texts.
TEST(RepositorioCreation, TwoFirstRunsAtOnceBothStore) {
    // Three rounds give the race between the two first runs more chances to show.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        LocalInstallation installation;
        QStringList names;
        for (const char* name : {"um.exe", "dois.exe"}) {
            names << QLatin1String(name);
            QFile::copy(fixture(QStringLiteral("modulo32.exe")),
                        installation.exeFolder() + names.last());
        }
        std::vector<std::unique_ptr<QProcess>> runs;
        for (const QString& name : names) {
            // Each run gets its own one-file catalogue, so each must report 1 of 1.
            const QString catalogue = installation.env.path(name + QStringLiteral(".xml"));
            writeCatalogue(catalogue, {name});
            runs.push_back(std::make_unique<QProcess>());
            runs.back()->start(
                qEnvironmentVariable("ATUALIZADOR_BIN"),
                {QStringLiteral("repositorio"), QStringLiteral("guardar"), installation.exeFolder(),
                 catalogue, QStringLiteral("--pasta-programa"), installation.env.programFolder()});
        }
        for (const auto& run : runs) {
            ASSERT_TRUE(run->waitForFinished(120000));
            const QString err = QString::fromUtf8(run->readAllStandardError());
            EXPECT_EQ(run->exitCode(), 0) << err.toStdString();
            // Standard error stays empty, so the run that waited met none of the engine's
            // messages.
            EXPECT_EQ(err, QString());
            EXPECT_THAT(run->readAllStandardOutput().toStdString(),
                        testing::HasSubstr("Arquivos guardados: 1 de 1."));
        }
        // Two rows in total: both runs stored their file in the one repository.
        EXPECT_EQ(repository_testing::LocalDatabase(installation.repositoryPath())
                      .rows(QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO")),
                  (QList<QStringList>{{"2"}}));
    }
}

} // namespace
