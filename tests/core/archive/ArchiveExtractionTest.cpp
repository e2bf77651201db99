/*
 * Tests the 7z extraction in core/archive against archives packed by the 7z command and archives
 * written entry by entry through libarchive, whose names, links and entry kinds are stored exactly
 * as given. Descompacta is the call that returns false for a damaged or non-7z archive and throws
 * core::Error, its message prefixed with "Ocorreram problemas!!!", for file-system and member
 * failures. extractArchive throws ArchiveFormatError or core::Error with the bare reason, and
 * returns the members it skipped. Each test owns a fresh temporary root with origem and destino
 * folders; the FailedExtraction fixture seeds destino with two files and checks after each failure
 * that exactly they remain.
 */
#include "core/archive/ArchiveExtraction.h"

#include "platform/Utf8Names.h"
#include "support/FileContents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using testing_support::fileBytes;
using testing_support::writeFileBytes;

namespace {

// The source path from the build is joined to the fixture folder by string-literal concatenation;
// the fixture modulo32.exe serves as a Windows program with no archive behind it.
const QString kFixtures = QStringLiteral(VELT_SOURCE_DIR_PATH "/tests/fixtures/probe/");

// Fills size / 4 words of 32 bits from a generator seeded with 7, so every run gets the same
// bytes; each size used here is a multiple of four, so every byte is set. Random bytes barely
// compress, which keeps packed archives about as large as their content.
QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// A member of an archive written here: names, links and kinds exactly as
// given, which the 7z command would not store.
struct Member {
    // Stored through the wide-character call, so backslashes, dot parts, drive letters and
    // absolute paths reach the archive unchanged.
    QString name;
    QByteArray content;
    QString linkTarget; // a symbolic link when not empty
    // The entry kind used when linkTarget is empty; ordinary file unless a case asks for a folder,
    // pipe, device or socket.
    unsigned type = AE_IFREG;
};

// Writes the members in list order, a header then its data each; a link gets only its target and
// no size, every other entry the given kind and its content's size, and all get mode 0644.
void writeSevenZip(const QString& path, const QList<Member>& members) {
    // This program runs in the C locale; the archive stores names as Unicode.
    const platform::Utf8NamesScope utf8Names;
    archive* writer = archive_write_new();
    archive_write_set_format_7zip(writer);
    // An ASSERT inside this helper ends only the helper, not the calling test, which then goes on
    // to extract whatever was written.
    ASSERT_EQ(archive_write_open_filename(writer, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const Member& member : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_copy_pathname_w(entry, member.name.toStdWString().c_str());
        if (!member.linkTarget.isEmpty()) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_copy_symlink_w(entry, member.linkTarget.toStdWString().c_str());
        } else {
            archive_entry_set_filetype(entry, member.type);
            archive_entry_set_size(entry, member.content.size());
        }
        archive_entry_set_perm(entry, 0644);
        archive_write_header(writer, entry);
        archive_write_data(writer, member.content.constData(), size_t(member.content.size()));
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
}

// The 7z command, as the maker packs the modules.
void run7z(const QString& folder, const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(folder);
    // The command is found through PATH; the working directory set above decides the relative
    // names stored in the archive.
    process.start(QStringLiteral("7z"), arguments);
    ASSERT_TRUE(process.waitForFinished(60000));
    // A non-zero exit fails with the command's standard output, where 7z reports what went wrong.
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString();
}

// Each test gets its own QTemporaryDir, removed with the fixture; SetUp creates origem and destino
// under it so a test may write into either at once.
class ArchiveExtraction : public testing::Test {
protected:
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
        const QString archive = path(name);
        // Runs "a -bd <options> <archive> ." inside the source folder, so members are stored by
        // paths relative to it and the folder itself is not a member; -bd turns off the progress
        // display. The default -t7z is why modulos.zip below is a 7z archive: the extractor must
        // go by content, not by extension.
        run7z(source(), QStringList{QStringLiteral("a"), QStringLiteral("-bd")} + options +
                            QStringList{archive, QStringLiteral(".")});
        return archive;
    }

    // Hidden and system entries are listed too, so a temporary file left behind by an extraction
    // would show up in the comparisons.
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
    // A fixed past time, set on the source before packing, lets the test tell a restored
    // modification time from the moment of extraction.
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

    // total stays -1 unless opened is called; lastPosition and ordered follow every progress call.
    qint64 total = -1;
    QStringList started;
    qint64 lastPosition = 0;
    bool ordered = true;
    core::ExtractionCallbacks callbacks;
    // Receives the total unpacked size: 300000 random bytes plus the 10 of "novo texto" plus the
    // empty vazio.txt gives 300010, the value checked below.
    callbacks.opened = [&](qint64 size) {
        total = size;
    };
    callbacks.memberStarted = [&](const QString& name, qint64 size) {
        started.append(name + QLatin1Char(':') + QString::number(size));
    };
    // Positions must never go back and a member's own position must never pass the archive's; the
    // last archive position must equal the total.
    callbacks.progress = [&](const QString&, qint64 archivePosition, qint64 memberPosition) {
        ordered = ordered && archivePosition >= lastPosition && memberPosition <= archivePosition;
        lastPosition = archivePosition;
    };
    ASSERT_TRUE(core::Descompacta(target(), archive, callbacks));

    EXPECT_EQ(fileBytes(target() + QStringLiteral("/sub/interna/leia.txt")), "novo texto");
    EXPECT_EQ(fileBytes(target() + QStringLiteral("/modulo.exe")), large);
    EXPECT_TRUE(QFileInfo::exists(target() + QStringLiteral("/vazio.txt")));
    EXPECT_EQ(fileBytes(target() + QStringLiteral("/outro.txt")), "fica");
    // The ExeOwner bit set on the old file survives, so the replacement keeps the installed file's
    // permissions.
    EXPECT_TRUE(QFile::permissions(target() + QStringLiteral("/modulo.exe")) &
                QFileDevice::ExeOwner);
    EXPECT_EQ(QFileInfo(target() + QStringLiteral("/modulo.exe")).lastModified(), published);
    EXPECT_EQ(total, large.size() + 10);
    EXPECT_EQ(lastPosition, total);
    EXPECT_TRUE(ordered);
    // memberStarted receives paths with forward slashes and each member's unpacked size.
    EXPECT_TRUE(started.contains(QStringLiteral("sub/interna/leia.txt:10")));
    EXPECT_TRUE(started.contains(QStringLiteral("modulo.exe:300000")));
    // Nothing is left of the new files beside the replaced ones.
    EXPECT_EQ(targetEntries(),
              (QStringList{QStringLiteral("modulo.exe"), QStringLiteral("outro.txt"),
                           QStringLiteral("sub"), QStringLiteral("vazio.txt")}));
}

// /bin/sleep is copied in and started, so the file to replace is an executable that a live process
// is running; Linux refuses to open such a file for writing, so the new bytes must reach the path
// without writing into the busy file.
TEST_F(ArchiveExtraction, ReplacesAProgramThatIsRunning) {
    const QString program = target() + QStringLiteral("/dorme");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    QProcess running;
    running.start(program, {QStringLiteral("60")});
    ASSERT_TRUE(running.waitForStarted());
    writeSevenZip(path(QStringLiteral("dorme.7z")),
                  {{QStringLiteral("dorme"), QByteArray("nova versão"), {}}});

    EXPECT_TRUE(core::Descompacta(target(), path(QStringLiteral("dorme.7z"))));
    EXPECT_EQ(fileBytes(program), QByteArray("nova versão"));
    // The old process is untouched and still running; it is killed only to end the test.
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
    const QString windowsProgram = path(QStringLiteral("pacote_windows.EXE"));
    writeFileBytes(windowsProgram,
                   fileBytes(kFixtures + QStringLiteral("modulo32.exe")) + fileBytes(archive));

    // leia.txt is removed before each pass, so the second program cannot pass on what the first
    // one unpacked.
    for (const QString& program : {linuxProgram, windowsProgram}) {
        QFile::remove(target() + QStringLiteral("/leia.txt"));
        EXPECT_TRUE(core::Descompacta(target(), program)) << program.toStdString();
        EXPECT_EQ(fileBytes(target() + QStringLiteral("/leia.txt")), "de dentro");
    }
}

TEST_F(ArchiveExtraction, RefusesWhatIsNotASevenZipArchive) {
    // 100000 random bytes barely compress, so the 7z archive is near that size and its first 50000
    // bytes stop well before the index at the end.
    writeFileBytes(source() + QStringLiteral("/leia.txt"), randomBytes(100000));
    const QString zip = packSource(QStringLiteral("real.zip"), {QStringLiteral("-tzip")});
    const QString archive = packSource(QStringLiteral("pacote.7z"));
    // Cut short, as by a broken download: its index, at the end, is missing.
    const QString cut = path(QStringLiteral("cortado.7z"));
    writeFileBytes(cut, fileBytes(archive).left(50000));
    // A plain archive is not a self-extracting program, nor is a program alone.
    const QString plainExe = path(QStringLiteral("pacote.exe"));
    // Same bytes as pacote.7z, refused only because of the .exe name.
    QFile::copy(archive, plainExe);
    const QString program = kFixtures + QStringLiteral("modulo32.exe");

    for (const QString& file : {zip, cut, plainExe, program})
        EXPECT_FALSE(core::Descompacta(target(), file)) << file.toStdString();
    // None of the four refused files may leave anything in the target.
    EXPECT_TRUE(targetEntries().isEmpty());

    // The reasons, as the command-line tool shows them, in Portuguese
    // whatever the library said.
    const QString empty = path(QStringLiteral("vazio.7z"));
    writeFileBytes(empty, {});
    // Each expected reason is the tail of one fixed message whose first slot is the archive path;
    // -mhe=on encrypts the index as well as the content, yet the reason is the same as with the
    // content alone encrypted.
    const std::pair<QString, const char*> reasons[] = {
        {cut, "arquivo danificado ou incompleto"},
        {zip, "não está no formato 7z"},
        {empty, "o arquivo está vazio"},
        {packSource(QStringLiteral("senha.7z"),
                    {QStringLiteral("-t7z"), QStringLiteral("-psenha")}),
         "o conteúdo é protegido por senha, o que não é aceito"},
        {packSource(QStringLiteral("indice_com_senha.7z"),
                    {QStringLiteral("-t7z"), QStringLiteral("-psenha"), QStringLiteral("-mhe=on")}),
         "o conteúdo é protegido por senha, o que não é aceito"},
        {packSource(QStringLiteral("deflate64.7z"),
                    {QStringLiteral("-t7z"), QStringLiteral("-m0=Deflate64")}),
         "usa um método de compressão que não é aceito"},
    };
    // extractArchive must throw ArchiveFormatError; a normal return is recorded as a failure, and
    // an exception of another type escapes to gtest and fails the test as well.
    for (const auto& [file, reason] : reasons) {
        try {
            core::extractArchive(file, target());
            ADD_FAILURE() << file.toStdString();
        } catch (const core::ArchiveFormatError& error) {
            EXPECT_EQ(
                error.message(),
                QStringLiteral("O arquivo %1 não pôde ser lido como arquivo compactado 7z: %2")
                    .arg(file, QString::fromUtf8(reason)));
        }
    }
    EXPECT_TRUE(targetEntries().isEmpty());
}

TEST_F(ArchiveExtraction, RaisesFileSystemErrorsWithTheSystemsPrefix) {
    writeSevenZip(path(QStringLiteral("a.7z")), {{QStringLiteral("a.txt"), "a", {}}});
    writeFileBytes(path(QStringLiteral("arquivo_no_lugar")), "x");
    // Returns the thrown core::Error's message, or an empty string when nothing is thrown, which
    // then fails the startsWith checks; a carriage return separates the "Ocorreram problemas!!!"
    // prefix from "Erro:".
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
    // The target lies under a regular file, so no folder can be made for it.
    EXPECT_TRUE(message(path(QStringLiteral("arquivo_no_lugar/sub")), path(QStringLiteral("a.7z")))
                    .startsWith(u"Ocorreram problemas!!!\rErro: Não foi possível criar a pasta"));
}

TEST_F(ArchiveExtraction, ReadsWindowsNamesAndDotParts) {
    // The longest name the file system takes still fits beside its place.
    const QString longest(255, QLatin1Char('n'));
    // Backslashes act as separators, and a leading "./" or ".\", an inner "/./" and a bare "./"
    // folder entry are dropped, so every file lands straight under its expected place.
    writeSevenZip(path(QStringLiteral("nomes.7z")),
                  {{QStringLiteral("./"), {}, {}, AE_IFDIR},
                   {QStringLiteral("pasta\\sub\\relatório ação.txt"), "acentos", {}},
                   {QStringLiteral(".\\solto.txt"), "solto", {}},
                   {QStringLiteral("./pasta/./outro.txt"), "outro", {}},
                   {longest, "longo", {}}});
    ASSERT_TRUE(core::Descompacta(target(), path(QStringLiteral("nomes.7z"))));
    EXPECT_EQ(fileBytes(target() + QStringLiteral("/pasta/sub/relatório ação.txt")), "acentos");
    EXPECT_EQ(fileBytes(target() + QStringLiteral("/solto.txt")), "solto");
    EXPECT_EQ(fileBytes(target() + QStringLiteral("/pasta/outro.txt")), "outro");
    EXPECT_EQ(fileBytes(target() + QLatin1Char('/') + longest), "longo");
    // entryList sorts by name, so the run of 255 "n"s comes before pasta and solto.txt.
    EXPECT_EQ(targetEntries(),
              (QStringList{longest, QStringLiteral("pasta"), QStringLiteral("solto.txt")}));
}

// An archive with a member that cannot be installed, and the start of the
// reason given.
struct RefusedArchive {
    QList<Member> members;
    // Compared with startsWith after the "Ocorreram problemas!!!\rErro: " prefix, so the offending
    // name that follows the reason need not be spelled out.
    QString reason;
};

const QString kOutside =
    QStringLiteral("O arquivo compactado contém um item fora da pasta de destino: ");
const QString kNotFileNorFolder =
    QStringLiteral("O arquivo compactado contém um item que não é arquivo nem pasta: ");

// Members refused by their names or kinds: nothing at all is written, and
// the error says why.
class RefusedMember : public ArchiveExtraction,
                      public testing::WithParamInterface<RefusedArchive> {};

// Every archive opens with the harmless primeiro.txt, so an empty target shows the whole member
// list is checked before the first member is written.
TEST_P(RefusedMember, StopsTheExtractionBeforeWritingAnything) {
    writeSevenZip(path(QStringLiteral("hostil.7z")),
                  QList<Member>{{QStringLiteral("primeiro.txt"), "ok", {}}} + GetParam().members);
    try {
        core::Descompacta(target(), path(QStringLiteral("hostil.7z")));
        FAIL();
    } catch (const core::Error& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Ocorreram problemas!!!\rErro: ") +
                                               GetParam().reason))
            << error.message().toStdString();
    }
    EXPECT_TRUE(targetEntries().isEmpty());
    // fora.txt would land in the temporary root, the target's parent, if a ".." name were
    // followed.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("fora.txt"))));
}

