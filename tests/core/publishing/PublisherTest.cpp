/*
 * Tests publish end to end in a temporary folder. SetUp fills an origin folder with modules and a
 * publicacao.ini. Each test then publishes into servidor/velt8zip and reads the result back with
 * the updater's own extractor, catalogue reader and manifest reader. The fixture's publish()
 * clears the outcome map and records, through the callback, whether each published file was packed
 * anew or kept from the previous publication. Later tests publish again after changing the origin,
 * the server folder, the key or PATH. They check the outcomes, and they check that a failed
 * attempt leaves the current publication and no extra folders behind.
 */
#include "core/publishing/Publisher.h"

#include "core/archive/ArchiveExtraction.h"
#include "core/discovery/Catalogue.h"
#include "core/signing/PublicationManifest.h"
#include "core/signing/SecretKey.h"
#include "core/signing/Signature.h"
#include "support/ErrorText.h"
#include "support/FileContents.h"
#include "support/MinisignProgram.h"
#include "support/QStringPrinting.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using core::publishing::FileOutcome;
using core::signing::PublicationManifest;
using testing_support::errorOf;
using testing_support::fileBytes;
using testing_support::writeFileBytes;

namespace {

// The macro must expand to a string literal, because it is pasted directly in front of the path
// literal.
const QString kFixtures = QStringLiteral(VELT_SOURCE_DIR_PATH "/tests/fixtures/probe/");

class PublisherTest : public ::testing::Test {
protected:
    void SetUp() override {
        copyFixture(QStringLiteral("modulo32.exe"), QStringLiteral("contabil.exe"));
        copyFixture(QStringLiteral("modulo64.dll"), QStringLiteral("7z.dll"));
        copyFixture(QStringLiteral("semversao.exe"), QStringLiteral("instalador.exe"));
        // Owner and others may execute the installer, so the first test can check that the execute
        // bit survives packing and unpacking.
        QFile::setPermissions(origin(QStringLiteral("instalador.exe")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                  QFileDevice::ExeOther);
        // ajuda.chm has no section in publicacao.ini, and the catalogue gives it the state XX.
        writeFileBytes(origin(QStringLiteral("ajuda.chm")), "ajuda do sistema");
        // The ini uses CRLF line ends and a single \xfa byte, which the first test reads back as
        // "Contabilidade Pública". The literal is split right after \xfa so that the following b
        // is not taken as another hex digit of the escape.
        writeFileBytes(origin(QStringLiteral("publicacao.ini")),
                       "[Publicacao]\r\nUsuario=maria\r\n"
                       "[contabil.exe]\r\nDescricao=Contabilidade P\xfa"
                       "blica\r\nEstado=SP\r\n"
                       "[instalador.exe]\r\nSemVersao=1\r\n");
        // Only publish() creates the server folder, so a test that needs it beforehand makes it
        // itself.
        request.origin = dir.filePath(QStringLiteral("origem"));
        request.destination = destination();
        request.validityDays = 30;
        // A fixed clock makes dataHoraUpload and the manifest's validUntil predictable.
        request.now = QDateTime(QDate(2026, 12, 14), QTime(9, 30, 15));
    }

    QString origin(const QString& name) const {
        return dir.filePath(QStringLiteral("origem/") + name);
    }
    // With no name this returns the publication folder itself; with a name, a path inside it.
    QString destination(const QString& name = {}) const {
        return dir.filePath(QStringLiteral("servidor/velt8zip")) +
               (name.isEmpty() ? QString() : u'/' + name);
    }
    void copyFixture(const QString& fixture, const QString& name) const {
        writeFileBytes(origin(name), fileBytes(kFixtures + fixture));
    }

    // Publishes, keeping how each file came to be.
    core::publishing::PublishResult publish() {
        // Cleared so that outcomes describe only this run; a file not reported reads back as
        // FileOutcome's default value through value().
        outcomes.clear();
        // Only the parent is created; the velt8zip folder itself is left for publish to make.
        QDir().mkpath(dir.filePath(QStringLiteral("servidor")));
        return core::publishing::publish(
            request, key,
            [this](const QString& name, FileOutcome outcome) { outcomes.insert(name, outcome); });
    }

    PublicationManifest manifest() const {
        return PublicationManifest::fromFile(destination(QStringLiteral("versao.manifesto")));
    }

    // Publishes once more with PATH holding only folder: the attempt must
    // fail with expected and leave the current publication as it was.
    void expectRefusedWithPath(const QString& folder, const QString& expected) {
        const QByteArray manifestBefore =
            fileBytes(destination(QStringLiteral("versao.manifesto")));
        const QByteArray archiveBefore = fileBytes(destination(QStringLiteral("contabil.zip")));
        // PATH is saved and restored around the single publish call, so later tests see the
        // original search path.
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(folder));
        const QString error = errorOf([this] { publish(); });
        qputenv("PATH", path);
        EXPECT_TRUE(error.startsWith(expected)) << error.toStdString();
        EXPECT_EQ(fileBytes(destination(QStringLiteral("versao.manifesto"))), manifestBefore);
        EXPECT_EQ(fileBytes(destination(QStringLiteral("contabil.zip"))), archiveBefore);
        // Only the lock file .velt8zip.trava and velt8zip may remain in the server folder, so no
        // temporary .velt8zip.nova-* or set-aside .velt8zip.antiga may survive the refused
        // attempt.
        EXPECT_EQ(QDir(dir.filePath(QStringLiteral("servidor")))
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{QStringLiteral(".velt8zip.trava"), QStringLiteral("velt8zip")}));
    }

