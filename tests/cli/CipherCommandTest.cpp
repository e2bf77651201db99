/*
 * Runs the tool's cripto subcommand as a child process and checks what it prints. The hex
 * operation turns text into hex under a key, and texto turns it back. The key comes from --chave
 * when given. Otherwise it is read from the [Cifra] section of atualizador.ini in the program
 * folder. Without that file, the output matches what a TEvCriptografa built with no arguments
 * gives.
 */
#include "core/settings/TEvCriptografa.h"
#include "support/CliRunner.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using testing_support::runAtualizador;

namespace {

// Runs one cripto call and checks its exit code, showing standard error on a mismatch. On success
// the answer is standard output; otherwise it is standard error, so failing calls are matched on
// their message.
QString cripto(const QStringList& arguments, int expectedExit = 0) {
    const auto result = runAtualizador(QStringList{QStringLiteral("cripto")} + arguments);
    EXPECT_EQ(result.exitCode, expectedExit) << result.err.toStdString();
    return expectedExit == 0 ? result.out : result.err;
}

TEST(CipherCommandTest, HexAndBackUnderTheGivenKey) {
    const QString key = QStringLiteral("--chave");
    // Worked out in TEvCriptografaTest.
    EXPECT_EQ(cripto({QStringLiteral("hex"), QStringLiteral("xy"), key, QStringLiteral("ab")}),
              QStringLiteral("1A1B\n"));
    // Lower-case hex is accepted: 1a1b decodes to the same xy that encoded to 1A1B.
    EXPECT_EQ(cripto({QStringLiteral("texto"), QStringLiteral("1a1b"), key, QStringLiteral("ab")}),
              QStringLiteral("xy\n"));

    const QString text = QStringLiteral("DOMINIO\\joão da silva");
    // Backslash and accented letters must survive the round trip; trimmed drops the trailing
    // newline before the hex is passed back.
    const QString hex = cripto({QStringLiteral("hex"), text, key, QStringLiteral("k3y")}).trimmed();
    EXPECT_EQ(cripto({QStringLiteral("texto"), hex, key, QStringLiteral("k3y")}), text + '\n');

    // A key given explicitly as empty is a failure with exit 1 and its own message.
    EXPECT_EQ(cripto({QStringLiteral("hex"), QStringLiteral("xy"), key, QString()}, 1),
              QStringLiteral("A chave de criptografia está vazia.\n"));
    // An unknown operation is a usage error, exit 2, naming the command and the operation given.
    EXPECT_TRUE(
        cripto({QStringLiteral("cifra"), QStringLiteral("xy")}, 2)
            .startsWith(QStringLiteral("atualizador cripto: operação desconhecida: cifra")));
}

TEST(CipherCommandTest, WithoutAKeyTheSettingsFileGivesIt) {
    testing_support::TestEnvironment env;
    const QStringList folder = {QStringLiteral("--pasta-programa"), env.programFolder()};
    // The expected hex is computed in-process from a keyless TEvCriptografa, so the test does not
    // fix its value.
    const QString defaultHex = core::TEvCriptografa().TextToCriptoHex(QStringLiteral("xy")) + '\n';
    EXPECT_EQ(cripto(QStringList{QStringLiteral("hex"), QStringLiteral("xy")} + folder),
              defaultHex);

    // With Chave=ab in the file, calls without --chave give the same 1A1B that --chave ab gives,
    // and decoding uses that key as well.
    env.writeAnsiFile(env.programFolder() + QStringLiteral("atualizador.ini"),
                      QStringLiteral("[Cifra]\nChave=ab\n"));
    EXPECT_EQ(cripto(QStringList{QStringLiteral("hex"), QStringLiteral("xy")} + folder),
              QStringLiteral("1A1B\n"));
    EXPECT_EQ(cripto(QStringList{QStringLiteral("texto"), QStringLiteral("1A1B")} + folder),
              QStringLiteral("xy\n"));
}

} // namespace