// sub\..\dentro.txt is refused though it would resolve inside, so a ".." part is turned away even
// when it does not escape; a file named "./" would be the target itself, and "c:fora.txt" is a
// drive-relative Windows name. Every symbolic link is refused, even lib/libreal.so pointing at a
// sibling, and so are pipes, devices and sockets; a 256-character name is too long whether it is
// the whole path or one folder within it.
INSTANTIATE_TEST_SUITE_P(
    Hostile, RefusedMember,
    testing::Values(
        RefusedArchive{{{QStringLiteral("..\\fora.txt"), "x", {}}}, kOutside},
        RefusedArchive{{{QStringLiteral("../fora.txt"), "x", {}}}, kOutside},
        RefusedArchive{{{QStringLiteral("sub\\..\\..\\fora.txt"), "x", {}}}, kOutside},
        RefusedArchive{{{QStringLiteral("sub\\..\\dentro.txt"), "x", {}}}, kOutside},
        RefusedArchive{{{QStringLiteral("C:\\fora.txt"), "x", {}}}, kOutside},
        RefusedArchive{{{QStringLiteral("c:fora.txt"), "x", {}}}, kOutside},
        RefusedArchive{{{QStringLiteral("\\fora.txt"), "x", {}}}, kOutside},
        RefusedArchive{{{QStringLiteral("/tmp/fora.txt"), "x", {}}}, kOutside},
        RefusedArchive{{{QStringLiteral("./"), "x", {}}}, kOutside},
        // Links, even those that seem to stay inside: a chain of them can
        // lead anywhere.
        RefusedArchive{{{QStringLiteral("atalho"), {}, QStringLiteral("..")}}, kNotFileNorFolder},
        RefusedArchive{{{QStringLiteral("atalho"), {}, QStringLiteral("/etc/passwd")}},
                       kNotFileNorFolder},
        RefusedArchive{{{QStringLiteral("sub/atalho"), {}, QStringLiteral("..\\..\\fora.txt")}},
                       kNotFileNorFolder},
        RefusedArchive{{{QStringLiteral("atalho"), {}, QStringLiteral("sub/../../fora.txt")}},
                       kNotFileNorFolder},
        RefusedArchive{{{QStringLiteral("atalho"), {}, QStringLiteral("sub/../x")}},
                       kNotFileNorFolder},
        RefusedArchive{{{QStringLiteral("lib/libreal.so"), {}, QStringLiteral("libreal.so.1")}},
                       kNotFileNorFolder},
        RefusedArchive{
            {{QStringLiteral("a/b/c/d/e"), {}, QStringLiteral("../../../..")},
             {QStringLiteral("a/b/c/d/e/etc_link"), {}, QStringLiteral("../../../../../etc")}},
            kNotFileNorFolder},
        RefusedArchive{{{QStringLiteral("fila"), {}, {}, AE_IFIFO}}, kNotFileNorFolder},
        RefusedArchive{{{QStringLiteral("dispositivo"), {}, {}, AE_IFCHR}}, kNotFileNorFolder},
        RefusedArchive{{{QStringLiteral("bloco"), {}, {}, AE_IFBLK}}, kNotFileNorFolder},
        RefusedArchive{{{QStringLiteral("soquete"), {}, {}, AE_IFSOCK}}, kNotFileNorFolder},
        RefusedArchive{{{QString(256, QLatin1Char('n')), "x", {}}},
                       QStringLiteral("Nome de arquivo longo demais: ")},
        RefusedArchive{
            {{QStringLiteral("pasta/") + QString(256, QLatin1Char('n')) + QStringLiteral("/x.txt"),
              "x",
              {}}},
            QStringLiteral("Nome de arquivo longo demais: ")}));