    QTemporaryDir dir;
    // Each test gets a fresh key, so a publication signed with any other key is treated as
    // unsigned.
    core::signing::SecretKey key = core::signing::SecretKey::generate();
    core::publishing::PublishRequest request;
    QHash<QString, FileOutcome> outcomes;
};

TEST_F(PublisherTest, PublicationReadsBackThroughTheUpdatersOwnReaders) {
    // A first publication into an empty server folder gets sequence 1.
    ASSERT_EQ(publish().sequence, 1u);

    const QString unpacked = dir.filePath(QStringLiteral("desempacotado"));
    QDir().mkpath(unpacked);
    core::extractArchive(destination(QStringLiteral("versao.zip")), unpacked);
    const core::Catalogue catalogue =
        core::Catalogue::load(unpacked + QStringLiteral("/VERSAO.XML"));
    // There are four records, one for each module in the origin; publicacao.ini is not one of
    // them.
    ASSERT_EQ(catalogue.records().size(), 4u);

    const core::CatalogueRecord* contabil = catalogue.find(QStringLiteral("contabil.exe"));
    ASSERT_NE(contabil, nullptr);
    EXPECT_EQ(contabil->descricao, u"Contabilidade Pública");
    EXPECT_EQ(contabil->versaoStr, u"8.1.2.3");
    EXPECT_EQ(contabil->versao, 8123);
    EXPECT_EQ(contabil->estado, u"SP");
    EXPECT_EQ(contabil->usuario, u"maria");
    // tamanho is the size in kilobytes as a fraction; for example, 3072 bytes gives 3.0.
    EXPECT_EQ(contabil->tamanho, QFileInfo(origin(QStringLiteral("contabil.exe"))).size() / 1024.0);
    const QDateTime modified = QFileInfo(origin(QStringLiteral("contabil.exe"))).lastModified();
    EXPECT_EQ(contabil->data, modified.date());
    // The catalogue keeps no milliseconds, so the expected time is rebuilt from hour, minute and
    // second only.
    EXPECT_EQ(contabil->hora,
              QTime(modified.time().hour(), modified.time().minute(), modified.time().second()));
    // The upload time is request.now taken as UTC as it stands, not converted from local time.
    EXPECT_EQ(contabil->dataHoraUpload, QDateTime(request.now.date(), request.now.time(), Qt::UTC));

    const core::CatalogueRecord* instalador = catalogue.find(QStringLiteral("instalador.exe"));
    ASSERT_NE(instalador, nullptr);
    EXPECT_FALSE(instalador->isVersionNumbered());
    // Without a version, the version text is the file's modification time in dd/MM/yyyy HH:mm
    // form.
    EXPECT_EQ(instalador->versaoStr, QFileInfo(origin(QStringLiteral("instalador.exe")))
                                         .lastModified()
                                         .toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    EXPECT_EQ(catalogue.find(QStringLiteral("ajuda.chm"))->estado, u"XX");
    EXPECT_EQ(catalogue.find(QStringLiteral("7z.dll"))->versaoStr, u"1.0.12.5");

    // Each module in its archive under the name the updater asks for; the
    // updater's own library bare.
    for (const auto& [archive, module] :
         {std::pair{QStringLiteral("contabil.zip"), QStringLiteral("contabil.exe")},
          std::pair{QStringLiteral("ajuda.zip"), QStringLiteral("ajuda.chm")},
          std::pair{QStringLiteral("instalador.zip"), QStringLiteral("instalador.exe")}}) {
        // Each archive is unpacked into the same folder; the names differ, so nothing is
        // overwritten.
        core::extractArchive(destination(archive), unpacked);
        EXPECT_EQ(fileBytes(unpacked + u'/' + module), fileBytes(origin(module)))
            << module.toStdString();
    }
    // An installer stays runnable once unpacked.
    EXPECT_TRUE(QFileInfo(unpacked + QStringLiteral("/instalador.exe")).isExecutable());
    // The help file had no execute bit and gains none from unpacking.
    EXPECT_FALSE(QFileInfo(unpacked + QStringLiteral("/ajuda.chm")).isExecutable());
    // 7z.dll is placed in the destination as is, not zipped.
    EXPECT_EQ(fileBytes(destination(QStringLiteral("7z.dll"))),
              fileBytes(origin(QStringLiteral("7z.dll"))));

    // The manifest lists every other file of the folder, as it is.
    const PublicationManifest published = manifest();
    // validUntil is now in UTC plus the request's 30 validity days.
    EXPECT_EQ(published.validUntil, request.now.toUTC().addDays(30));
    // The manifest and its signature are the only files it does not list, so they are added before
    // the list is compared with the folder.
    QStringList listed{QLatin1String(PublicationManifest::kFileName),
                       QStringLiteral("versao.manifesto.minisig")};
    for (const auto& file : published.files) {
        listed.append(file.name);
        const QByteArray bytes = fileBytes(destination(file.name));
        EXPECT_EQ(file.size, bytes.size()) << file.name.toStdString();
        EXPECT_EQ(file.sha256, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256))
            << file.name.toStdString();
    }
    listed.sort();
    // The sorted listing, hidden files included, must match exactly, so the folder holds nothing
    // unlisted.
    EXPECT_EQ(QDir(destination())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              listed);
}

