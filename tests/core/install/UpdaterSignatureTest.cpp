// Signed publications: with the publisher's key set, the update installs
// only what the publisher signed, and a publication that is unsigned,
// signed by another key, edited, older or past its time installs nothing.

#include "UpdaterFixture.h"
#include "core/archive/ArchiveExtraction.h"
#include "core/install/SignedPublication.h"
#include "core/repository/RepositoryContents.h"
#include "core/settings/IniFile.h"
#include "core/signing/PublicationManifest.h"
#include "core/signing/SecretKey.h"
#include "core/signing/Signature.h"
#include "core/support/Sha256.h"
#include "support/FileContents.h"
#include "support/MinisignProgram.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gmock/gmock.h>

using testing::Contains;
using testing::HasSubstr;
using testing_support::fileBytes;
using testing_support::writeFileBytes;
using namespace testing_support::demo_modules;
namespace signing = core::signing;

namespace {

const QString kManifest = QString::fromLatin1(signing::PublicationManifest::kFileName);
const QString kSignature = QString::fromLatin1(core::SignedPublication::kSignatureFileName);

// Fixture for signed publications: it writes a manifest of the served folder, signs it and stores
// a public key in atualizador.ini, with one freshly generated publisher key per test.
class UpdaterSignatureTest : public updater_testing::UpdaterTest {
public:
    // The demonstration server's folder, published signed by key, and the
    // installation trusting publisherKey.
    void startSigned(quint64 sequence = 5) {
        start(kContabil + kTesouraria);
        installLibraries();
        // The server must be started first, so the manifest lists the files the server actually
        // serves.
        publish(publisherKey, sequence);
        // trust() comes last because it makes the updater again.
        trust(publisherKey);
    }

    void trust(const signing::SecretKey& key) {
        // The trusted key goes into atualizador.ini as base64 text, under section Assinatura and
        // key ChavePublica.
        core::IniFile(programFolder + "atualizador.ini")
            .writeString(QStringLiteral("Assinatura"), QStringLiteral("ChavePublica"),
                         QString::fromLatin1(key.publicKey().base64()));
        // The updater is made again after the write, so the one the test drives is built with that
        // key already in the file.
        makeUpdater();
    }

    // Lists every file of the served folder in a manifest and signs it.
    void publish(const signing::SecretKey& key, quint64 sequence,
                 std::optional<QDateTime> validUntil = std::nullopt) {
        signing::PublicationManifest manifest;
        manifest.sequence = sequence;
        manifest.validUntil = validUntil;
        const QDir folder(server->publishedFolder());
        // Only plain files are listed, sorted by name, so a publication of the same folder always
        // lists its entries in the same order.
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
            // The manifest and its signature are never listed. publish() is called again over a
            // folder that already holds both, for example in the AnotherKey and Expired cases.
            if (name == kManifest || name == kSignature)
                continue;
            // Each entry records the file's name, its size in bytes and the SHA-256 of its
            // content.
            manifest.files.append({name, QFileInfo(folder.filePath(name)).size(),
                                   core::Sha256::ofFile(folder.filePath(name))});
        }
        writeManifest(manifest.text(), key);
    }

    void writeManifest(const QByteArray& text, const signing::SecretKey& key) {
        // The manifest is written first because signFile reads it back from the served folder to
        // sign it.
        writeFileBytes(served(kManifest), text);
        // The signature covers the manifest bytes on disk. Any later edit to the manifest without
        // calling this again leaves the signature stale.
        writeFileBytes(served(kSignature),
                       signing::signFile(key, served(kManifest), "publicacao de teste").fileText());
    }

    // Builds the path by plain concatenation with publishedFolder(), as the other helpers here do.
    QString served(const QString& name) const { return server->publishedFolder() + name; }