// The folder after an extraction that failed part of the way: each file as
// it was, and nothing new, not even a hidden file.
class FailedExtraction : public ArchiveExtraction {
protected:
    // Seeds a.txt and b.txt with old contents; the derived tests pack members of the same names,
    // so a failed extraction would have to overwrite them.
    void SetUp() override {
        ArchiveExtraction::SetUp();
        writeFileBytes(target() + QStringLiteral("/a.txt"), "a antigo");
        writeFileBytes(target() + QStringLiteral("/b.txt"), "b antigo");
    }

    // Exactly the two seeded files with their old bytes; any leftover temporary or new entry,
    // hidden ones included, fails the comparison.
    void expectUnchanged() const {
        EXPECT_EQ(targetEntries(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
        EXPECT_EQ(fileBytes(target() + QStringLiteral("/a.txt")), "a antigo");
        EXPECT_EQ(fileBytes(target() + QStringLiteral("/b.txt")), "b antigo");
    }

    // 2000 CRLF lines naming the file, so a.txt and b.txt have distinct data that indexOf can find
    // in a stored archive.
    static QByteArray lines(const char* name) {
        QByteArray text;
        for (int line = 0; line < 2000; ++line)
            text += "linha " + QByteArray::number(line) + " do arquivo " + name + "\r\n";
        return text;
    }

    // XOR with 0x01 flips the lowest bit of one byte.
    static void flipBit(QByteArray& bytes, qsizetype at) { bytes[at] = char(bytes.at(at) ^ 0x01); }

    // The bare message from extractArchive, without Descompacta's prefix, or an empty string when
    // it succeeds.
    QString failure(const QString& archive) const {
        try {
            core::extractArchive(archive, target());
        } catch (const core::Error& error) {
            return error.message();
        }
        return QString();
    }
};

// One bit of a member's data flipped in a stored archive, the damaged member
// coming after one already unpacked: the library tells it only with a
// warning.
TEST_F(FailedExtraction, MemberDataThatFailsItsChecksum) {
    writeFileBytes(source() + QStringLiteral("/a.txt"), lines("a"));
    writeFileBytes(source() + QStringLiteral("/b.txt"), lines("b"));
    QByteArray stored =
        fileBytes(packSource(QStringLiteral("guardado.7z"), {QStringLiteral("-mx0")}));
    const qsizetype atB = stored.indexOf(lines("b"));
    ASSERT_GT(atB, stored.indexOf(lines("a")));
    // 100 bytes into b.txt's data, well inside its 2000 lines.
    flipBit(stored, atB + 100);
    const QString damaged = path(QStringLiteral("guardado_ruim.7z"));
    writeFileBytes(damaged, stored);

    // Descompacta returns false here rather than throwing, and a.txt, unpacked before b.txt
    // failed, still reads "a antigo".
    EXPECT_FALSE(core::Descompacta(target(), damaged));
    expectUnchanged();
    EXPECT_EQ(failure(damaged), QStringLiteral("O arquivo %1 está danificado: o conteúdo de b.txt "
                                               "não confere com a sua soma de verificação")
                                    .arg(damaged));
    expectUnchanged();
}

// In compressed data a flipped bit is mostly caught by the decoder, at times
// only by the checksum; either way the extraction fails.
TEST_F(FailedExtraction, CompressedDataWithAFlippedBit) {
    writeFileBytes(source() + QStringLiteral("/a.txt"), lines("a"));
    writeFileBytes(source() + QStringLiteral("/b.txt"), lines("b"));
    int checksumFailures = 0;
    for (const QString& method : {QStringLiteral("LZMA2"), QStringLiteral("Deflate")}) {
        const QByteArray archive = fileBytes(
            packSource(method + QStringLiteral(".7z"), {QStringLiteral("-m0=") + method}));
        // The packed data lies between the signature header and the index.
        const qint64 packed = qFromLittleEndian<qint64>(archive.constData() + 12);
        for (int step = 1; step <= 10; ++step) {
            QByteArray damaged = archive;
            // Ten flips spread over the packed data without touching header or index: with 11000
            // packed bytes they fall at offsets 1032, 2032 and so on up to 10032.
            flipBit(damaged, 32 + packed * step / 11);
            const QString name = path(QStringLiteral("ruim.7z"));
            writeFileBytes(name, damaged);
            const QString message = failure(name);
            EXPECT_FALSE(message.isEmpty()) << method.toStdString() << ' ' << step;
            expectUnchanged();
            // Twenty damaged archives in all; at least one must be caught by the checksum rather
            // than by the decoder.
            checksumFailures += message.contains(u"soma de verificação") ? 1 : 0;
        }
    }
    EXPECT_GT(checksumFailures, 0);
}

TEST_F(FailedExtraction, MemberThatWouldBeWrittenThroughALinkLeadingOutside) {
    QDir().mkpath(path(QStringLiteral("fora")));
    // target/saida is a link to a folder beside the target, so the member saida\x.txt would be
    // written through it.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("fora")), target() + QStringLiteral("/saida")));
    writeSevenZip(path(QStringLiteral("a.7z")), {{QStringLiteral("a.txt"), "a novo", {}},
                                                 {QStringLiteral("nova/b.txt"), "b novo", {}},
                                                 {QStringLiteral("saida\\x.txt"), "x", {}}});
    // The name is reported with forward slashes, and a.txt and nova/b.txt, listed before it, are
    // not written.
    EXPECT_EQ(failure(path(QStringLiteral("a.7z"))), kOutside + QStringLiteral("saida/x.txt"));
    EXPECT_TRUE(QDir(path(QStringLiteral("fora"))).isEmpty());
    // The link was made by the test and would count as an extra entry, so it is removed before
    // expectUnchanged.
    QFile::remove(target() + QStringLiteral("/saida"));
    expectUnchanged();
}

// Files are written behind the unpacking: a file that cannot be written is
// still the failure told when a later member is refused too.
TEST_F(FailedExtraction, FirstFailureInMemberOrder) {
    // A folder named pasta.txt blocks the file member of that name, and the saida link makes the
    // later member saida/x.txt refused as well.
    QDir().mkpath(target() + QStringLiteral("/pasta.txt"));
    QDir().mkpath(path(QStringLiteral("fora")));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("fora")), target() + QStringLiteral("/saida")));
    writeSevenZip(path(QStringLiteral("a.7z")), {{QStringLiteral("a.txt"), "a novo", {}},
                                                 {QStringLiteral("pasta.txt"), "texto", {}},
                                                 {QStringLiteral("saida/x.txt"), "x", {}}});
    // The reported failure is pasta.txt's, the earlier member, not the refusal of saida/x.txt.
    EXPECT_EQ(failure(path(QStringLiteral("a.7z"))),
              QStringLiteral("Não foi possível substituir o arquivo %1/pasta.txt: é uma pasta")
                  .arg(target()));
    EXPECT_TRUE(QDir(path(QStringLiteral("fora"))).isEmpty());
    QFile::remove(target() + QStringLiteral("/saida"));
    QDir(target() + QStringLiteral("/pasta.txt")).removeRecursively();
    expectUnchanged();
}

