/*
 * Runs the atualizador tool's basic subcommands as a child process and checks exit codes and both
 * output streams exactly. catalogo reads a DATAPACKET XML catalogue and prints one tab-separated
 * line per record. agenda, caminho and ini read VELT.INI from the folder given with
 * --pasta-programa or, without it, from the tool's own folder. Helpers build process environments
 * that pin or remove the locale variables, since sizes are formatted by locale. In these tests
 * exit 0 is success, 1 a failure of the input and 2 a usage error.
 */
#include "support/CliRunner.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using testing_support::runAtualizador;

namespace {

// The environment with the locale variables given, all others unset.
QProcessEnvironment withLocale(const QString& lcAll, const QString& lang = {}) {
    // Starts from the parent's environment and drops LANG, LANGUAGE and every LC_ variable, so the
    // child's locale depends only on what is set here. Removing while iterating the list returned
    // by keys() leaves the loop unaffected.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : environment.keys()) {
        if (name == QLatin1String("LANG") || name == QLatin1String("LANGUAGE") ||
            name.startsWith(QLatin1String("LC_")))
            environment.remove(name);
    }
    // An empty argument leaves the variable unset rather than set to an empty value, so
    // withLocale({}) gives an environment with no locale variable at all.
    if (!lcAll.isEmpty())
        environment.insert(QStringLiteral("LC_ALL"), lcAll);
    if (!lang.isEmpty())
        environment.insert(QStringLiteral("LANG"), lang);
    return environment;
}

// Only LC_NUMERIC is set, to check that the number format follows that category even with LC_ALL
// and LANG absent.
QProcessEnvironment numericLocale(const QString& name) {
    QProcessEnvironment environment = withLocale({});
    environment.insert(QStringLiteral("LC_NUMERIC"), name);
    return environment;
}

// The C locale, under which the tests below expect the Brazilian number format.
QProcessEnvironment cLocale() {
    return withLocale(QStringLiteral("C"));
}

