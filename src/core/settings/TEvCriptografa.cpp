/*
 * Ciphers text under m_key in three forms. Bin reverses the text and XORs each character through
 * maskByPosition. Hex writes the low byte of each Bin character as two digits and reads them back
 * into Bin. The 128 form chains each character to the previous byte from a random start. The
 * setters keep m_text, m_criptoBin and m_criptoHex matching, and setKey empties them when the key
 * changes.
 */
#include "core/settings/TEvCriptografa.h"

#include "core/settings/UpdaterConfig.h"
#include "core/support/Error.h"

#include <QRandomGenerator>
#include <algorithm>

namespace core {
namespace {

// At least two upper-case hex digits.
QString hexByte(int value) {
    // Values from 0 to 255 give exactly two digits, with 10 written "0A".
    return QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

// 0 to 15 for a hex digit of either case, -1 for any other character.
int hexDigit(QChar c) {
    const char16_t code = c.unicode();
    if (code >= u'0' && code <= u'9')
        return code - u'0';
    if (code >= u'A' && code <= u'F')
        return code - u'A' + 10;
    if (code >= u'a' && code <= u'f')
        return code - u'a' + 10;
    return -1;
}

// The value of a piece of the 128 form: two hex digits, or one where the text
// ends.
int hexPiece(QStringView piece, const QString& cripto128) {
    // An empty piece, taken past the end of the text, is refused just like a digit that is not
    // hex.
    bool ok = !piece.isEmpty();
    for (QChar c : piece)
        ok = ok && hexDigit(c) >= 0;
    if (!ok)
        throw Error(QStringLiteral("Texto criptografado inválido: %1").arg(cripto128));
    return piece.toInt(nullptr, 16);
}

QString reversed(QString text) {
    std::reverse(text.begin(), text.end());
    return text;
}

} // namespace

TEvCriptografa::TEvCriptografa()
    : TEvCriptografa(UpdaterConfig::defaults().cipherKey) {}

TEvCriptografa::TEvCriptografa(QString key)
    : m_key(std::move(key)) {}

void TEvCriptografa::setKey(const QString& key) {
    // The same key keeps the stored forms; a new one empties them, since they were made under the
    // old key.
    if (key == m_key)
        return;
    m_key = key;
    m_text.clear();
    m_criptoBin.clear();
    m_criptoHex.clear();
}

void TEvCriptografa::setText(const QString& text) {
    if (text == m_text)
        return;
    // The throwing calls finish before any member is replaced, so an Error from an empty key
    // leaves all four as they were.
    QString criptoBin = TextToCriptoBin(text);
    m_criptoHex = TextToCriptoHex(text);
    m_criptoBin = std::move(criptoBin);
    m_text = text;
}

void TEvCriptografa::setCriptoBin(const QString& criptoBin) {
    if (criptoBin == m_criptoBin)
        return;
    // Converted before any member changes, so a failure leaves the stored forms untouched.
    QString text = CriptoBinToText(criptoBin);
    m_criptoHex = TextToCriptoHex(text);
    m_text = std::move(text);
    m_criptoBin = criptoBin;
}

void TEvCriptografa::setCriptoHex(const QString& criptoHex) {
    if (criptoHex == m_criptoHex)
        return;
    QString text = CriptoHexToText(criptoHex);
    m_criptoBin = TextToCriptoBin(text);
    m_text = std::move(text);
    m_criptoHex = criptoHex;
}

QString TEvCriptografa::maskByPosition(const QString& text) const {
    const qsizetype length = m_key.size();
    if (length == 0 && !text.isEmpty())
        throw Error(QStringLiteral("A chave de criptografia está vazia."));
    QString masked = text;
    // Positions run from 1, and the key character used is i % L + 1; with a three-character key
    // the positions go 2, 3, 1, 2 and so on. The mask stays below 256, so only the low 8 bits of a
    // code change.
    for (qsizetype i = 1; i <= masked.size(); ++i) {
        const int mask = (keyCode(i % length + 1) + i) % 256;
        // XOR with the same mask undoes itself, so one function both masks and unmasks.
        masked[i - 1] = QChar(char16_t(masked[i - 1].unicode() ^ mask));
    }
    return masked;
}

QString TEvCriptografa::TextToCriptoBin(const QString& text) const {
    return maskByPosition(reversed(text));
}

QString TEvCriptografa::CriptoBinToText(const QString& criptoBin) const {
    // Undoes TextToCriptoBin in reverse order: unmask first, then reverse.
    return reversed(maskByPosition(criptoBin));
}

QString TEvCriptografa::TextToCriptoHex(const QString& text) const {
    QString hex;
    for (QChar c : TextToCriptoBin(text))
        hex += hexByte(c.unicode() & 0xFF);
    return hex;
}

QString TEvCriptografa::CriptoHexToText(const QString& criptoHex) const {
    QString criptoBin;
    for (qsizetype i = 0; i + 1 < criptoHex.size(); i += 2) {
        // A digit that is not hex counts as -1, so a pair may come out below
        // zero: it wraps round into 0..255.
        const int value = 16 * hexDigit(criptoHex[i]) + hexDigit(criptoHex[i + 1]);
        // The lowest pair, two non-hex digits, is 16 * -1 - 1 = -17, which becomes 239.
        criptoBin += QChar(char16_t((value + 256) % 256));
    }
    return CriptoBinToText(criptoBin);
}

qsizetype TEvCriptografa::nextKeyPosition(qsizetype position) const {
    // Starting from 0, the first call gives 1; after the key's last position it returns to 1.
    return position == m_key.size() ? 1 : position + 1;
}

QString TEvCriptografa::TextToCripto128(const QString& text) const {
    if (text.trimmed().isEmpty() || m_key.trimmed().isEmpty())
        return {};
    // The random first byte is written as the first pair, and Cripto128ToText starts its chain
    // from it.
    int previous = int(QRandomGenerator::global()->bounded(256));
    QString cripto = hexByte(previous);
    qsizetype position = 0;
    for (QChar c : text) {
        position = nextKeyPosition(position);
        // With previous 200 and "A" (65): (200 + 65) % 255 = 10, then XORed with the key code at
        // this position. The result becomes the next previous.
        previous = ((previous + c.unicode()) % 255) ^ keyCode(position);
        cripto += hexByte(previous);
    }
    return cripto;
}

QString TEvCriptografa::Cripto128ToText(const QString& cripto128) const {
    if (cripto128.trimmed().isEmpty() || m_key.trimmed().isEmpty())
        return {};
    int previous = hexPiece(QStringView(cripto128).left(2), cripto128);
    QString text;
    qsizetype position = 0;
    // Each piece is read before the length is looked at: a text of a single
    // pair has no character and is refused.
    qsizetype at = 2;
    do {
        const int current = hexPiece(QStringView(cripto128).mid(at, 2), cripto128);
        position = nextKeyPosition(position);
        const int code = current ^ keyCode(position);
        // Undoes the sum modulo 255. With previous 200 and 10 left after the XOR, 10 is not above
        // 200, so 10 - 200 + 255 = 65, which is "A".
        text += QChar(char16_t(previous < code ? code - previous : code - previous + 255));
        at += 2;
        previous = current;
    } while (at + 1 < cripto128.size());
    return text;
}

} // namespace core
