/*
 * Runs the atualizador command-line tool as a child process and checks what its probing commands
 * print: versao gives a file's version text, data its modification time in local time, and compara
 * lines up a catalogue against an executables folder. Each test builds its files in a
 * TestEnvironment or copies them from the probe fixtures folder, then calls runAtualizador with
 * the command and paths. It compares the exit code, standard output and standard error as exact
 * strings. The touch helper fixes a file's modification time so that date columns are predictable.
 */
#include "support/CliRunner.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using testing_support::runAtualizador;

namespace {

// The fixture folder path is joined at compile time from the source-directory macro; the trailing
// slash lets a file name be appended directly.
const QString kFixtures = QStringLiteral(VELT_SOURCE_DIR_PATH "/tests/fixtures/probe/");

// Writes one byte and sets the modification time. An ASSERT inside this void helper only returns
// from the helper, so the calling test carries on after a failure here.
void touch(const QString& path, const QDateTime& written) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    // Flushed before the time is set, so the buffered byte cannot be written later by close and
    // move the modification time past the value set below.
    file.flush();
    ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
}

TEST(ProbingCommands, VersaoPrintsTheVersionTextOfWindowsFilesAndOfOurPrograms) {
    const auto windows =
        runAtualizador({QStringLiteral("versao"), kFixtures + QStringLiteral("modulo64.dll")});
    EXPECT_EQ(windows.exitCode, 0);
    EXPECT_EQ(windows.out, u"1.0.12.5\n");
    const auto none =
        runAtualizador({QStringLiteral("versao"), kFixtures + QStringLiteral("semversao.exe")});
    EXPECT_EQ(none.out, u"0\n");
    // The tool's own binary reports the version the build was configured with, so the expected
    // text comes from VELT_PROJECT_VERSION plus a line break.
    const auto own =
        runAtualizador({QStringLiteral("versao"), qEnvironmentVariable("ATUALIZADOR_BIN")});
    EXPECT_EQ(own.out, QStringLiteral(VELT_PROJECT_VERSION "\n"));
}

TEST(ProbingCommands, DataPrintsTheLocalDate) {
    testing_support::TestEnvironment env;
    const QString path = env.path(QStringLiteral("relatorio.rpt"));
    touch(path, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 30)));
    // The file was written at 14:07:30; the output is day/month/year and hours:minutes with the
    // seconds dropped, giving 05/03/2024 14:07.
    EXPECT_EQ(runAtualizador({QStringLiteral("data"), path}).out, u"05/03/2024 14:07\n");
}

// The window reads "0" and an empty date for a file it cannot read; asked
// about one file, the tool says why, naming it, and exits 1. A readable file
// without a version resource is still "0".
TEST(ProbingCommands, VersaoAndDataSayWhyTheyCannotReadAFile) {
    testing_support::TestEnvironment env;
    QDir().mkpath(env.path(QStringLiteral("pasta")));
    const QString pipe = env.path(QStringLiteral("fila.exe"));
    // A named pipe exists but is neither a regular file nor a folder, which gives the "não é um
    // arquivo comum" case; mode 0600 keeps it to this user.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // "arquivo" is a regular file, so "arquivo/dentro.exe" fails because a component of the path
    // is not a folder.
    touch(env.path(QStringLiteral("arquivo")), QDateTime(QDate(2024, 1, 2), QTime(3, 4)));

    // Each name is tried with both commands, and the expected reason is the text that ends the
    // error message.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("falta.exe"), QStringLiteral("arquivo ou pasta não encontrado")},
        {QStringLiteral("pasta"), QStringLiteral("é uma pasta")},
        {QStringLiteral("fila.exe"), QStringLiteral("não é um arquivo comum")},
        {QStringLiteral("arquivo/dentro.exe"), QStringLiteral("parte do caminho não é uma pasta")},
    };
    for (const auto& [name, reason] : cases) {
        for (const char* command : {"versao", "data"}) {
            SCOPED_TRACE(name.toStdString() + ' ' + command);
            const QString path = env.path(name);
            const auto result = runAtualizador({QString::fromLatin1(command), path});
            EXPECT_EQ(result.exitCode, 1);
            // On failure nothing is written to standard output; only standard error carries the
            // message.
            EXPECT_EQ(result.out, QString());
            // The message names what was being read, "a versão" for versao and "a data" for data,
            // and repeats the path as it was given.
            const QString what = QString::fromLatin1(command) == u"versao"
                                     ? QStringLiteral("a versão")
                                     : QStringLiteral("a data");
            EXPECT_EQ(result.err, QStringLiteral("Não foi possível ler %1 do arquivo %2: %3\n")
                                      .arg(what, path, reason));
        }
    }
    // After the failures, a readable file with no version resource still exits 0 and prints 0, so
    // only unreadable files take the error path.
    const auto plain =
        runAtualizador({QStringLiteral("versao"), env.path(QStringLiteral("arquivo"))});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.out, u"0\n");
}

