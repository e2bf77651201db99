/*
 * Exercises the installer's 7z extraction on real files in a temporary folder. Descompacta unpacks
 * into a target folder, reports progress through ExtractionCallbacks, and returns false or throws
 * core::Error; extractArchive throws ArchiveFormatError with the reason. Archives come either from
 * the 7z command run over the source folder, or from writeSevenZip, which uses libarchive to store
 * names and symbolic links exactly as given, with backslashes, drive letters and paths leading
 * out. Each test gets a fresh root holding origem and destino, and targetEntries lists everything
 * left in the target so a test can prove nothing stray was written.
 */
#include "core/install/ArchiveExtraction.h"

#include "platform/Utf8Names.h"
#include "support/FileContents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

using testing_support::fileBytes;
using testing_support::writeFileBytes;

namespace {

// Folder of prepared files; its modulo32.exe is put in front of an archive, or offered alone, as a
// Windows program.
const QString kFixtures = QStringLiteral(VELT_SOURCE_DIR_PATH "/tests/fixtures/probe/");

// Gives the same bytes on every run because the generator is seeded with 7. fillRange writes
// size/4 words, so the sizes passed here, 300000 and 100000, are multiples of four. Random bytes
// barely compress, which keeps each archive about as large as its content.
QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// A member of an archive written here: names and links exactly as given,
// which the 7z command would not store.
struct Member {
    QString name;
    QByteArray content;
    QString linkTarget; // a symbolic link when not empty
};

// Writes each member in order with permissions 0644. A regular file gets its size and content; a
// link gets its target and no data, since its content is empty. Names go in as wide strings, so
// backslashes and accents reach the archive unchanged.
void writeSevenZip(const QString& path, const QList<Member>& members) {
    // This program runs in the C locale; the archive stores names as Unicode.
    const platform::Utf8NamesScope utf8Names;
    archive* writer = archive_write_new();
    archive_write_set_format_7zip(writer);
    // An ASSERT in a void helper only leaves this helper, with no archive written; the calling
    // test then fails on its own checks.
    ASSERT_EQ(archive_write_open_filename(writer, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const Member& member : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_copy_pathname_w(entry, member.name.toStdWString().c_str());
        if (member.linkTarget.isEmpty()) {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, member.content.size());
        } else {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_copy_symlink_w(entry, member.linkTarget.toStdWString().c_str());
        }
        archive_entry_set_perm(entry, 0644);
        archive_write_header(writer, entry);
        archive_write_data(writer, member.content.constData(), size_t(member.content.size()));
        archive_entry_free(entry);
    }
    // Closed before it is freed, so the archive is finished on disk before the test reads it.
    archive_write_close(writer);
    archive_write_free(writer);
}

// The 7z command, as the maker packs the modules.
void run7z(const QString& folder, const QStringList& arguments) {
    // Started in the folder given, so the paths passed are taken relative to it. A run longer than
    // a minute, or a non-zero exit, fails the calling test and shows the command's output.
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("7z"), arguments);
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString();
}

class ArchiveExtraction : public testing::Test {
protected:
    // Creates both folders inside the fresh temporary root before each test.
    void SetUp() override {
        QDir().mkpath(source());
        QDir().mkpath(target());
    }

    QString path(const QString& relative) const { return m_root.filePath(relative); }
    QString source() const { return path(QStringLiteral("origem")); }
    QString target() const { return path(QStringLiteral("destino")); }

    // Packs the source folder with the 7z command, as a 7z archive whatever
    // the name unless the options say otherwise.
    QString packSource(const QString& name, const QStringList& options = {QStringLiteral("-t7z")}) {
        // The command line is "a -bd", then the options, the archive path and ".", so every member
        // is named relative to the source folder; with the default -t7z, modulos.zip below is
        // still a 7z archive.
        const QString archive = path(name);
        run7z(source(), QStringList{QStringLiteral("a"), QStringLiteral("-bd")} + options +
                            QStringList{archive, QStringLiteral(".")});
        return archive;
    }

    // Hidden and system entries are listed too, so a leftover temporary file would show up.
    QStringList targetEntries() const {
        return QDir(target()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System |
                                        QDir::Hidden);
    }

    QTemporaryDir m_root;
};

