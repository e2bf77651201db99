/*
 * Checks how one row of the module list is evaluated against a catalogue and the files of an
 * executables folder, and that evaluating a whole list on several threads gives the same results.
 * The fixture copies probe files, or writes one-byte files with a chosen modification time, into a
 * temporary folder. It builds the catalogue with catalogue() and calls evaluateModuleRow through
 * evaluate(), which collects status texts. The last tests cover ExecutablesFolder's lookup
 * regardless of letter case and the refusal of names that lead out of the folder.
 */
#include "core/discovery/ModuleRowEvaluation.h"

#include "core/discovery/Catalogue.h"
#include "core/discovery/ModuleComparison.h"
#include "core/discovery/ModuleListEvaluation.h"
#include "core/support/Error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// VELT_SOURCE_DIR_PATH is a macro pasted in front of the literal, so the fixtures are found in the
// source tree wherever the test runs.
const QString kFixtures = QStringLiteral(VELT_SOURCE_DIR_PATH "/tests/fixtures/probe/");
// Names passed as help files: an installed one is not marked even when it is older than the web
// time.
const QStringList kHelpFiles = {QStringLiteral("ajuda.chm")};

// A catalogue row: file name, VERSAO, VERSAOSTR; published on 05/03/2024 14:07.
struct Published {
    QString arquivo;
    QString versao;
    QString versaoStr;
};

// Every row gets the same DATA, HORA, TAMANHO, ESTADO XX and upload time, so rows differ only in
// the name and the two version values. The text is encoded to UTF-8 to match its declaration.
core::Catalogue catalogue(const QList<Published>& rows) {
    QString packet = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DATAPACKET Version=\"2.0\"><METADATA/>"
        "<ROWDATA>");
    for (const Published& row : rows)
        packet += QStringLiteral("<ROW ARQUIVO=\"%1\" DESCRICAO=\"Módulo %1\" VERSAO=\"%2\" "
                                 "VERSAOSTR=\"%3\" DATA=\"20240305\" HORA=\"14:07:00\" "
                                 "TAMANHO=\"1234.5\" ESTADO=\"XX\" "
                                 "DATAHORAUPLOAD=\"20240306T09:30:00000\"/>")
                      .arg(row.arquivo, row.versao, row.versaoStr);
    packet += QStringLiteral("</ROWDATA></DATAPACKET>");
    return core::Catalogue::fromPacket(packet.toUtf8());
}

class ModuleRowEvaluation : public testing::Test {
protected:
    QString folder() const { return m_folder.path() + QLatin1Char('/'); }