// Members whose places clash with a file or folder, after others that were
// already written: in the last case the last rename fails (a member's folder
// took the name of an earlier member's file), so files already renamed in
// are put back.
TEST_F(FailedExtraction, MemberWhosePlaceIsTaken) {
    const struct {
        QList<Member> members;
        QString error;
    } cases[] = {
        {{{QStringLiteral("a.txt"), "a novo", {}}, {QStringLiteral("b.txt"), {}, {}, AE_IFDIR}},
         QStringLiteral(
             "Não foi possível criar a pasta %1/b.txt: já existe um item com esse nome")},
        {{{QStringLiteral("a.txt"), "a novo", {}}, {QStringLiteral("b.txt/c.txt"), "c", {}}},
         QStringLiteral(
             "Não foi possível criar a pasta %1/b.txt: já existe um item com esse nome")},
        {{{QStringLiteral("a.txt"), "a novo", {}},
          {QStringLiteral("b.txt"), "b novo", {}},
          {QStringLiteral("x"), "x", {}},
          {QStringLiteral("x/y.txt"), "y", {}}},
         QStringLiteral("Não foi possível substituir o arquivo %1/x: é uma pasta")}};
    // The same a.7z path is rewritten for each case; after every case a.txt, and in the third
    // b.txt too, must hold its old bytes.
    for (const auto& [members, error] : cases) {
        writeSevenZip(path(QStringLiteral("a.7z")), members);
        EXPECT_EQ(failure(path(QStringLiteral("a.7z"))), error.arg(target()));
        expectUnchanged();
    }
}