TEST_F(PublisherTest, ManifestSignatureVerifiesHereAndWithMinisign) {
    // verifyFile is expected to find the signature at the manifest path plus .minisig.
    publish();
    const QString manifestPath = destination(QStringLiteral("versao.manifesto"));
    EXPECT_NO_THROW(core::signing::verifyFile(key.publicKey(), manifestPath,
                                              manifestPath + QStringLiteral(".minisig")));

    const QString publicKey = dir.filePath(QStringLiteral("velt.pub"));
    // The public key is written in the key-file format that minisign reads with -p.
    writeFileBytes(publicKey, key.publicKey().fileText());
    const auto checked = testing_support::runMinisign(
        {QStringLiteral("-Vm"), manifestPath, QStringLiteral("-p"), publicKey});
    EXPECT_EQ(checked.exitCode, 0) << checked.err.toStdString();
}

TEST_F(PublisherTest, RepublishingRewritesOnlyTheChangedModule) {
    publish();
    const QByteArray help = fileBytes(destination(QStringLiteral("ajuda.zip")));
    QFile changed(origin(QStringLiteral("contabil.exe")));
    ASSERT_TRUE(changed.open(QIODevice::Append));
    // Appending changes the size and hash, so only contabil.zip should be packed again.
    changed.write("nova compilação");
    changed.close();

    const auto result = publish();
    EXPECT_EQ(result.sequence, 2u);
    // kept counts the three files reused from sequence 1: ajuda.zip, instalador.zip and 7z.dll.
    EXPECT_EQ(result.kept, 3);
    EXPECT_EQ(outcomes.value(QStringLiteral("contabil.zip")), FileOutcome::Packed);
    EXPECT_EQ(outcomes.value(QStringLiteral("ajuda.zip")), FileOutcome::Kept);
    EXPECT_EQ(outcomes.value(QStringLiteral("instalador.zip")), FileOutcome::Kept);
    EXPECT_EQ(outcomes.value(QStringLiteral("7z.dll")), FileOutcome::Kept);
    // A kept archive is left untouched on the server, not packed again with equal bytes.
    EXPECT_EQ(fileBytes(destination(QStringLiteral("ajuda.zip"))), help);

    const QString unpacked = dir.filePath(QStringLiteral("desempacotado"));
    QDir().mkpath(unpacked);
    core::extractArchive(destination(QStringLiteral("contabil.zip")), unpacked);
    EXPECT_EQ(fileBytes(unpacked + QStringLiteral("/contabil.exe")),
              fileBytes(origin(QStringLiteral("contabil.exe"))));
}