// Wraps the given ROW elements in a DATAPACKET/ROWDATA shell, writes them to VERSAO.XML in the
// test's temporary folder and returns that path.
QString writeCatalogue(const testing_support::TestEnvironment& env, const QByteArray& rows) {
    const QString path = env.path(QStringLiteral("VERSAO.XML"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(R"(<DATAPACKET Version="2.0"><ROWDATA>)" + rows + "</ROWDATA></DATAPACKET>");
    return path;
}

// The subcommands, each with a help line and an example.
const char* const kCommands[] = {
    "catalogo", "traduz-erro", "descompacta", "caminho",    "ini",       "versao", "data",
    "compara",  "repositorio", "baixar",      "baixar-ftp", "verificar", "agenda", "cripto"};

TEST(FoundationCommandsTest, CatalogoPrintsTheModuleListLines) {
    testing_support::TestEnvironment env;
    const QString path = env.path(QStringLiteral("VERSAO.XML"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // Three records: a full one, one with only a date and a time, and download.exe with neither.
    file.write(
        R"(<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><ROWDATA>)"
        R"(<ROW ARQUIVO="folha.exe" DESCRICAO="Folha" VERSAO="80100" VERSAOSTR="8.0.1.0" )"
        R"(DATA="20240105" HORA="10:20:00000" TAMANHO="2048.5" ESTADO="XX" DATAHORAUPLOAD="20240106T08:00:00000"/>)"
        R"(<ROW ARQUIVO="audesp.exe" DESCRICAO="Audesp" DATA="20231231" HORA="23:59" ESTADO="SP"/>)"
        R"(<ROW ARQUIVO="download.exe" DESCRICAO="Atualizador" ESTADO="XX"/>)"
        R"(</ROWDATA></DATAPACKET>)");
    file.close();

    // Expected lines, traced: records come sorted by file name, so audesp comes before folha.
    // download.exe is absent without --inicio. A missing VERSAO prints 0 and a missing VERSAOSTR
    // prints nothing. DATA and HORA become dd/MM/yyyy hh:mm, so 10:20:00000 shows as 10:20.
    // TAMANHO 2048.5 becomes 2.048,50Kb. The seventh column comes from DATAHORAUPLOAD when present
    // (06/01/2024); for audesp, which lacks it, it shows 31/12/2023.
    const auto check = runAtualizador({QStringLiteral("catalogo"), path}, cLocale());
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    EXPECT_EQ(
        check.out,
        QStringLiteral(
            "audesp.exe\tAudesp\t0\t\t31/12/2023 23:59\t0,00Kb\t31/12/2023\tSP\n"
            "folha.exe\tFolha\t80100\t8.0.1.0\t05/01/2024 10:20\t2.048,50Kb\t06/01/2024\tXX\n"));

    // With --estado RJ and --inicio two lines remain, and download.exe now appears and comes
    // first.
    const auto startup =
        runAtualizador({QStringLiteral("catalogo"), path, QStringLiteral("--estado"),
                        QStringLiteral("RJ"), QStringLiteral("--inicio")},
                       cLocale());
    EXPECT_EQ(startup.out.count(QLatin1Char('\n')), 2);
    EXPECT_TRUE(startup.out.startsWith(QStringLiteral("download.exe\tAtualizador\t")));
}

// Each bad packet must fail with exit 1 and nothing on standard output. The error names the file
// and then what is wrong: a non-numeric VERSAO and an ARQUIVO that leaves the folder are reported
// by record number and field, and a document with a DOCTYPE is refused as such.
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
    // The same path is rewritten for each case; opening a QFile WriteOnly truncates it, so nothing
    // of a longer earlier packet remains.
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

// Control characters in a field are escaped so the record stays on one line and tabs remain column
// separators. Tab, line feed and carriage return become \t, \n and \r, a literal backslash is
// doubled, and U+0085 and U+007F become \x with two hex digits. With no DATA and no TAMANHO, the
// record shows 30/12/1899 00:00 and 0,00Kb.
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
                                         "30/12/1899 00:00\t0,00Kb\t30/12/1899\tXX\n"));
}

// Days and times come from the [COFIG] section, split on ';'. The unknown day XYZ is dropped, and
// days are upper-cased. 8:00 and 08:00 merge into one 08:00. Both lists print sorted, each entry
// followed by ';'.
TEST(FoundationCommandsTest, AgendaPrintsTheScheduleAsItIsLoaded) {
    testing_support::TestEnvironment env;
    const QStringList programFolder = {QStringLiteral("--pasta-programa"), env.programFolder()};
    env.writeAnsiFile(env.programFolder() + QStringLiteral("VELT.INI"),
                      QStringLiteral("[COFIG]\nDownload_Semana=sex;seg;XYZ\n"
                                     "Download_Hora=12:30;8:00;08:00\n"));
    auto result = runAtualizador(QStringList{QStringLiteral("agenda")} + programFolder);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, QStringLiteral("SEG;SEX;\n08:00;12:30;\n"));

    // Without VELT.INI both lists are empty but the command still succeeds, printing two empty
    // lines.
    QFile::remove(env.programFolder() + QStringLiteral("VELT.INI"));
    result = runAtualizador(QStringList{QStringLiteral("agenda")} + programFolder);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, QStringLiteral("\n\n"));
}