    // A 7z archive of one member, stored without compression: two members
    // of one size make archives of one length.
    static QByteArray storedArchive(const QString& member, const QByteArray& content) {
        // The staging folder is deleted when this function returns, so the archive is read into
        // memory before that.
        const QTemporaryDir staging;
        writeFileBytes(staging.filePath(member), content);
        // The name ends in .zip, but -t7z makes the content a 7z archive.
        const QString archive = staging.filePath(QStringLiteral("arquivo.zip"));
        QProcess sevenZip;
        sevenZip.setWorkingDirectory(staging.path());
        // -mx0 stores the member uncompressed and -bd turns off the progress indicator. The 7z
        // program is looked up on the PATH.
        sevenZip.start(QStringLiteral("7z"),
                       {QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-mx0"),
                        QStringLiteral("-bd"), archive, member});
        // A run that takes longer than 30 seconds or exits with a nonzero code throws, which fails
        // the test that called this.
        if (!sevenZip.waitForFinished(30000) || sevenZip.exitCode() != 0)
            throw std::runtime_error("7z could not make an archive");
        return fileBytes(archive);
    }

    // contabil.zip published signed as a stored archive, and a forgery of
    // it: another valid archive of the same name and length, whose module
    // differs in one byte.
    QByteArray signContabilAndForgeIt() {
        QTemporaryDir unpacked;
        // The module's bytes are taken from the archive the server already serves.
        core::extractArchive(served("contabil.zip"), unpacked.path());
        QByteArray module = fileBytes(unpacked.filePath("contabil.exe"));
        // The served archive is replaced by a stored one before publish(), so the signed digest is
        // the stored archive's.
        writeFileBytes(served("contabil.zip"), storedArchive("contabil.exe", module));
        publish(publisherKey, 5);
        // Only the lowest bit of the module's last byte flips, for example 0x41 becomes 0x40. The
        // size stays the same, so the stored archive keeps its length while its SHA-256 changes.
        module[module.size() - 1] = static_cast<char>(module[module.size() - 1] ^ 0x01);
        const QByteArray forged = storedArchive("contabil.exe", module);
        // The forgery is only useful if it has the same length as the original, so this checks
        // that premise.
        EXPECT_EQ(forged.size(), QFileInfo(served("contabil.zip")).size());
        return forged;
    }

    // A new key for each fixture instance, so no test can accept a key published by another test.
    const signing::SecretKey publisherKey = signing::SecretKey::generate();
};

TEST_F(UpdaterSignatureTest, ASignedPublicationIsAcceptedAndInstalled) {
    // Sequence 7 is expected back in the acceptance line, in the sequences file and in the
    // repository's version column.
    startSigned(7);

    updater->VerificaAtualizacao(true);

    EXPECT_TRUE(updater->lastWorkSucceeded()) << historyText();
    // The file count is the served folder's files minus the manifest and the signature. For
    // example, six files in the folder means four listed.
    EXPECT_THAT(
        frontEnd->history,
        Contains(QStringLiteral("Publicação assinada aceita: chave %1, sequência 7, %2 "
                                "arquivos.")
                     .arg(signing::keyIdText(publisherKey.publicKey().id))
                     .arg(QDir(server->publishedFolder()).entryList(QDir::Files).size() - 2)));
    EXPECT_EQ(versionOf(QStringLiteral("contabil.exe")), QStringLiteral("8.4.12.3"));
    // The pair stays beside the catalogue for a later run, and the sequence
    // is kept.
    EXPECT_EQ(fileBytes(exe("TABDEF/") + kManifest), fileBytes(served(kManifest)));
    EXPECT_EQ(fileBytes(exe("TABDEF/") + kSignature), fileBytes(served(kSignature)));
    // The accepted sequence is saved under section Sequencia, keyed by the key's id text. This
    // saved value is what AnOlderPublicationIsRefusedAfterANewerOne relies on.
    EXPECT_EQ(core::IniFile(programFolder + core::SignedPublication::kSequencesFileName)
                  .readString(QStringLiteral("Sequencia"),
                              signing::keyIdText(publisherKey.publicKey().id)),
              QStringLiteral("7"));
    // The office's repository keeps the publication it installed.
    repository->dm().open();
    // Each entry reads as "name version". The manifest and its signature are stored with the
    // sequence as their version.
    QStringList stored;
    for (const core::StoredFile& file :
         core::RepositoryContents(repository->dm().connection()).list())
        stored << file.arquivo + QLatin1Char(' ') + file.versao;
    EXPECT_THAT(stored, Contains(kManifest + " 7"));
    EXPECT_THAT(stored, Contains(kSignature + " 7"));
}