// A previous publication lends its archives only when its manifest carries
// this key's signature and the archive still matches it.
TEST_F(PublisherTest, PreviousArchivesAreKeptOnlyWhenSignedAndIntact) {
    publish();
    // Changed after signing, ajuda.zip no longer matches its hash in the signed manifest, so the
    // next run packs it again while contabil.zip is still kept.
    writeFileBytes(destination(QStringLiteral("ajuda.zip")), "trocado no servidor");
    publish();
    EXPECT_EQ(outcomes.value(QStringLiteral("ajuda.zip")), FileOutcome::Packed);
    EXPECT_EQ(outcomes.value(QStringLiteral("contabil.zip")), FileOutcome::Kept);

    // The previous manifest was signed with the old key, so no archive is reused, yet the sequence
    // still advances to 3.
    key = core::signing::SecretKey::generate();
    const auto result = publish();
    EXPECT_EQ(result.sequence, 3u);
    EXPECT_EQ(result.kept, 0);
}

TEST_F(PublisherTest, FailedPublicationLeavesTheCurrentOne) {
    publish();
    const QByteArray before = fileBytes(destination(QStringLiteral("versao.manifesto")));
    // Last by name, so that the others are written before it fails.
    writeFileBytes(origin(QStringLiteral("zz.exe")), "sem recurso de versão");

    // A file without a version resource makes publish throw. Any error text other than the one
    // errorOf gives when nothing was thrown passes.
    EXPECT_NE(errorOf([this] { publish(); }), u"(no error)");
    EXPECT_EQ(fileBytes(destination(QStringLiteral("versao.manifesto"))), before);
    // No temporary .velt8zip.nova-* folder may be left behind by the failed attempt.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("servidor")))
                  .entryList({QStringLiteral(".velt8zip.nova-*")}, QDir::AllEntries | QDir::Hidden),
              QStringList());
}

// What a run killed in the middle leaves: its unfinished folder and, killed
// between the two renames, the current publication set aside.
TEST_F(PublisherTest, NextRunRecoversFromAKilledOne) {
    publish();
    const QString server = dir.filePath(QStringLiteral("servidor"));
    // A half-written temporary folder like the one a killed run would leave.
    writeFileBytes(server + QStringLiteral("/.velt8zip.nova-AbC123/contabil.zip"), "metade");
    // Setting the live folder aside as .velt8zip.antiga leaves no velt8zip at all, as a kill
    // between the two renames would.
    ASSERT_TRUE(QDir().rename(destination(), server + QStringLiteral("/.velt8zip.antiga")));

    // Sequence 2, not 1, shows that the run used the set-aside publication as the previous one.
    EXPECT_EQ(publish().sequence, 2u);
    EXPECT_EQ(QDir(server).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral(".velt8zip.trava"), QStringLiteral("velt8zip")}));
}

TEST_F(PublisherTest, NeverPublishesThroughALink) {
    const QString elsewhere = dir.filePath(QStringLiteral("outro"));
    QDir().mkpath(elsewhere);
    QDir().mkpath(dir.filePath(QStringLiteral("servidor")));
    // The destination is a symbolic link to an existing, empty folder.
    ASSERT_TRUE(QFile::link(elsewhere, destination()));

    EXPECT_TRUE(errorOf([this] { publish(); }).contains(QStringLiteral("não é uma pasta")));
    // Nothing is written through the link, and the link still points where it did.
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(QFileInfo(destination()).symLinkTarget(), elsewhere);
}