TEST(FoundationCommandsTest, CaminhoAndIniUseTheGivenProgramFolder) {
    testing_support::TestEnvironment env;
    const QString folder = env.programFolder();
    env.writeAnsiFile(folder + QStringLiteral("VELT.INI"),
                      QStringLiteral("[VELT]\nAno=2024\nServidor=srv\nSO_Servidor=LINUX\n"
                                     "Caminho_Base_Dados=/dados/velt_8/\n"));
    const QStringList programFolder = {QStringLiteral("--pasta-programa"), folder};

    // The expected path joins Servidor and Caminho_Base_Dados with ':', writes velt_8 as VELT_8
    // and appends TABDEF; the code is given in lower case here.
    auto result = runAtualizador(QStringList{QStringLiteral("caminho"), QStringLiteral("tb")} +
                                 programFolder);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, QStringLiteral("srv:/dados/VELT_8/TABDEF/\n"));

    // ini prints the program folder as given, followed by a newline.
    result = runAtualizador(QStringList{QStringLiteral("ini")} + programFolder);
    EXPECT_EQ(result.out, folder + QLatin1Char('\n'));

    // Ano=x is not an integer, so resolving DA fails with exit 1 and a message naming the code,
    // the INI file and the bad value.
    env.writeAnsiFile(folder + QStringLiteral("VELT.INI"),
                      QStringLiteral("[VELT]\nAno=x\nServidor=srv\nDiretorio_Servidor=/velt/\n"));
    result = runAtualizador(QStringList{QStringLiteral("caminho"), QStringLiteral("DA")} +
                            programFolder);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, QStringLiteral("Não foi possível resolver o código DA com o %1VELT.INI: "
                                         "'x' não é um valor inteiro válido\n")
                              .arg(folder));
}

// Without VELT.INI every key takes its default: the tool says so, naming the
// folder it looked in, and how to give the right one. A path that depends on
// a key without a value is an error naming the key, never a folder below the
// working folder.
TEST(FoundationCommandsTest, CaminhoAndIniWarnWithoutVeltIni) {
    testing_support::TestEnvironment env;
    // The tool's own folder, taken from ATUALIZADOR_BIN, is where it looks without
    // --pasta-programa. The test requires that folder to have no VELT.INI, otherwise the expected
    // warning would not appear.
    const QString toolFolder =
        QFileInfo(qEnvironmentVariable("ATUALIZADOR_BIN")).absolutePath() + QLatin1Char('/');
    ASSERT_FALSE(QFileInfo::exists(toolFolder + QStringLiteral("VELT.INI")));
    const QString defaults = QStringLiteral(": valem os valores padrão das suas chaves.");
    const auto ini = runAtualizador({QStringLiteral("ini")});
    EXPECT_EQ(ini.exitCode, 0);
    EXPECT_EQ(ini.out, toolFolder + QLatin1Char('\n'));
    EXPECT_EQ(ini.err, QStringLiteral("Aviso: não há VELT.INI na pasta do atualizador, ") +
                           toolFolder + defaults +
                           QStringLiteral(" Informe a pasta do programa com --pasta-programa.\n"));

    // Here the warning names the given folder rather than the tool's. The error follows it on
    // standard error, and standard output stays empty.
    const auto tabdef = runAtualizador({QStringLiteral("caminho"), QStringLiteral("TD"),
                                        QStringLiteral("--pasta-programa"), env.programFolder()});
    EXPECT_EQ(tabdef.exitCode, 1);
    EXPECT_EQ(tabdef.out, QString());
    EXPECT_TRUE(tabdef.err.startsWith(QStringLiteral("Aviso: não há VELT.INI na pasta ") +
                                      env.programFolder() + defaults + QLatin1Char('\n')))
        << tabdef.err.toStdString();
    EXPECT_TRUE(tabdef.err.contains(QStringLiteral("A chave Caminho_Base_Dados da seção VELT")))
        << tabdef.err.toStdString();
}