    // Copies a probe fixture under the given name. QFile::copy fails if that name already exists,
    // which is why the version test removes the previous file first.
    void install(const QString& name, const QString& fixture) {
        ASSERT_TRUE(QFile::copy(kFixtures + fixture, folder() + name));
    }
    // Writes a one-byte file and sets its modification time, giving a date-stamped module a known
    // local write time. Opening for writing truncates a file left by an earlier case.
    void install(const QString& name, const QDateTime& written) {
        QFile file(folder() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.flush();
        ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    }

    // Evaluates the row of name; the status texts shown go to m_status.
    core::ModuleRow evaluate(const core::Catalogue& catalogue, const QString& name) {
        // Every cell after the description starts empty, so each one the evaluation fills is
        // visible. The C locale passed below fixes the size text to 1,234.50Kb.
        core::ModuleRow row{false, name, QStringLiteral("Descrição"), {}, {}, {}, {}};
        const bool marked = core::evaluateModuleRow(
            row, catalogue, core::ExecutablesFolder(folder()), kHelpFiles,
            [this](const QString& status) { m_status.append(status); }, QLocale::c());
        // The returned mark must agree with the tick the call leaves on the row.
        EXPECT_EQ(marked, row.checked);
        return row;
    }

    QTemporaryDir m_folder;
    QStringList m_status;
};

TEST_F(ModuleRowEvaluation, VersionNumberedModuleIsMarkedWhenTheDigitsDifferEitherWay) {
    struct Case {
        const char* fixture;
        const char* versao;
        const char* local;
        bool marked;
    };
    const Case cases[] = {
        {"modulo32.exe", "8123", "8.1.2.3", false},
        {"modulo32.exe", "8124", "8.1.2.3", true},
        {"modulo32.exe", "8122", "8.1.2.3", true}, // installed newer: marked too
        // 1.0.12.5 and 1.0.1.25 run together the same way.
        {"modulo64.dll", "10125", "1.0.12.5", false},
        {"semversao.exe", "8123", "0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.versao);
        // Removed first, since the copy would not overwrite the previous case's file.
        QFile::remove(folder() + QStringLiteral("contabil.exe"));
        install(QStringLiteral("contabil.exe"), QString::fromLatin1(c.fixture));
        const auto published = catalogue(
            {{QStringLiteral("contabil.exe"), QString::fromLatin1(c.versao), QStringLiteral("V")}});
        const core::ModuleRow row = evaluate(published, QStringLiteral("contabil.exe"));
        EXPECT_EQ(row.checked, c.marked);
        EXPECT_EQ(row.webVersion, u"V");
        EXPECT_EQ(row.localVersion, QString::fromLatin1(c.local));
        EXPECT_EQ(row.webSize, u"1,234.50Kb");
        EXPECT_EQ(row.uploadDate, u"06/03/2024");
    }
}

TEST_F(ModuleRowEvaluation, DateStampedModuleIsMarkedWhenTheWebTimeIsLaterToTheMinute) {
    struct Case {
        QDateTime written;
        const char* local;
        bool marked;
    };
    const QDate day(2024, 3, 5);
    // The web time is 05/03/2024 14:07. A file is marked only when its write time, cut to the
    // minute, is earlier: 14:06:59 is earlier, while 14:07:59 and 14:08 are not.
    const Case cases[] = {
        {QDateTime(day, QTime(14, 6, 59)), "05/03/2024 14:06", true},
        {QDateTime(day, QTime(14, 7, 59)), "05/03/2024 14:07", false},
        {QDateTime(day, QTime(14, 8)), "05/03/2024 14:08", false},
        {QDateTime(QDate(2019, 1, 1), QTime(8, 0)), "01/01/2019 08:00", true},
    };
    // VERSAO 0 makes the record date-stamped, so webVersion shows the web date and time instead of
    // the empty VERSAOSTR.
    const auto published = catalogue({{QStringLiteral("relatorio.rpt"), QStringLiteral("0"), {}}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local);
        install(QStringLiteral("relatorio.rpt"), c.written);
        const core::ModuleRow row = evaluate(published, QStringLiteral("relatorio.rpt"));
        EXPECT_EQ(row.checked, c.marked);
        EXPECT_EQ(row.webVersion, u"05/03/2024 14:07");
        EXPECT_EQ(row.localVersion, QString::fromLatin1(c.local));
    }
}

TEST_F(ModuleRowEvaluation, MissingModuleIsMarkedWithItsOwnWebCells) {
    const auto published =
        catalogue({{QStringLiteral("novo.exe"), QStringLiteral("0"), QStringLiteral("Versão nova")},
                   {QStringLiteral("ajuda.chm"), QStringLiteral("0"), {}},
                   {QStringLiteral("Maiusculo.exe"), QStringLiteral("1"), {}}});
    // novo.exe is not installed, so it is marked with the catalogue's own version, size and upload
    // cells, an empty local version, and no status text.
    const core::ModuleRow row = evaluate(published, QStringLiteral("novo.exe"));
    EXPECT_TRUE(row.checked);
    EXPECT_EQ(row.webVersion, u"Versão nova");
    EXPECT_EQ(row.localVersion, QString());
    EXPECT_EQ(row.uploadDate, u"06/03/2024");
    // The help-file exception and the lower-case lookup apply to installed files only.
    EXPECT_TRUE(evaluate(published, QStringLiteral("ajuda.chm")).checked);
    EXPECT_TRUE(evaluate(published, QStringLiteral("Maiusculo.exe")).checked);
    EXPECT_TRUE(m_status.isEmpty());
}

TEST_F(ModuleRowEvaluation, InstalledHelpFileIsNeverMarked) {
    // Written in 2019, well before the web time, yet not marked because ajuda.chm is in
    // kHelpFiles.
    install(QStringLiteral("ajuda.chm"), QDateTime(QDate(2019, 1, 1), QTime(8, 0)));
    const auto published = catalogue({{QStringLiteral("ajuda.chm"), QStringLiteral("0"), {}}});
    const core::ModuleRow row = evaluate(published, QStringLiteral("ajuda.chm"));
    EXPECT_FALSE(row.checked);
    EXPECT_EQ(row.localVersion, u"01/01/2019 08:00");
}

TEST_F(ModuleRowEvaluation, InstalledModuleWithAnUpperCaseRecordStaysBlank) {
    install(QStringLiteral("Maiusculo.exe"), QStringLiteral("semversao.exe"));
    const auto published =
        catalogue({{QStringLiteral("Maiusculo.exe"), QStringLiteral("8123"), QStringLiteral("V")}});
    // The file is installed, but its record's name has upper-case letters. The row gets a status
    // text with the name in upper case, but no cells and no tick.
    const core::ModuleRow row = evaluate(published, QStringLiteral("Maiusculo.exe"));
    EXPECT_FALSE(row.checked);
    EXPECT_EQ(row.webVersion, QString());
    EXPECT_EQ(row.localVersion, QString());
    EXPECT_EQ(row.webSize, QString());
    EXPECT_EQ(m_status, QStringList{QStringLiteral("Verificando Arquivo: MAIUSCULO.EXE")});
}

TEST_F(ModuleRowEvaluation, InstalledFileIsFoundWhateverTheCaseOfItsName) {
    install(QStringLiteral("CONTABIL.EXE"), QStringLiteral("modulo32.exe"));
    const auto published =
        catalogue({{QStringLiteral("contabil.exe"), QStringLiteral("8123"), QStringLiteral("V")}});
    // The trailing blank and the upper-case file on disk still match. The file is compared, and
    // equal versions leave the row unmarked.
    const core::ModuleRow row = evaluate(published, QStringLiteral("contabil.exe "));
    EXPECT_FALSE(row.checked);
    EXPECT_EQ(row.localVersion, u"8.1.2.3");
    EXPECT_EQ(m_status, QStringList{QStringLiteral("Verificando Arquivo: CONTABIL.EXE")});
}

// The rows evaluated on several threads come out as one after the other:
// same cells, ticks and status texts, in order.
TEST_F(ModuleRowEvaluation, ListEvaluatedOnSeveralThreadsMatchesOneAfterTheOther) {
    QList<Published> published;
    QList<core::ModuleRow> rows;
    // i mod 3 picks the case. A remainder of 0 copies the version fixture, under an upper-case
    // name when i is a multiple of 6. A remainder of 1 writes a file dated 14:(i mod 20). A
    // remainder of 2 leaves the module missing. Odd i publish 8123 and even i publish 8124, so
    // versions both match and differ.
    for (int i = 0; i < 300; ++i) {
        const QString name = QStringLiteral("modulo%1.exe").arg(i);
        published.append({name, i % 2 ? QStringLiteral("8123") : QStringLiteral("8124"),
                          QStringLiteral("8.1.2.3")});
        if (i % 3 == 0)
            install(i % 6 ? name : name.toUpper(), QStringLiteral("modulo32.exe"));
        else if (i % 3 == 1)
            install(name, QDateTime(QDate(2024, 3, 5), QTime(14, i % 20)));
        rows.append({false, name, QStringLiteral("Módulo"), {}, {}, {}, {}});
    }
    const core::Catalogue list = catalogue(published);
    const core::ExecutablesFolder executables(folder());
    // take(i, {}) returns row i's outcome. Each outcome is compared with a direct
    // evaluateModuleRow call on a copy of the same row, so the threaded results must match in
    // every cell, tick and status text.
    core::ModuleListEvaluation evaluation(rows, list, executables, kHelpFiles);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        core::ModuleRow expected = rows[i];
        // Holds the status text sent by the direct call, or nothing if none was sent.
        std::optional<QString> status;
        const bool marked =
            core::evaluateModuleRow(expected, list, executables, kHelpFiles,
                                    [&status](const QString& text) { status = text; });
        const auto& outcome = evaluation.take(i, {});
        ASSERT_FALSE(outcome.error);
        EXPECT_EQ(outcome.marked, marked) << i;
        EXPECT_EQ(outcome.status, status) << i;
        EXPECT_EQ(outcome.row.localVersion, expected.localVersion) << i;
        EXPECT_EQ(outcome.row.webVersion, expected.webVersion) << i;
        EXPECT_EQ(outcome.row.webSize, expected.webSize) << i;
        EXPECT_EQ(outcome.row.uploadDate, expected.uploadDate) << i;
        EXPECT_EQ(outcome.row.checked, expected.checked) << i;
    }
}

// One listing of the folder serves every look-up of a check.
TEST(ExecutablesFolderTest, FindsEachModuleWhateverTheCaseOfItsName) {
    QTemporaryDir root;
    const QString folder = root.path() + QLatin1Char('/');
    // Three files, each named in a different letter case, plus a directory whose name looks like a
    // module.
    for (const char* name : {"CONTABIL.EXE", "folha.exe", "Ajuda.CHM"}) {
        QFile file(folder + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("pasta.exe")));
    const core::ExecutablesFolder executables(folder);
    // modulePath trims the name and matches it whatever its letter case, returning the path with
    // the name as it is on disk. It returns nothing for a directory or an absent file.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"contabil.exe", folder + QStringLiteral("CONTABIL.EXE")},
        {"folha.exe ", folder + QStringLiteral("folha.exe")},
        {"ajuda.chm", folder + QStringLiteral("Ajuda.CHM")},
        {"FOLHA.EXE", folder + QStringLiteral("folha.exe")},
        {"pasta.exe", std::nullopt},
        {"outro.exe", std::nullopt},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(executables.modulePath(QLatin1String(name)), expected) << name;
}

// A name of the module list becomes a path: one that leads out of the
// executables folder is refused before any file outside is looked at.
TEST(ModuleOutsideTheFolder, IsRefused) {
    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/exe/");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(kFixtures + QStringLiteral("modulo32.exe"),
                            root.path() + QStringLiteral("/contabil.exe")));
    core::CatalogueRecord record;
    record.versao = 8123;
    // Each name climbs out of folder: by ../, by ..\, by .. with a trailing blank, or by ../..
    // after a subfolder. Both calls must throw, even though contabil.exe really does sit one level
    // up.
    for (const QString& name :
         {QStringLiteral("../contabil.exe"), QStringLiteral("..\\contabil.exe"),
          QStringLiteral(".. "), QStringLiteral("x/../../contabil.exe")}) {
        record.arquivo = name;
        EXPECT_THROW(core::installedModulePath(folder, name), core::Error) << name.toStdString();
        EXPECT_THROW(core::compareModule(record, folder, name), core::Error) << name.toStdString();
    }
    // A row that names no file has no installed file.
    EXPECT_EQ(core::installedModulePath(folder, QString()), std::nullopt);
    EXPECT_EQ(core::installedModulePath(folder, QStringLiteral(" ")), std::nullopt);
}

} // namespace