// Each publication the installation must refuse: the check stops with one
// line naming the server and the reason, and nothing is fetched after it.
struct Refusal {
    // Used as the test's name suffix and by PrintTo.
    const char* name;
    // Called on the fixture after startSigned(), to damage the signed publication.
    std::function<void(UpdaterSignatureTest&)> spoil;
    // A substring the history must contain, besides the common refusal line.
    const char* reason;
};

// Makes gtest print the case's name instead of the raw bytes of the struct.
void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

class RefusedPublication : public UpdaterSignatureTest,
                           public testing::WithParamInterface<Refusal> {};

TEST_P(RefusedPublication, StopsTheCheckAndInstallsNothing) {
    // The default sequence is 5. EditedAfterSigning depends on this when it rewrites "SEQUENCIA
    // 5".
    startSigned();
    // The installed module and catalogue are saved here, to show that a refused check leaves both
    // unchanged.
    const QByteArray contabil = fileBytes(exe("contabil.exe"));
    const QByteArray catalogue = fileBytes(exe("TABDEF/VERSAO.XML"));
    GetParam().spoil(*this);
    // Requests are counted after spoil(), so only those made by the check are examined.
    const qsizetype requestsBefore = server->requests().size();

    updater->VerificaAtualizacao(true);

    EXPECT_FALSE(updater->lastWorkSucceeded());
    const QString said = frontEnd->history.join('\n');
    EXPECT_THAT(said.toStdString(),
                HasSubstr(QStringLiteral("A publicação do servidor de download %1 foi recusada: ")
                              .arg(config.primaryServer.name)
                              .toStdString()));
    EXPECT_THAT(said.toStdString(), HasSubstr(GetParam().reason));
    EXPECT_EQ(fileBytes(exe("contabil.exe")), contabil);
    EXPECT_EQ(fileBytes(exe("TABDEF/VERSAO.XML")), catalogue);
    // The catalogue archive is never requested, so the refusal happens before any catalogue
    // download.
    EXPECT_THAT(requestsSince(requestsBefore), testing::Not(HasSubstr("versao.zip")));
}

