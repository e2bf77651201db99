#pragma once

#include <QString>

namespace core {

// The system's text cipher under a short key, as stored in the
// configuration files. The "Bin" form masks every character of the reversed
// text with the key and its position; the "Hex" form writes that as two
// upper-case hex digits a character (so it keeps only the low 8 bits of each
// code). The "128" form chains every character to the one before it from a
// random start, so the same text never ciphers the same way twice.
//
// The four properties follow each other: setting Text, CriptoBin or
// CriptoHex recomputes the other forms, setting Key empties them all. With
// an empty key the Bin and Hex functions throw Error for any text that is
// not empty.
class TEvCriptografa {
public:
    // The key of UpdaterConfig::defaults().
    TEvCriptografa();
    explicit TEvCriptografa(QString key);

    const QString& key() const { return m_key; }
    const QString& text() const { return m_text; }
    const QString& criptoBin() const { return m_criptoBin; }
    const QString& criptoHex() const { return m_criptoHex; }

    void setKey(const QString& key);
    void setText(const QString& text);
    void setCriptoBin(const QString& criptoBin);
    void setCriptoHex(const QString& criptoHex);

    QString TextToCriptoBin(const QString& text) const;
    QString CriptoBinToText(const QString& criptoBin) const;
    QString TextToCriptoHex(const QString& text) const;
    // Upper- or lower-case digits; a last digit without its pair is ignored
    // and a character that is not a hex digit counts as -1.
    QString CriptoHexToText(const QString& criptoHex) const;
    // Empty when the text or the key is blank.
    QString TextToCripto128(const QString& text) const;
    // Empty when the text or the key is blank; throws Error when the text is
    // not one produced by TextToCripto128.
    QString Cripto128ToText(const QString& cripto128) const;

private:
    // Masks each character with the key by its position: its own inverse.
    QString maskByPosition(const QString& text) const;
    // The code of the key's character at position (from 1).
    int keyCode(qsizetype position) const { return m_key.at(position - 1).unicode(); }
    // The key's positions 1, 2, ..., L, 1, 2, ... as the 128 form walks them.
    qsizetype nextKeyPosition(qsizetype position) const;

    QString m_key;
    QString m_text;
    QString m_criptoBin;
    QString m_criptoHex;
};

} // namespace core
