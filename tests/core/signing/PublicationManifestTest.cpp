/*
 * Tests PublicationManifest. text() writes CR LF lines: a format line, SEQUENCIA, an optional
 * VALIDO-ATE, then one ARQUIVO line per file with size, lower-case SHA-256 hex and name, in a
 * single-byte code page. parse reads that text back and refuses any departure with a message
 * giving the line number. text() refuses what parse would refuse, and save refuses to write
 * through a link, leaving the old file as it was.
 */
#include "core/signing/PublicationManifest.h"

#include "core/support/Error.h"
#include "support/ErrorText.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using core::signing::PublicationManifest;
using core::signing::PublishedFile;

using testing_support::errorOf;

namespace {

// The digest of a fixed input, so expected lines can embed its hex form.
const QByteArray kHash = QCryptographicHash::hash("VELT", QCryptographicHash::Sha256);
const QByteArray kHashHex = kHash.toHex();

PublicationManifest sample() {
    PublicationManifest manifest;
    manifest.sequence = 42;
    manifest.validUntil = QDateTime(QDate(2027, 1, 31), QTime(23, 59, 59), Qt::UTC);
    manifest.files = {{QStringLiteral("VELT.exe"), 123456, kHash},
                      {QStringLiteral("Relatório Anual.exe"), 0, kHash}};
    return manifest;
}

TEST(PublicationManifestTest, WritesWindowsTextThatReadsBack) {
    const QByteArray expected = "MANIFESTO-PUBLICACAO 1\r\n"
                                "SEQUENCIA 42\r\n"
                                "VALIDO-ATE 2027-01-31T23:59:59Z\r\n"
                                "ARQUIVO 123456 " +
                                kHashHex +
                                " VELT.exe\r\n"
                                "ARQUIVO 0 " +
                                kHashHex + " Relat\xf3rio Anual.exe\r\n";
    const PublicationManifest manifest = sample();
    EXPECT_EQ(manifest.text(), expected);
    const PublicationManifest read = PublicationManifest::parse(expected, QStringLiteral("m"));
    EXPECT_EQ(read.sequence, 42u);
    EXPECT_EQ(read.validUntil, manifest.validUntil);
    EXPECT_EQ(read.files, manifest.files);

    PublicationManifest unlimited = manifest;
    // With no validity, text() leaves out VALIDO-ATE and parse gives an empty optional.
    unlimited.validUntil.reset();
    EXPECT_FALSE(PublicationManifest::parse(unlimited.text(), QStringLiteral("m")).validUntil);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("versao.manifesto"));
    manifest.save(path);
    EXPECT_EQ(PublicationManifest::fromFile(path).files, manifest.files);
    const QString link = dir.filePath(QStringLiteral("link.manifesto"));
    ASSERT_TRUE(QFile::link(path, link));
    // The sequence is changed before the save through the link. Reading sequence 42 afterwards
    // shows the target was not overwritten.
    unlimited.sequence = 43;
    EXPECT_TRUE(
        errorOf([&] { unlimited.save(link); }).contains(QStringLiteral("não é um arquivo comum")));
    EXPECT_EQ(PublicationManifest::fromFile(path).sequence, 42u);
}