TEST(ProbingCommands, ComparaTellsForEachModuleWhetherItIsOffered) {
    testing_support::TestEnvironment env;
    // The help files come from our settings file in the program folder.
    env.writeAnsiFile(env.programFolder() + QStringLiteral("atualizador.ini"),
                      QStringLiteral("[Ajuda]\nArquivo1=manual.chm\n"));
    const QString executables = env.path(QStringLiteral("exe"));
    QDir().mkpath(executables);
    QFile::copy(kFixtures + QStringLiteral("modulo32.exe"),
                executables + QStringLiteral("/contabil.exe"));
    QFile::copy(kFixtures + QStringLiteral("modulo32.exe"),
                executables + QStringLiteral("/folha.exe"));
    QFile::copy(kFixtures + QStringLiteral("semversao.exe"),
                executables + QStringLiteral("/Proprio.exe"));
    touch(executables + QStringLiteral("/manual.chm"), QDateTime(QDate(2019, 1, 1), QTime(8, 0)));

    // Rows marked XX appear in every run, while rows marked SP or RJ depend on the state filter in
    // effect; download.exe does not appear in any of the outputs below.
    const QString catalogue = env.path(QStringLiteral("VERSAO.XML"));
    QFile file(catalogue);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        R"(<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><ROWDATA>)"
        R"(<ROW ARQUIVO="contabil.exe" DESCRICAO="A" VERSAO="8123" VERSAOSTR="8.1.2.3" ESTADO="XX"/>)"
        R"(<ROW ARQUIVO="folha.exe" DESCRICAO="B" VERSAO="8200" VERSAOSTR="8.2.0.0" ESTADO="XX"/>)"
        R"(<ROW ARQUIVO="novo.exe" DESCRICAO="C" VERSAO="100" VERSAOSTR="1.0.0" ESTADO="SP"/>)"
        R"(<ROW ARQUIVO="manual.chm" DESCRICAO="D" DATA="20240105" HORA="10:20:00" ESTADO="XX"/>)"
        R"(<ROW ARQUIVO="Proprio.exe" DESCRICAO="E" VERSAO="5" VERSAOSTR="5" ESTADO="XX"/>)"
        R"(<ROW ARQUIVO="rio.exe" DESCRICAO="F" VERSAO="7" VERSAOSTR="7" ESTADO="RJ"/>)"
        R"(<ROW ARQUIVO="download.exe" DESCRICAO="G" VERSAO="9" ESTADO="XX"/>)"
        R"(</ROWDATA></DATAPACKET>)");
    file.close();

    const auto result = runAtualizador({QStringLiteral("compara"), catalogue, executables,
                                        QStringLiteral("--estado"), QStringLiteral("SP"),
                                        QStringLiteral("--pasta-programa"), env.programFolder()});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, QStringLiteral("contabil.exe\t8.1.2.3\t8.1.2.3\tN\n"
                                         "folha.exe\t8.2.0.0\t8.1.2.3\tS\n"
                                         "novo.exe\t1.0.0\t\tS\n"
                                         "manual.chm\t05/01/2024 10:20\t01/01/2019 08:00\tN\n"
                                         "Proprio.exe\t\t\tN\n"));

    // Without --estado, the installation's own filter; on a terminal, the
    // columns are named first.
    env.writeAnsiFile(env.programFolder() + QStringLiteral("downloadftp.ini"),
                      QStringLiteral("[LOCAL]\nESTADO=RJ\n"));
    // ESTADO=RJ from downloadftp.ini takes the place of --estado, so rio.exe appears and novo.exe
    // (SP) does not. Running on a pseudo-terminal adds the header line.
    const auto installation = testing_support::runAtualizadorOnTerminal(
        {QStringLiteral("compara"), catalogue, executables, QStringLiteral("--pasta-programa"),
         env.programFolder()},
        QProcessEnvironment::systemEnvironment(), 60000, testing_support::TerminalStream::Output);
    EXPECT_EQ(installation.exitCode, 0) << installation.err.toStdString();
    EXPECT_EQ(installation.out,
              QStringLiteral("ARQUIVO\tVrs. / Data Web\tVrs. / Data PC\tAtualizar\n"
                             "contabil.exe\t8.1.2.3\t8.1.2.3\tN\n"
                             "folha.exe\t8.2.0.0\t8.1.2.3\tS\n"
                             "manual.chm\t05/01/2024 10:20\t01/01/2019 08:00\tN\n"
                             "Proprio.exe\t\t\tN\n"
                             "rio.exe\t7\t\tS\n"));

    // Without the program folder, no filter, and the tool says so; but an
    // executables folder beside VELT.INI is the installation's program folder.
    const QStringList withoutProgramFolder = {QStringLiteral("compara"), catalogue, executables};
    const auto none = runAtualizador(withoutProgramFolder);
    EXPECT_EQ(none.exitCode, 0) << none.err.toStdString();
    // Six lines: with no filter, both novo.exe (SP) and rio.exe (RJ) join the four rows common to
    // every run.
    EXPECT_EQ(none.out.count(QLatin1Char('\n')), 6) << none.out.toStdString();
    EXPECT_TRUE(none.err.startsWith(QStringLiteral("Aviso: não há downloadftp.ini em ")))
        << none.err.toStdString();
    // Copying both ini files and writing VELT.INI into the executables folder makes that folder
    // count as the program folder, so the RJ filter applies again and no warning is printed.
    for (const char* name : {"downloadftp.ini", "atualizador.ini"})
        QFile::copy(env.programFolder() + QLatin1String(name),
                    executables + QLatin1Char('/') + QLatin1String(name));
    env.writeAnsiFile(executables + QStringLiteral("/VELT.INI"), QStringLiteral("[VELT]\n"));
    const auto beside = runAtualizador(withoutProgramFolder);
    EXPECT_EQ(beside.err, QString());
    EXPECT_EQ(beside.out.toStdString(),
              QStringLiteral("contabil.exe\t8.1.2.3\t8.1.2.3\tN\n"
                             "folha.exe\t8.2.0.0\t8.1.2.3\tS\n"
                             "manual.chm\t05/01/2024 10:20\t01/01/2019 08:00\tN\n"
                             "Proprio.exe\t\t\tN\n"
                             "rio.exe\t7\t\tS\n")
                  .toStdString());
}

