#include "core/settings/TEvCriptografa.h"

#include "core/settings/UpdaterConfig.h"
#include "core/support/Error.h"

#include <QSet>
#include <gtest/gtest.h>

using core::TEvCriptografa;

namespace {

QString codes(std::initializer_list<char16_t> values) {
    QString text;
    for (char16_t value : values)
        text += QChar(value);
    return text;
}

// The text of the Error the function throws; empty when it throws none.
template <typename Function>
QString errorOf(Function function) {
    try {
        function();
    } catch (const core::Error& error) {
        return error.message();
    }
    return {};
}

// Key "ab": K(1) = 0x61, K(2) = 0x62. "xy" reversed is "yx"; position 1 takes
// K(2) and position 2 takes K(1), each plus its position:
//   'y' 0x79 ^ (0x62 + 1) = 0x79 ^ 0x63 = 0x1A
//   'x' 0x78 ^ (0x61 + 2) = 0x78 ^ 0x63 = 0x1B
// Hex pairs read back the other way. "G0" is -1 * 16 + 0 = -16, that is 240:
// 0xF0 ^ 0x63 = 0x93; "0g" is 0 * 16 - 1 = -1, that is 255: 0xFF ^ 0x63 = 0x9C.
// A code above 255 keeps its high byte in the Bin form: 0x0100 ^ 0x63 = 0x0163.
TEST(TEvCriptografaTest, WorkedValuesUnderAKnownKey) {
    const TEvCriptografa cipher(QStringLiteral("ab"));
    EXPECT_EQ(cipher.TextToCriptoBin(QStringLiteral("xy")), codes({0x1A, 0x1B}));
    EXPECT_EQ(cipher.TextToCriptoHex(QStringLiteral("xy")), QStringLiteral("1A1B"));
    EXPECT_EQ(cipher.TextToCriptoBin(codes({0x0100})), codes({0x0163}));

    const std::pair<const char*, QString> hexCases[] = {
        {"1A1B", QStringLiteral("xy")},
        {"1a1b", QStringLiteral("xy")},
        {"1A1B7", QStringLiteral("xy")}, // the last digit has no pair
        {"G0", codes({0x93})},
        {"0g", codes({0x9C})},
        {"1", QString()},
        {"", QString()},
    };
    for (const auto& [hex, text] : hexCases)
        EXPECT_EQ(cipher.CriptoHexToText(QLatin1String(hex)), text) << hex;
}

TEST(TEvCriptografaTest, BinAndHexReadBackWhatTheyWrite) {
    const TEvCriptografa cipher;
    EXPECT_EQ(cipher.key(), core::UpdaterConfig::defaults().cipherKey);
    const QString texts[] = {
        QString(),
        QStringLiteral("a"),
        QStringLiteral("DOMINIO\\usuário"),
        QStringLiteral(" senha com brancos "),
        codes({0x00, 0x01, 0x7F, 0x80, 0xFF}),
        QStringLiteral("uma frase bem mais longa que a chave, com acentuação"),
    };
    for (const QString& text : texts) {
        const QString hex = cipher.TextToCriptoHex(text);
        EXPECT_EQ(hex.size(), 2 * text.size());
        EXPECT_EQ(hex, hex.toUpper());
        EXPECT_EQ(cipher.CriptoHexToText(hex), text);
        EXPECT_EQ(cipher.CriptoHexToText(hex.toLower()), text);
        EXPECT_EQ(cipher.CriptoBinToText(cipher.TextToCriptoBin(text)), text);
    }
    // Only the Bin form keeps codes above 255.
    const QString wide = codes({0x20AC, 0x4E2D, 0xFFFF});
    EXPECT_EQ(cipher.CriptoBinToText(cipher.TextToCriptoBin(wide)), wide);
}

TEST(TEvCriptografaTest, PropertiesFollowEachOther) {
    TEvCriptografa cipher(QStringLiteral("ab"));
    cipher.setText(QStringLiteral("xy"));
    EXPECT_EQ(cipher.criptoBin(), codes({0x1A, 0x1B}));
    EXPECT_EQ(cipher.criptoHex(), QStringLiteral("1A1B"));

    // Lower-case digits are kept as given; the other forms follow.
    cipher.setCriptoHex(QStringLiteral("1a1b"));
    EXPECT_EQ(cipher.criptoHex(), QStringLiteral("1a1b"));
    EXPECT_EQ(cipher.text(), QStringLiteral("xy"));
    EXPECT_EQ(cipher.criptoBin(), codes({0x1A, 0x1B}));

    cipher.setCriptoBin(codes({0x1B, 0x1B}));
    EXPECT_EQ(cipher.text(), QStringLiteral("xx"));
    EXPECT_EQ(cipher.criptoHex(), QStringLiteral("1B1B"));

    // Setting the same key changes nothing; another key empties the rest.
    cipher.setKey(QStringLiteral("ab"));
    EXPECT_EQ(cipher.text(), QStringLiteral("xx"));
    cipher.setKey(QStringLiteral("cd"));
    EXPECT_TRUE(cipher.text().isEmpty());
    EXPECT_TRUE(cipher.criptoBin().isEmpty());
    EXPECT_TRUE(cipher.criptoHex().isEmpty());

    // The same text again recomputes nothing: the Hex form keeps its case.
    cipher.setCriptoHex(QStringLiteral("1a"));
    const QString text = cipher.text();
    cipher.setText(text);
    EXPECT_EQ(cipher.criptoHex(), QStringLiteral("1a"));
}

TEST(TEvCriptografaTest, AnEmptyKeyIsAnErrorForAnyTextThatIsNotEmpty) {
    TEvCriptografa cipher{QString()};
    EXPECT_THROW(cipher.TextToCriptoBin(QStringLiteral("x")), core::Error);
    EXPECT_THROW(cipher.CriptoBinToText(QStringLiteral("x")), core::Error);
    EXPECT_THROW(cipher.TextToCriptoHex(QStringLiteral("x")), core::Error);
    EXPECT_THROW(cipher.CriptoHexToText(QStringLiteral("00")), core::Error);
    EXPECT_THROW(cipher.setText(QStringLiteral("x")), core::Error);
    EXPECT_TRUE(cipher.text().isEmpty());
    EXPECT_EQ(cipher.TextToCriptoHex(QString()), QString());
    EXPECT_EQ(errorOf([&] { cipher.TextToCriptoHex(QStringLiteral("x")); }),
              QStringLiteral("A chave de criptografia está vazia."));
}

// Key "ab" from the start 0x10: 'x' gives ((0x10 + 0x78) mod 255) ^ 0x61 = 0xE9,
// 'y' gives ((0xE9 + 0x79) mod 255) ^ 0x62 = 0x63 ^ 0x62 = 0x01.
TEST(TEvCriptografaTest, Cripto128ChainsFromARandomStart) {
    const TEvCriptografa cipher(QStringLiteral("ab"));
    EXPECT_EQ(cipher.Cripto128ToText(QStringLiteral("10E901")), QStringLiteral("xy"));
    EXPECT_EQ(cipher.Cripto128ToText(QStringLiteral("10e901")), QStringLiteral("xy"));
    // After the last whole pair a digit left over is ignored; right after the
    // start it is a piece of its own: 0x0E ^ 0x61 = 0x6F, less 0x10 is 0x5F.
    EXPECT_EQ(cipher.Cripto128ToText(QStringLiteral("10E9017")), QStringLiteral("xy"));
    EXPECT_EQ(cipher.Cripto128ToText(QStringLiteral("10E")), QStringLiteral("_"));

    const QString text = QStringLiteral("DOMINIO\\usuário, senha: ~!@#");
    QSet<QString> ciphered;
    for (int round = 0; round < 20; ++round) {
        const QString cripto = cipher.TextToCripto128(text);
        EXPECT_EQ(cripto.size(), 2 * (text.size() + 1));
        EXPECT_EQ(cipher.Cripto128ToText(cripto), text);
        ciphered.insert(cripto);
    }
    EXPECT_GT(ciphered.size(), 1);

    EXPECT_EQ(cipher.TextToCripto128(QStringLiteral("  ")), QString());
    EXPECT_EQ(TEvCriptografa(QStringLiteral(" ")).TextToCripto128(text), QString());
    EXPECT_EQ(cipher.Cripto128ToText(QStringLiteral(" ")), QString());
}

TEST(TEvCriptografaTest, MalformedCripto128IsAnError) {
    const TEvCriptografa cipher(QStringLiteral("ab"));
    for (const char* cripto : {"1", "10", "10ZZ01", "G0E901", "10E9 1"})
        EXPECT_THROW(cipher.Cripto128ToText(QLatin1String(cripto)), core::Error) << cripto;
    EXPECT_EQ(errorOf([&] { cipher.Cripto128ToText(QStringLiteral("10")); }),
              QStringLiteral("Texto criptografado inválido: 10"));
}

} // namespace