// The empty prefix and the name generator make each case's test name end in its Refusal name.
INSTANTIATE_TEST_SUITE_P(
    , RefusedPublication,
    testing::Values(
        Refusal{"Unsigned",
                [](UpdaterSignatureTest& test) {
                    // With both files gone the publication is unsigned, the same reason as when
                    // only the signature is missing.
                    QFile::remove(test.served(kManifest));
                    QFile::remove(test.served(kSignature));
                },
                "ela não está assinada"},
        Refusal{"SignatureMissing",
                [](UpdaterSignatureTest& test) { QFile::remove(test.served(kSignature)); },
                "ela não está assinada"},
        Refusal{"AnotherKey",
                [](UpdaterSignatureTest& test) { test.publish(signing::SecretKey::generate(), 5); },
                "que esta instalação não aceita"},
        Refusal{"SignatureCutShort",
                [](UpdaterSignatureTest& test) {
                    // Half of a signature file that is otherwise genuine.
                    const QByteArray whole = fileBytes(test.served(kSignature));
                    writeFileBytes(test.served(kSignature), whole.left(whole.size() / 2));
                },
                "assinatura"},
        Refusal{"EditedAfterSigning",
                [](UpdaterSignatureTest& test) {
                    QByteArray text = fileBytes(test.served(kManifest));
                    // The manifest changes but its signature is not redone, so the signature no
                    // longer matches the bytes.
                    text.replace("SEQUENCIA 5", "SEQUENCIA 9");
                    writeFileBytes(test.served(kManifest), text);
                },
                "foi alterado depois de assinado"},
        Refusal{"Expired",
                [](UpdaterSignatureTest& test) {
                    // Signed correctly by the trusted key, but with validUntil set to one day
                    // before now.
                    test.publish(test.publisherKey, 5, QDateTime::currentDateTimeUtc().addDays(-1));
                },
                "venceu"},
        Refusal{"FileListedTwice",
                [](UpdaterSignatureTest& test) {
                    QByteArray text = fileBytes(test.served(kManifest));
                    // The first ARQUIVO line is copied, newline included, to the end. For example,
                    // a line at 40 with its newline at 80 gives mid(40, 41).
                    const qsizetype line = text.indexOf("ARQUIVO ");
                    text.append(text.mid(line, text.indexOf('\n', line) + 1 - line));
                    // The edited text is signed again, so listing a file twice is the only fault.
                    test.writeManifest(text, test.publisherKey);
                },
                "versao.manifesto"},
        Refusal{"NameWithAPath",
                [](UpdaterSignatureTest& test) {
                    QByteArray text = fileBytes(test.served(kManifest));
                    // Matching the leading space changes only the name field. The result is signed
                    // again, so the path in the name is the only fault.
                    text.replace(" contabil.zip", " ../contabil.zip");
                    test.writeManifest(text, test.publisherKey);
                },
                "versao.manifesto"},
        Refusal{"AMegabyteOfGarbage",
                [](UpdaterSignatureTest& test) {
                    // 1,126,400 bytes of 'x', which is more than a mebibyte (1,048,576 bytes),
                    // signed by the trusted key.
                    test.writeManifest(QByteArray(1100 * 1024, 'x'), test.publisherKey);
                },
                "versao.manifesto"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// An older publication with its genuine signature, replayed after a newer
// one was accepted, is refused: the installation never goes back.
TEST_F(UpdaterSignatureTest, AnOlderPublicationIsRefusedAfterANewerOne) {
    // Sequence 8 is accepted first, so its number is saved for this installation.
    startSigned(8);
    updater->VerificaAtualizacao(true);
    ASSERT_TRUE(updater->lastWorkSucceeded()) << historyText();
    // Sequence 7 is signed by the same genuine key and checked by a freshly made updater, so only
    // its lower number can cause the refusal.
    publish(publisherKey, 7);
    makeUpdater();

    updater->VerificaAtualizacao(true);

    EXPECT_FALSE(updater->lastWorkSucceeded());
    EXPECT_THAT(historyText(), HasSubstr("ela é a publicação 7, mais antiga do que a 8, já aceita "
                                         "nesta instalação."));
}

// The run fetches what the check accepted: an archive replaced on the way
// is refused before a member is unpacked, its module keeps its file, and
// every other module is installed.
TEST_F(UpdaterSignatureTest, AModuleArchiveReplacedByAnotherValidOneIsRefused) {
    // Patrimonio is included to show that the other modules still install when contabil's archive
    // is refused.
    start(kContabil + kPatrimonio);
    installLibraries();
    // The key is trusted before signContabilAndForgeIt(), which publishes the signed manifest.
    trust(publisherKey);
    const QByteArray forged = signContabilAndForgeIt();
    // The forgery replaces the archive after signing, so the manifest still lists the genuine
    // digest.
    writeFileBytes(served("contabil.zip"), forged);
    const QByteArray contabil = fileBytes(exe("contabil.exe"));

    updater->VerificaAtualizacao(true);

    EXPECT_FALSE(updater->lastWorkSucceeded());
    EXPECT_THAT(historyText(), HasSubstr("O arquivo contabil.zip não confere com a publicação "
                                         "assinada: seu SHA-256 não é o que a publicação lista"));
    EXPECT_EQ(fileBytes(exe("contabil.exe")), contabil);
    EXPECT_EQ(versionOf(QStringLiteral("patrimonio.exe")), QStringLiteral("8.2.5.4"));
    EXPECT_THAT(leftovers(), testing::IsEmpty());
    EXPECT_FALSE(QFileInfo::exists(exe("contabil.zip")));
}

TEST_F(UpdaterSignatureTest, ACatalogueReplacedOnTheWayStopsTheCheck) {
    startSigned();
    const QByteArray catalogue = fileBytes(exe("TABDEF/VERSAO.XML"));
    QByteArray zip = fileBytes(served("versao.zip"));
    // Flips one bit in the middle of the catalogue archive after it was signed, for example byte
    // 500 of a 1000-byte archive.
    zip[zip.size() / 2] = static_cast<char>(zip[zip.size() / 2] ^ 0x01);
    writeFileBytes(served("versao.zip"), zip);

    updater->VerificaAtualizacao(true);

    EXPECT_FALSE(updater->lastWorkSucceeded());
    EXPECT_THAT(historyText(), HasSubstr("O arquivo versao.zip não confere com a publicação "
                                         "assinada"));
    EXPECT_EQ(fileBytes(exe("TABDEF/VERSAO.XML")), catalogue);
    // Still the old version, so no module was installed.
    EXPECT_EQ(versionOf(QStringLiteral("contabil.exe")), QStringLiteral("8.4.12.2"));
}

// With the key set, a repository copy is taken by its digest alone (no
// length asked of the server), and one that differs from the publication is
// refused and the module fetched from the server.
TEST_F(UpdaterSignatureTest, RepositoryCopiesAreTakenByTheirDigest) {
    start(kContabil);
    installLibraries();
    trust(publisherKey);
    // Signing comes first. updateAndPutTheOldModuleBack() then runs with the genuine stored
    // archive.
    const QByteArray forged = signContabilAndForgeIt();
    const QByteArray old = fileBytes(exe("contabil.exe"));
    updateAndPutTheOldModuleBack();

    qsizetype served = server->requests().size();
    updater->VerificaAtualizacao(true);
    EXPECT_TRUE(updater->lastWorkSucceeded()) << historyText();
    EXPECT_THAT(historyText(), HasSubstr("Módulo contabil.exe obtido do repositório local."));
    EXPECT_THAT(requestsSince(served), testing::Not(HasSubstr("contabil.zip")));

    // The old module is put back and the updater made again, then the repository's copy is
    // overwritten with the same-length forgery.
    writeFileBytes(exe("contabil.exe"), old);
    makeUpdater();
    changeRepository(QStringLiteral("UPDATE ATUALIZACAO SET ARQUIVOSALVO = ? WHERE ARQUIVO = "
                                    "'contabil.exe'"),
                     {forged});
    served = server->requests().size();
    updater->VerificaAtualizacao(true);
    EXPECT_TRUE(updater->lastWorkSucceeded()) << historyText();
    EXPECT_THAT(historyText(),
                HasSubstr("Módulo contabil.exe: cópia do repositório local recusada: O arquivo "
                          "contabil.zip não confere com a publicação assinada"));
    // After refusing the copy, the run fetches the module from the server.
    EXPECT_THAT(requestsSince(served), HasSubstr("GET /web/contabilidade/velt8zip/contabil.zip"));
    EXPECT_EQ(versionOf(QStringLiteral("contabil.exe")), QStringLiteral("8.4.12.3"));
}

// A publisher signing with Debian's minisign itself: its key in
// atualizador.ini, its signature beside the manifest.
TEST_F(UpdaterSignatureTest, APublicationSignedByMinisignIsAccepted) {
    start(kContabil);
    installLibraries();
    // The fixture's key signs and publishes first. Only the signature is then replaced, and the
    // fixture's key is never trusted.
    publish(publisherKey, 3);
    const QTemporaryDir keys;
    const QString secret = keys.filePath("minisign.key");
    const QString pub = keys.filePath("minisign.pub");
    // -G generates a key pair and -W leaves the secret key without a password.
    ASSERT_EQ(testing_support::runMinisign({"-G", "-W", "-s", secret, "-p", pub}).exitCode, 0);
    // The fixture's signature is removed before minisign writes its own at the same path.
    QFile::remove(served(kSignature));
    const auto signing = testing_support::runMinisign(
        {"-S", "-s", secret, "-m", served(kManifest), "-x", served(kSignature)});
    ASSERT_EQ(signing.exitCode, 0) << signing.err.toStdString();
    // The public key is the second line of the .pub file, with whitespace trimmed.
    core::IniFile(programFolder + "atualizador.ini")
        .writeString(QStringLiteral("Assinatura"), QStringLiteral("ChavePublica"),
                     QString::fromLatin1(fileBytes(pub).split('\n').value(1).trimmed()));
    makeUpdater();

    updater->VerificaAtualizacao(true);

    EXPECT_TRUE(updater->lastWorkSucceeded()) << historyText();
    // Only the prefix is checked, because this key's id is not the fixture key's.
    EXPECT_THAT(historyText(), HasSubstr("Publicação assinada aceita: chave "));
    EXPECT_EQ(versionOf(QStringLiteral("contabil.exe")), QStringLiteral("8.4.12.3"));
}

} // namespace