// --pasta-programa is checked before use: a missing path and a regular file each give their own
// reason, with exit 1 and nothing on standard output.
TEST(FoundationCommandsTest, AProgramFolderThatIsNotAFolderIsRefused) {
    testing_support::TestEnvironment env;
    env.writeAnsiFile(env.path(QStringLiteral("arquivo")), QStringLiteral("x"));
    const std::pair<QString, QString> cases[] = {
        {env.path(QStringLiteral("falta")), QStringLiteral("arquivo ou pasta não encontrado")},
        {env.path(QStringLiteral("arquivo")), QStringLiteral("não é uma pasta")},
    };
    for (const auto& [folder, reason] : cases) {
        const auto result =
            runAtualizador({QStringLiteral("ini"), QStringLiteral("--pasta-programa"), folder});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, QString());
        EXPECT_EQ(result.err, QStringLiteral("Não foi possível ler a pasta do programa %1: %2\n")
                                  .arg(folder, reason));
    }
}

// The family's installations are Brazilian: without a locale of the user's
// own the sizes are written as in Brazil.
TEST(FoundationCommandsTest, CatalogoWritesBrazilianNumbersUnlessTheLocaleAsksOtherwise) {
    testing_support::TestEnvironment env;
    const QString path = writeCatalogue(
        env, R"(<ROW ARQUIVO="a.exe" DESCRICAO="A" TAMANHO="2345.75" ESTADO="XX"/>)");
    // C, POSIX, C.UTF-8 and no locale at all each give the Brazilian 2.345,75Kb, as does pt_BR.
    // en_US gives 2,345.75Kb whether set in LC_ALL, in LANG or only in LC_NUMERIC.
    const std::pair<QProcessEnvironment, QString> cases[] = {
        {withLocale(QStringLiteral("C")), QStringLiteral("2.345,75Kb")},
        {withLocale(QStringLiteral("POSIX")), QStringLiteral("2.345,75Kb")},
        {withLocale({}, QStringLiteral("C.UTF-8")), QStringLiteral("2.345,75Kb")},
        {withLocale({}), QStringLiteral("2.345,75Kb")},
        {withLocale(QStringLiteral("pt_BR.UTF-8")), QStringLiteral("2.345,75Kb")},
        {withLocale(QStringLiteral("en_US.UTF-8")), QStringLiteral("2,345.75Kb")},
        {withLocale({}, QStringLiteral("en_US.UTF-8")), QStringLiteral("2,345.75Kb")},
        {numericLocale(QStringLiteral("en_US.UTF-8")), QStringLiteral("2,345.75Kb")},
    };
    for (const auto& [environment, size] : cases) {
        SCOPED_TRACE(size.toStdString());
        const auto result = runAtualizador({QStringLiteral("catalogo"), path}, environment);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        // Column 5, counted from zero, is the size. value() returns an empty string when the line
        // has fewer columns, so a short line fails the comparison instead of indexing past the
        // end.
        EXPECT_EQ(result.out.split(QLatin1Char('\t')).value(5), size) << result.out.toStdString();
    }
}

// Each reason in Portuguese, naming the file, the toolkit's own XML texts
// included.
TEST(FoundationCommandsTest, CatalogoSaysWhyItCannotReadAFile) {
    // Each unreadable input has its own message. A missing file fails to open, and a folder or a
    // FIFO is refused as not a regular file. Whitespace-only content counts as empty, and non-XML
    // text reports the parser's line, column and reason.
    testing_support::TestEnvironment env;
    QDir().mkpath(env.path(QStringLiteral("pasta")));
    const QString pipe = env.path(QStringLiteral("fila.xml"));
    // A named pipe gives the tool a non-regular file; ASSERT stops the test if it cannot be made,
    // since that case would then test nothing.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    env.writeAnsiFile(env.path(QStringLiteral("vazio.xml")), QStringLiteral("\n  \n"));
    env.writeAnsiFile(env.path(QStringLiteral("texto.xml")), QStringLiteral("isto não é xml"));
    const QString unread = QStringLiteral("O catálogo de versões %1 não pôde ser lido: ");
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("falta.xml"), QStringLiteral("Não foi possível abrir o catálogo de versões "
                                                     "%1: arquivo ou pasta não encontrado")},
        {QStringLiteral("pasta"),
         QStringLiteral("O catálogo de versões %1 não é um arquivo comum.")},
        {QStringLiteral("fila.xml"),
         QStringLiteral("O catálogo de versões %1 não é um arquivo comum.")},
        {QStringLiteral("vazio.xml"), unread + QStringLiteral("o arquivo está vazio.")},
        {QStringLiteral("texto.xml"),
         unread + QStringLiteral("XML malformado na linha 1, coluna 1 (Etiqueta inicial "
                                 "esperada.).")},
    };
    // The whole of standard error is compared, so each message must be exactly one line.
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name.toStdString());
        const QString path = env.path(name);
        const auto result = runAtualizador({QStringLiteral("catalogo"), path});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, QString());
        EXPECT_EQ(result.err, message.arg(path) + QLatin1Char('\n'));
    }
}