// The catalogue's names are joined to the executables folder: one with a
// folder in it is refused before anything outside is read, and values with
// tabs or line breaks stay in their column.
TEST(ProbingCommands, ComparaReadsNothingOutsideTheFolderAndKeepsItsColumns) {
    testing_support::TestEnvironment env;
    const QString executables = env.path(QStringLiteral("exe"));
    QDir().mkpath(executables);
    // contabil.exe is placed beside the executables folder, not in it, so it can only be reached
    // through "../".
    QFile::copy(kFixtures + QStringLiteral("modulo32.exe"),
                env.path(QStringLiteral("contabil.exe")));
    const QString catalogue = env.path(QStringLiteral("VERSAO.XML"));
    // Rewrites the catalogue before each run; the reader needs no XML declaration.
    const auto write = [&catalogue](const QByteArray& rows) {
        QFile file(catalogue);
        file.open(QIODevice::WriteOnly);
        file.write("<DATAPACKET Version=\"2.0\"><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>");
    };
    const QStringList arguments = {QStringLiteral("compara"), catalogue, executables,
                                   QStringLiteral("--pasta-programa"), env.programFolder()};

    // &#9; and &#10; decode to a tab and a line feed inside VERSAOSTR, and the second row tries to
    // leave the folder.
    write(R"(<ROW ARQUIVO="novo.exe" VERSAO="1" VERSAOSTR="1&#9;N&#10;folha.exe"/>)"
          R"(<ROW ARQUIVO="../contabil.exe" VERSAO="8123" VERSAOSTR="8.1.2.3"/>)");
    auto result = runAtualizador(arguments);
    // The whole run fails and prints nothing, not even the valid first row; the error names record
    // 2 and the ARQUIVO field.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, QString());
    EXPECT_TRUE(result.err.contains(QStringLiteral("registro 2, campo ARQUIVO")))
        << result.err.toStdString();

    write(R"(<ROW ARQUIVO="novo.exe" VERSAO="1" VERSAOSTR="1&#9;N&#10;folha.exe"/>)");
    result = runAtualizador(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The tab and the line feed are printed as the two-character escapes \t and \n, so the row
    // keeps its four columns and "folha.exe" cannot pass for a row of its own.
    EXPECT_EQ(result.out, QStringLiteral("novo.exe\t1\\tN\\nfolha.exe\t\tS\n"));
}

// Without the executables folder every module would be marked as missing.
TEST(ProbingCommands, ComparaRefusesAnExecutablesFolderItCannotRead) {
    testing_support::TestEnvironment env;
    const QString catalogue = env.path(QStringLiteral("VERSAO.XML"));
    QFile file(catalogue);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<DATAPACKET Version="2.0"><ROWDATA><ROW ARQUIVO="novo.exe" VERSAO="1"/>)"
               R"(</ROWDATA></DATAPACKET>)");
    file.close();

    // A missing path and a regular file (the catalogue itself) both fail before any row is
    // compared.
    const std::pair<QString, QString> cases[] = {
        {env.path(QStringLiteral("exe")), QStringLiteral("arquivo ou pasta não encontrado")},
        {catalogue, QStringLiteral("não é uma pasta")},
    };
    for (const auto& [folder, reason] : cases) {
        SCOPED_TRACE(folder.toStdString());
        const auto result =
            runAtualizador({QStringLiteral("compara"), catalogue, folder,
                            QStringLiteral("--pasta-programa"), env.programFolder()});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, QString());
        // One line naming the folder as given and the system's reason.
        EXPECT_EQ(result.err,
                  QStringLiteral("Não foi possível ler a pasta dos executáveis %1: %2\n")
                      .arg(folder, reason));
    }
}

} // namespace