TEST(PublicationManifestTest, RefusesAnythingOutOfTheFormat) {
    const QByteArray head = "MANIFESTO-PUBLICACAO 1\r\nSEQUENCIA 7\r\n";
    const QByteArray velt = "ARQUIVO 10 " + kHashHex + " VELT.exe\r\n";
    const auto file = [](const QByteArray& rest) -> QByteArray {
        return "ARQUIVO " + rest + "\r\n";
    };
    struct Case {
        QByteArray text;
        QString error;
    };
    const QString at = QStringLiteral("O manifesto m está danificado na linha %1: %2.");
    // Names are compared ignoring case, so velt.EXE repeats VELT.exe and is reported at its own
    // line, 4. Names with a backslash, a slash or a drive prefix are refused. VALIDO-ATE is
    // accepted only before the ARQUIVO lines, and a day that does not exist is refused. Negative
    // sizes, upper-case hex, a sequence with a leading zero and format version 2 are refused. LF
    // alone is reported as incomplete at the end of the file, or by line number when it ends an
    // earlier line. A file with no ARQUIVO line and text over 1048576 bytes are refused without a
    // line number.
    const Case cases[] = {
        {head + velt + "ARQUIVO 11 " + kHashHex + " velt.EXE\r\n",
         at.arg(4).arg(QStringLiteral("o arquivo velt.EXE aparece duas vezes"))},
        {head + file("10 " + kHashHex + " ..\\VELT.exe"),
         at.arg(3).arg(QStringLiteral("o nome \"..\\VELT.exe\" não é um nome de arquivo válido, "
                                      "sem pasta"))},
        {head + file("10 " + kHashHex + " pasta/VELT.exe"),
         at.arg(3).arg(QStringLiteral(
             "o nome \"pasta/VELT.exe\" não é um nome de arquivo válido, sem pasta"))},
        {head + file("10 " + kHashHex + " C:VELT.exe"),
         at.arg(3).arg(
             QStringLiteral("o nome \"C:VELT.exe\" não é um nome de arquivo válido, sem pasta"))},
        {head + velt + "lixo\r\n",
         at.arg(4).arg(QStringLiteral("esperava ARQUIVO, o tamanho, o SHA-256 e o nome"))},
        {head + "VALIDO-ATE 2027-02-30T00:00:00Z\r\n" + velt,
         at.arg(3).arg(QStringLiteral("a validade não é uma data AAAA-MM-DDTHH:MM:SSZ"))},
        {head + velt + "VALIDO-ATE 2027-01-01T00:00:00Z\r\n",
         at.arg(4).arg(QStringLiteral("esperava ARQUIVO, o tamanho, o SHA-256 e o nome"))},
        {head + file("-1 " + kHashHex + " VELT.exe"),
         at.arg(3).arg(QStringLiteral("o tamanho não é um número"))},
        {head + file("10 " + kHashHex.toUpper() + " VELT.exe"),
         at.arg(3).arg(QStringLiteral("o SHA-256 não tem 64 algarismos hexadecimais minúsculos"))},
        {"MANIFESTO-PUBLICACAO 1\r\nSEQUENCIA 07\r\n" + velt,
         at.arg(2).arg(QStringLiteral("esperava SEQUENCIA e um número"))},
        {"MANIFESTO-PUBLICACAO 2\r\nSEQUENCIA 7\r\n" + velt,
         at.arg(1).arg(QStringLiteral("não é um manifesto de publicação"))},
        {QByteArray(head + velt).replace("\r\n", "\n"),
         QStringLiteral("O manifesto m está incompleto: falta o fim da última linha.")},
        {head + QByteArray(velt).replace("\r\n", "\n") + velt,
         at.arg(3).arg(QStringLiteral("a linha não termina com CR LF"))},
        {head, QStringLiteral("O manifesto m não lista nenhum arquivo.")},
        {head + velt + QByteArray(1024 * 1024, 'x') + "\r\n",
         QStringLiteral("O manifesto m é grande demais: o limite é de 1048576 bytes.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(200).toStdString());
        // The whole message must match, not just its start.
        EXPECT_EQ(errorOf([&] { PublicationManifest::parse(c.text, QStringLiteral("m")); }),
                  c.error);
    }
}

// text() checks the same rules before producing anything: a name repeated with other case, or one
// whose letters the code page cannot hold, throws.
TEST(PublicationManifestTest, WritesNothingItWouldRefuse) {
    PublicationManifest twice = sample();
    twice.files.append({QStringLiteral("velt.EXE"), 1, kHash});
    EXPECT_TRUE(errorOf([&] { twice.text(); }).contains(QStringLiteral("aparece duas vezes")));
    PublicationManifest outsideTheCodePage = sample();
    outsideTheCodePage.files.append({QStringLiteral("日本.exe"), 1, kHash});
    EXPECT_EQ(errorOf([&] { outsideTheCodePage.text(); }),
              QStringLiteral("O arquivo 日本.exe não pode entrar no manifesto."));
}

} // namespace