TEST_F(FailedExtraction, ArchiveThatIsNotARegularFile) {
    const QString pipe = path(QStringLiteral("fila.7z"));
    // A named pipe and the source folder are both refused with the file-open prefix and a reason
    // naming the kind.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const auto& [archive, reason] :
         {std::pair{pipe, "não é um arquivo comum"}, std::pair{source(), "é uma pasta"}}) {
        try {
            core::Descompacta(target(), archive);
            ADD_FAILURE() << archive.toStdString();
        } catch (const core::Error& error) {
            EXPECT_EQ(error.message(),
                      QStringLiteral("Ocorreram problemas!!!\rErro: Não foi possível abrir o "
                                     "arquivo %1: %2")
                          .arg(archive, QString::fromUtf8(reason)));
        }
    }
    expectUnchanged();
}

// A folder that did not exist is not left behind either.
TEST_F(ArchiveExtraction, FailureLeavesNoNewFolder) {
    writeSevenZip(path(QStringLiteral("a.7z")), {{QStringLiteral("sub/a.txt"), "a", {}},
                                                 {QStringLiteral("x"), "x", {}},
                                                 {QStringLiteral("x/y.txt"), "y", {}}});
    const QString folder = path(QStringLiteral("nova/pasta"));
    EXPECT_THROW(core::extractArchive(path(QStringLiteral("a.7z")), folder), core::Error);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("nova"))));
}