TEST_F(ArchiveExtraction, UnpacksARealArchiveRecreatingFoldersAndReplacingFiles) {
    const QByteArray large = randomBytes(300000);
    writeFileBytes(source() + QStringLiteral("/sub/interna/leia.txt"), "novo texto");
    writeFileBytes(source() + QStringLiteral("/modulo.exe"), large);
    writeFileBytes(source() + QStringLiteral("/vazio.txt"), {});
    // A fixed time set on the packed program, to check that it reaches the extracted copy.
    const QDateTime published(QDate(2020, 1, 2), QTime(3, 4, 5));
    {
        QFile file(source() + QStringLiteral("/modulo.exe"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(published, QFileDevice::FileModificationTime);
    }
    const QString archive = packSource(QStringLiteral("modulos.zip"));
    // The installed program is replaced and keeps its permissions; other files stay.
    writeFileBytes(target() + QStringLiteral("/modulo.exe"), "antigo");
    QFile::setPermissions(target() + QStringLiteral("/modulo.exe"),
                          QFile::permissions(target() + QStringLiteral("/modulo.exe")) |
                              QFileDevice::ExeOwner);
    writeFileBytes(target() + QStringLiteral("/outro.txt"), "fica");

    // Starts at -1 so that a missing opened call shows as a mismatch.
    qint64 total = -1;
    QStringList started;
    qint64 lastPosition = 0;
    bool ordered = true;
    core::ExtractionCallbacks callbacks;
    callbacks.opened = [&](qint64 size) {
        total = size;
    };
    callbacks.memberStarted = [&](const QString& name, qint64 size) {
        started.append(name + QLatin1Char(':') + QString::number(size));
    };
    callbacks.progress = [&](const QString&, qint64 archivePosition, qint64 memberPosition) {
        // Stays true only while archive positions never move back and each member position is at
        // most the archive position.
        ordered = ordered && archivePosition >= lastPosition && memberPosition <= archivePosition;
        lastPosition = archivePosition;
    };
    ASSERT_TRUE(core::Descompacta(target(), archive, callbacks));

    EXPECT_EQ(fileBytes(target() + QStringLiteral("/sub/interna/leia.txt")), "novo texto");
    EXPECT_EQ(fileBytes(target() + QStringLiteral("/modulo.exe")), large);
    EXPECT_TRUE(QFileInfo::exists(target() + QStringLiteral("/vazio.txt")));
    EXPECT_EQ(fileBytes(target() + QStringLiteral("/outro.txt")), "fica");
    EXPECT_TRUE(QFile::permissions(target() + QStringLiteral("/modulo.exe")) &
                QFileDevice::ExeOwner);
    EXPECT_EQ(QFileInfo(target() + QStringLiteral("/modulo.exe")).lastModified(), published);
    // The sum of the member sizes: 300000 for modulo.exe, 10 for "novo texto" and 0 for vazio.txt,
    // giving 300010.
    EXPECT_EQ(total, large.size() + 10);
    EXPECT_EQ(lastPosition, total);
    EXPECT_TRUE(ordered);
    // Member names use forward slashes and carry their sizes, here 10 bytes.
    EXPECT_TRUE(started.contains(QStringLiteral("sub/interna/leia.txt:10")));
    EXPECT_TRUE(started.contains(QStringLiteral("modulo.exe:300000")));
    // Nothing is left of the new files beside the replaced ones.
    EXPECT_EQ(targetEntries(),
              (QStringList{QStringLiteral("modulo.exe"), QStringLiteral("outro.txt"),
                           QStringLiteral("sub"), QStringLiteral("vazio.txt")}));
}

// A copy of sleep keeps running from the target folder while a member of the same name is
// extracted over it; the new bytes must land and the process must keep running.
TEST_F(ArchiveExtraction, ReplacesAProgramThatIsRunning) {
    const QString program = target() + QStringLiteral("/dorme");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    QProcess running;
    running.start(program, {QStringLiteral("60")});
    ASSERT_TRUE(running.waitForStarted());
    writeSevenZip(path(QStringLiteral("dorme.7z")),
                  {{QStringLiteral("dorme"), QByteArray("nova versão"), {}}});

    // Called without callbacks.
    EXPECT_TRUE(core::Descompacta(target(), path(QStringLiteral("dorme.7z"))));
    EXPECT_EQ(fileBytes(program), QByteArray("nova versão"));
    EXPECT_EQ(running.state(), QProcess::Running);
    running.kill();
    running.waitForFinished();
}

TEST_F(ArchiveExtraction, OpensSevenZipSelfExtractingPrograms) {
    writeFileBytes(source() + QStringLiteral("/leia.txt"), "de dentro");
    // A real one made by the 7z command: a Linux stub larger than the window
    // in which the archive library itself looks for the archive.
    const QString linuxProgram =
        packSource(QStringLiteral("pacote_linux.exe"), {QStringLiteral("-sfx")});
    // A Windows program followed by the archive, as Windows self-extracting
    // programs are made.
    const QString archive = packSource(QStringLiteral("pacote.7z"));
    // Named with an upper-case EXE extension, which extraction must still accept.
    const QString windowsProgram = path(QStringLiteral("pacote_windows.EXE"));
    // The fixture program's bytes followed by the whole 7z archive.
    writeFileBytes(windowsProgram,
                   fileBytes(kFixtures + QStringLiteral("modulo32.exe")) + fileBytes(archive));

    // Earlier output is removed first, so each program proves its own extraction.
    for (const QString& program : {linuxProgram, windowsProgram}) {
        QFile::remove(target() + QStringLiteral("/leia.txt"));
        EXPECT_TRUE(core::Descompacta(target(), program)) << program.toStdString();
        EXPECT_EQ(fileBytes(target() + QStringLiteral("/leia.txt")), "de dentro");
    }
}

TEST_F(ArchiveExtraction, RefusesWhatIsNotASevenZipArchive) {
    writeFileBytes(source() + QStringLiteral("/leia.txt"), randomBytes(100000));
    // A genuine zip archive, packed with -tzip.
    const QString zip = packSource(QStringLiteral("real.zip"), {QStringLiteral("-tzip")});
    const QString archive = packSource(QStringLiteral("pacote.7z"));
    // Cut short, as by a broken download: its index, at the end, is missing.
    const QString cut = path(QStringLiteral("cortado.7z"));
    // The first 50000 bytes of an archive holding 100000 random bytes, so most of the data and the
    // index after it are cut off.
    writeFileBytes(cut, fileBytes(archive).left(50000));
    // A plain archive is not a self-extracting program, nor is a program alone.
    const QString plainExe = path(QStringLiteral("pacote.exe"));
    // The same 7z archive under an .exe name.
    QFile::copy(archive, plainExe);
    const QString program = kFixtures + QStringLiteral("modulo32.exe");

    for (const QString& file : {zip, cut, plainExe, program})
        EXPECT_FALSE(core::Descompacta(target(), file)) << file.toStdString();
    // None of the four refused files leaves anything in the target.
    EXPECT_TRUE(targetEntries().isEmpty());

    // The reasons, as the command-line tool shows them.
    try {
        // The cut archive's message ends with the damaged-or-incomplete notice, and the zip's with
        // Unrecognized archive format; FAIL catches the case where nothing is thrown.
        core::extractArchive(cut, target());
        FAIL();
    } catch (const core::ArchiveFormatError& error) {
        EXPECT_TRUE(error.message().endsWith(u"arquivo danificado ou incompleto"))
            << error.message().toStdString();
    }
    try {
        core::extractArchive(zip, target());
        FAIL();
    } catch (const core::ArchiveFormatError& error) {
        EXPECT_TRUE(error.message().endsWith(u"Unrecognized archive format"));
    }
}

TEST_F(ArchiveExtraction, RaisesFileSystemErrorsWithTheSystemsPrefix) {
    writeSevenZip(path(QStringLiteral("a.7z")), {{QStringLiteral("a.txt"), "a", {}}});
    // A plain file placed where the second call needs a folder.
    writeFileBytes(path(QStringLiteral("arquivo_no_lugar")), "x");
    // Returns the message of the thrown core::Error, or an empty string when Descompacta throws
    // nothing, so that startsWith fails.
    const auto message = [](const QString& folder, const QString& archive) {
        try {
            core::Descompacta(folder, archive);
        } catch (const core::Error& error) {
            return error.message();
        }
        return QString();
    };
    EXPECT_TRUE(message(target(), path(QStringLiteral("falta.7z")))
                    .startsWith(u"Ocorreram problemas!!!\rErro: Não foi possível abrir o arquivo"));
    // The target lies under a file, so its folder cannot be created.
    EXPECT_TRUE(message(path(QStringLiteral("arquivo_no_lugar/sub")), path(QStringLiteral("a.7z")))
                    .startsWith(u"Ocorreram problemas!!!\rErro: Não foi possível criar a pasta"));
}

TEST_F(ArchiveExtraction, ReadsWindowsNamesAndKeepsLinksThatStayInside) {
    writeSevenZip(path(QStringLiteral("nomes.7z")),
                  {{QStringLiteral("pasta\\sub\\relatório ação.txt"), "acentos", {}},
                   {QStringLiteral(".\\solto.txt"), "solto", {}},
                   {QStringLiteral("lib\\libreal.so.1"), "biblioteca", {}},
                   {QStringLiteral("lib/libreal.so"), {}, QStringLiteral("libreal.so.1")},
                   {QStringLiteral("pasta/sub/acima"), {}, QStringLiteral("../../solto.txt")}});
    ASSERT_TRUE(core::Descompacta(target(), path(QStringLiteral("nomes.7z"))));
    EXPECT_EQ(fileBytes(target() + QStringLiteral("/pasta/sub/relatório ação.txt")), "acentos");
    EXPECT_EQ(fileBytes(target() + QStringLiteral("/solto.txt")), "solto");
    // Reading through the link gives the library's bytes.
    EXPECT_EQ(fileBytes(target() + QStringLiteral("/lib/libreal.so")), "biblioteca");
    EXPECT_EQ(fileBytes(target() + QStringLiteral("/pasta/sub/acima")), "solto");
}

// Members that would land outside the target folder: nothing at all is
// written, and the error says why.
class MemberOutsideTheFolder : public ArchiveExtraction,
                               public testing::WithParamInterface<Member> {};

// primeiro.txt is harmless and stored first, so an empty target shows the bad member is refused
// before any member is written.
TEST_P(MemberOutsideTheFolder, StopsTheExtractionBeforeWritingAnything) {
    writeSevenZip(path(QStringLiteral("hostil.7z")),
                  {{QStringLiteral("primeiro.txt"), "ok", {}}, GetParam()});
    try {
        core::Descompacta(target(), path(QStringLiteral("hostil.7z")));
        FAIL();
    } catch (const core::Error& error) {
        EXPECT_TRUE(error.message().startsWith(
            u"Ocorreram problemas!!!\rErro: O arquivo compactado contém um item fora da pasta de "
            u"destino: "))
            << error.message().toStdString();
    }
    EXPECT_TRUE(targetEntries().isEmpty());
    // The target is destino inside the root, so ../fora.txt would land at fora.txt in the root,
    // which is checked here.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("fora.txt"))));
}

// Refused forms: .. through either separator, drive letters with or without a backslash, a leading
// separator, an absolute path, and links leading up or to an absolute path. Two of them,
// sub\..\dentro.txt and the link sub/../x, would resolve inside the target, yet they are refused
// as well.
INSTANTIATE_TEST_SUITE_P(
    Hostile, MemberOutsideTheFolder,
    testing::Values(Member{QStringLiteral("..\\fora.txt"), "x", {}},
                    Member{QStringLiteral("../fora.txt"), "x", {}},
                    Member{QStringLiteral("sub\\..\\..\\fora.txt"), "x", {}},
                    Member{QStringLiteral("sub\\..\\dentro.txt"), "x", {}},
                    Member{QStringLiteral("C:\\fora.txt"), "x", {}},
                    Member{QStringLiteral("c:fora.txt"), "x", {}},
                    Member{QStringLiteral("\\fora.txt"), "x", {}},
                    Member{QStringLiteral("/tmp/fora.txt"), "x", {}},
                    Member{QStringLiteral("atalho"), {}, QStringLiteral("..")},
                    Member{QStringLiteral("atalho"), {}, QStringLiteral("/etc/passwd")},
                    Member{QStringLiteral("sub/atalho"), {}, QStringLiteral("..\\..\\fora.txt")},
                    Member{QStringLiteral("atalho"), {}, QStringLiteral("sub/../../fora.txt")},
                    Member{QStringLiteral("atalho"), {}, QStringLiteral("sub/../x")}));

// A link already in the target leads to a folder outside it. The member saida\x.txt would be
// written through that link, so the call must throw and that folder must stay empty.
TEST_F(ArchiveExtraction, RefusesToWriteThroughALinkThatLeadsOutside) {
    QDir().mkpath(path(QStringLiteral("fora")));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("fora")), target() + QStringLiteral("/saida")));
    writeSevenZip(path(QStringLiteral("a.7z")), {{QStringLiteral("saida\\x.txt"), "x", {}}});
    EXPECT_THROW(core::Descompacta(target(), path(QStringLiteral("a.7z"))), core::Error);
    EXPECT_TRUE(QDir(path(QStringLiteral("fora"))).isEmpty());
}

} // namespace