// "--help", "-h" and "ajuda" list every subcommand with what it does and an
// example; "SUBCOMANDO --help" and "ajuda SUBCOMANDO" tell of one.
TEST(FoundationCommandsTest, HelpTellsWhatEachSubcommandDoes) {
    // Each of the three help spellings must succeed with nothing on standard error. The output
    // must list every entry of kCommands on a line indented by two spaces, along with an example
    // line for it.
    for (const char* option : {"--help", "-h", "ajuda"}) {
        SCOPED_TRACE(option);
        const auto result = runAtualizador({QString::fromLatin1(option)});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, QString());
        for (const char* command : kCommands) {
            const QString name = QString::fromLatin1(command);
            EXPECT_TRUE(result.out.contains(QStringLiteral("\n  %1 ").arg(name))) << command;
            EXPECT_TRUE(result.out.contains(QStringLiteral("Exemplo: atualizador %1 ").arg(name)))
                << command;
        }
    }
    // Per-command help splits on newline into four parts: usage, a description line, an example,
    // and the empty remainder after the final newline.
    for (const char* command : kCommands) {
        const QString name = QString::fromLatin1(command);
        for (const QStringList& arguments : {QStringList{name, QStringLiteral("--help")},
                                             QStringList{QStringLiteral("ajuda"), name}}) {
            SCOPED_TRACE(arguments.join(u' ').toStdString());
            const auto result = runAtualizador(arguments);
            EXPECT_EQ(result.exitCode, 0);
            const QStringList lines = result.out.split(QLatin1Char('\n'));
            ASSERT_EQ(lines.size(), 4) << result.out.toStdString();
            EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Uso: atualizador %1").arg(name)));
            EXPECT_FALSE(lines[1].isEmpty());
            EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Exemplo: atualizador %1 ").arg(name)));
        }
    }
}

TEST(FoundationCommandsTest, WrongUsageIsExplained) {
    const auto result = runAtualizador({QStringLiteral("caminho")});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains(QStringLiteral("Uso: atualizador caminho CODIGO")));
    EXPECT_TRUE(result.err.contains(QStringLiteral("Exemplo: atualizador caminho ")));
    // An empty argument is a usage error with exit 2, naming the subcommand.
    const auto empty = runAtualizador({QStringLiteral("versao"), QString()});
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_TRUE(empty.err.startsWith(QStringLiteral("atualizador versao: argumento vazio\n")));
    // An unknown name is the same usage error whether run directly or asked about through ajuda,
    // and the message points to --help.
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("nada")},
          QStringList{QStringLiteral("ajuda"), QStringLiteral("nada")}}) {
        const auto unknown = runAtualizador(arguments);
        EXPECT_EQ(unknown.exitCode, 2);
        EXPECT_TRUE(unknown.err.startsWith(QStringLiteral("Subcomando desconhecido: nada\n")));
        EXPECT_TRUE(unknown.err.contains(QStringLiteral("atualizador --help")));
    }
    // Running with no arguments at all is also a usage error.
    EXPECT_EQ(runAtualizador({}).exitCode, 2);
}

} // namespace