// What an extraction may write: only the wanted members, none refused, and
// no more than the limit, checked before anything is written.
TEST_F(ArchiveExtraction, TheRulesChooseRefuseAndLimitBeforeAnythingIsWritten) {
    writeFileBytes(source() + QStringLiteral("/modulo.exe"), randomBytes(5000));
    writeFileBytes(source() + QStringLiteral("/sub/VELT.INI"), "[VELT]");
    const QString archive = packSource(QStringLiteral("modulo.zip"));

    core::ExtractionRules wanted;
    // Only modulo.exe is wanted; extractArchive returns the members it skipped, folder entry
    // included, and writes only the wanted one.
    wanted.wanted = [](const QString& member) {
        return member == QLatin1String("modulo.exe");
    };
    EXPECT_EQ(core::extractArchive(archive, target(), {}, wanted),
              QStringList({QStringLiteral("sub"), QStringLiteral("sub/VELT.INI")}));
    EXPECT_EQ(targetEntries(), QStringList(QStringLiteral("modulo.exe")));
    // removeRecursively deletes the target folder itself, so each case below starts with no target
    // and must not create one.
    QDir(target()).removeRecursively();

    core::ExtractionRules refused;
    // Returns a reason to turn a member away, or nullopt to let it pass; the message quotes the
    // member's name before the reason.
    refused.refused = [](const QString& member) -> std::optional<QString> {
        if (member.endsWith(QLatin1String("VELT.INI")))
            return QStringLiteral("que é da instalação");
        return std::nullopt;
    };
    core::ExtractionRules limited;
    // The members unpack to 5006 bytes, 5000 random plus the 6 of "[VELT]", more than the 4000
    // allowed.
    limited.sizeLimit = 4000;
    const std::pair<core::ExtractionRules, const char*> cases[] = {
        {refused, "contém sub/VELT.INI, que é da instalação"},
        {limited, "se descompacta em mais de 1 MB"},
    };
    for (const auto& [rules, reason] : cases) {
        // Labels any failure inside the loop with the case's expected reason.
        SCOPED_TRACE(reason);
        try {
            core::extractArchive(archive, target(), {}, rules);
            ADD_FAILURE() << "unpacked";
        } catch (const core::Error& error) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(reason)))
                << error.message().toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(target()));
    }
}

} // namespace