// One origin file that makes publishing fail, with the start of the message that must name it.
struct RefusedCase {
    const char* what;
    const char* file;
    QByteArray content; // empty: a link to nothing
    const char* expected;
};

TEST_F(PublisherTest, RefusesWhatCannotBePublishedNamingTheFile) {
    // Each case adds one bad file to an otherwise publishable origin; %1 in the expected text
    // stands for the origin folder. The last case shows that an archive takes the module's base
    // name, so contabil.chm and contabil.exe both map to contabil.zip.
    const RefusedCase cases[] = {
        {"no name on the server", "leiame.txt", "texto",
         "O módulo %1/leiame.txt não tem nome de arquivo no servidor"},
        {"no version resource", "relatorios.exe", "sem versão",
         "Não foi possível ler a versão do módulo %1/relatorios.exe"},
        {"unreadable", "folha.exe", {}, "Não foi possível ler o módulo %1/folha.exe"},
        {"two modules, one name", "contabil.chm", "ajuda",
         "Os módulos contabil.chm e contabil.exe seriam publicados com o mesmo nome, contabil.zip"},
    };
    for (const RefusedCase& refused : cases) {
        const QString path = origin(QString::fromUtf8(refused.file));
        if (refused.content.isEmpty())
            ASSERT_TRUE(QFile::link(origin(QStringLiteral("falta")), path));
        else
            writeFileBytes(path, refused.content);
        EXPECT_TRUE(errorOf([this] { publish(); })
                        .startsWith(QString::fromUtf8(refused.expected)
                                        .replace(QStringLiteral("%1"), request.origin)))
            << refused.what << ": " << errorOf([this] { publish(); }).toStdString();
        // The refusal happens on a first publication, so the destination folder must never be
        // created.
        EXPECT_FALSE(QFileInfo::exists(destination())) << refused.what;
        // Removing the file lets the next case fail only because of its own file.
        QFile::remove(path);
    }
}

TEST_F(PublisherTest, MissingSevenZipFailsKeepingTheCurrentPublication) {
    publish();
    const QString empty = dir.filePath(QStringLiteral("sem7z"));
    QDir().mkpath(empty);
    // An empty folder as the only PATH entry leaves no 7z to find.
    expectRefusedWithPath(empty,
                          QStringLiteral("O programa 7z (pacote p7zip-full) não foi encontrado: "));
}

// A 7z that another user put in PATH, or could change, is never run by the
// superuser: it would run with the superuser's rights.
TEST_F(PublisherTest, UntrustedSevenZipIsNeverRun) {
    // Only the superuser can chown the planted program, and the trust check is made only in such a
    // run.
    if (::geteuid() != 0)
        GTEST_SKIP() << "the program is judged only in a run as the superuser";
    publish();
    const struct {
        const char* what;
        uid_t owner;
        QFileDevice::Permissions permissions;
    } cases[] = {
        {"another user's", 65534,
         QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
             QFileDevice::ReadOther | QFileDevice::ExeOther},
        {"writable by others", 0,
         QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
             QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther},
    };
    for (const auto& planted : cases) {
        const QString folder = dir.filePath(QStringLiteral("plantado"));
        QDir().mkpath(folder);
        const QString program = folder + QStringLiteral("/7z");
        const QString ran = program + QStringLiteral(".rodou");
        // Were it run, it would pack as the real one does.
        writeFileBytes(program,
                       "#!/bin/sh\n/usr/bin/touch \"$0.rodou\"\nexec /usr/bin/7z \"$@\"\n");
        ASSERT_TRUE(QFile::setPermissions(program, planted.permissions));
        // chown gives owner and group the same id.
        ASSERT_EQ(::chown(QFile::encodeName(program).constData(), planted.owner, planted.owner), 0);

        expectRefusedWithPath(folder,
                              QStringLiteral("O programa 7z em %1 não é confiável: ").arg(program));
        // The missing marker file shows that the planted program was refused before it was ever
        // started.
        EXPECT_FALSE(QFileInfo::exists(ran)) << planted.what;
        // The folder is removed so that each case plants its program in a fresh folder.
        QDir(folder).removeRecursively();
    }
}

} // namespace
