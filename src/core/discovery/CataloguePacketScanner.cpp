#include "core/discovery/CataloguePacketScanner.h"

#include "core/discovery/CatalogueFields.h"
#include "core/discovery/CataloguePacketLimits.h"
#include "platform/AnsiCodePage.h"

#include <array>
#include <bit>
#include <cstring>

namespace core {
namespace {

// A token this long goes to the general reader, which enforces the limit
// on tokens with its own count of characters.
constexpr qsizetype kMaxPlainToken = kMaxTokenLength / 2;
// Comparing each attribute with the ones before it stays cheap up to here.
constexpr int kMaxPlainAttributes = 32;
// Every token the scanner reads starts with this much of the packet in view:
// one that goes further is too long for it anyway.
constexpr qsizetype kAhead = 2 * kMaxPlainToken + 16;
// Values this short and plain ASCII are widened on the stack.
constexpr qsizetype kShortValue = 64;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isNameChar(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool isXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The code point of a character reference's digits, 0 when there is none.
char32_t referencedCharacter(QByteArrayView digits) {
    const bool hex = digits.startsWith('x');
    if (hex)
        digits = digits.sliced(1);
    if (digits.isEmpty() || digits.size() > 8)
        return 0;
    bool ok = false;
    const uint value = digits.toUInt(&ok, hex ? 16 : 10);
    // toUInt takes a sign or blanks that a reference may not hold.
    const bool plain = std::all_of(digits.begin(), digits.end(), [hex](char c) {
        return (c >= '0' && c <= '9') ||
               (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    });
    return ok && plain && isXmlChar(value) ? char32_t(value) : 0;
}

// The character an entity or character reference stands for ("amp",
// "#233"), 0 when the general reader is to judge it.
char32_t referenceValue(QByteArrayView reference) {
    if (reference == "amp")
        return '&';
    if (reference == "lt")
        return '<';
    if (reference == "gt")
        return '>';
    if (reference == "quot")
        return '"';
    if (reference == "apos")
        return '\'';
    return reference.startsWith('#') ? referencedCharacter(reference.sliced(1)) : 0;
}

struct Attribute {
    CatalogueField field;
    QByteArrayView raw;
    bool hasReferences;
};

class PacketScanner {
public:
    PacketScanner(CataloguePacketWindow& packet, PacketBytes encoding, const QString& prefix)
        : m_window(packet)
        , m_encoding(encoding)
        , m_prefix(prefix) {}

    std::optional<std::vector<CatalogueRecord>> scan() {
        moveOn();
        if (!skipDeclaration() || !skipMisc() || !readDocumentElement() || !skipMisc() ||
            m_pos != m_text.size() || !m_sawRows)
            return std::nullopt;
        return std::move(m_records);
    }

private:
    // Brings the next kAhead bytes into view, at the start of each token.
    void moveOn() {
        m_pos = m_window.keep(m_pos, kAhead);
        m_text = m_window.bytes();
    }

    char at(qsizetype pos) const { return pos < m_text.size() ? m_text[pos] : '\0'; }
    bool lookingAt(const char* text) const {
        return m_text.sliced(m_pos).startsWith(QByteArrayView(text));
    }

    bool skipBlanks() {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && isBlank(m_text[m_pos]))
            ++m_pos;
        return m_pos - start <= kMaxPlainToken;
    }

    QByteArrayView readName() {
        const qsizetype start = m_pos;
        if (!isNameStart(at(m_pos)))
            return {};
        while (isNameChar(at(m_pos)))
            ++m_pos;
        return m_text.sliced(start, m_pos - start);
    }

    // A quoted value after "=", blanks allowed around the sign.
    std::optional<QByteArrayView> readQuoted() {
        if (!skipBlanks() || at(m_pos) != '=')
            return std::nullopt;
        ++m_pos;
        const char quote = skipBlanks() ? at(m_pos) : '\0';
        if (quote != '"' && quote != '\'')
            return std::nullopt;
        const qsizetype start = m_pos + 1;
        const qsizetype end = m_text.indexOf(quote, start);
        if (end < 0 || end - start > kMaxPlainToken)
            return std::nullopt;
        m_pos = end + 1;
        return m_text.sliced(start, end - start);
    }

    // <?xml version="1.0" encoding="..." standalone="yes"?>, the last two
    // optional; any other declaration is the general reader's.
    bool skipDeclaration() {
        if (!lookingAt("<?xml"))
            return true;
        const qsizetype start = m_pos;
        m_pos += 5;
        const char* const names[] = {"version", "encoding", "standalone"};
        for (int i = 0; i < 3; ++i) {
            const qsizetype beforeBlanks = m_pos;
            if (!skipBlanks())
                return false;
            if (m_pos == beforeBlanks || !lookingAt(names[i])) {
                if (i == 0)
                    return false;
                m_pos = beforeBlanks;
                continue;
            }
            m_pos += qsizetype(std::strlen(names[i]));
            const auto value = readQuoted();
            if (!value || !isDeclarationValue(i, *value))
                return false;
        }
        if (!skipBlanks() || !lookingAt("?>") || m_pos - start > kMaxPlainToken)
            return false;
        m_pos += 2;
        return true;
    }

    static bool isDeclarationValue(int attribute, QByteArrayView value) {
        if (attribute == 0)
            return value == "1.0";
        if (attribute == 2)
            return value == "yes" || value == "no";
        return !value.isEmpty() && isNameStart(value[0]) && value[0] != '_' &&
               std::all_of(value.begin(), value.end(), isNameChar);
    }

    // Blanks and comments between elements.
    bool skipMisc() {
        for (;;) {
            moveOn();
            if (!skipBlanks())
                return false;
            moveOn();
            if (!lookingAt("<!--"))
                return true;
            if (!skipComment())
                return false;
        }
    }

    bool skipComment() {
        const qsizetype bodyStart = m_pos + 4;
        const qsizetype dashes = m_text.indexOf("--", bodyStart);
        if (dashes < 0 || dashes - bodyStart > kMaxPlainToken || at(dashes + 2) != '>' ||
            !holdsOnlyXmlCharacters(m_text.sliced(bodyStart, dashes - bodyStart)))
            return false;
        m_pos = dashes + 3;
        return true;
    }

    // Control characters other than blanks are never XML, nor are U+FFFE
    // and U+FFFF.
    bool holdsOnlyXmlCharacters(QByteArrayView bytes) const {
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if ((c < 0x20 && !isBlank(char(c))) || isNonCharacter(bytes.sliced(i)))
                return false;
        }
        return true;
    }

    bool readDocumentElement() {
        if (at(m_pos) != '<' || !readStartTag())
            return false;
        while (m_depth > 0) {
            if (!skipMisc() || at(m_pos) != '<')
                return false;
            if (!(at(m_pos + 1) == '/' ? readEndTag() : readStartTag()))
                return false;
        }
        return true;
    }

    bool readStartTag() {
        const qsizetype start = m_pos++;
        const QByteArrayView name = readName();
        if (name.isEmpty() || m_depth == kMaxDepth || (m_depth == 0 && name != "DATAPACKET"))
            return false;
        const bool isRow = m_depth == 2 && name == "ROW" && m_open[1] == "ROWDATA";
        if (m_depth == 1 && name == "ROWDATA")
            m_sawRows = true;
        bool selfClosing = false;
        if (!readAttributes(isRow, selfClosing) || m_pos - start > kMaxPlainToken)
            return false;
        if (isRow)
            addRecord();
        if (!selfClosing)
            m_open[m_depth++] = name.toByteArray();
        return true;
    }

    // The attributes up to the end of the tag, keeping a row's fields.
    bool readAttributes(bool isRow, bool& selfClosing) {
        m_attributes.clear();
        unsigned fieldsSeen = 0;
        std::array<QByteArrayView, kMaxPlainAttributes> othersSeen;
        int count = 0;
        for (;;) {
            const qsizetype beforeBlanks = m_pos;
            if (!skipBlanks())
                return false;
            if (lookingAt("/>")) {
                m_pos += 2;
                selfClosing = true;
                return true;
            }
            if (at(m_pos) == '>') {
                ++m_pos;
                return true;
            }
            const bool blank = m_pos > beforeBlanks;
            const QByteArrayView name = readName();
            if (!blank || name.isEmpty() || name == "xmlns" || count == kMaxPlainAttributes)
                return false;
            // A name given twice makes the tag malformed.
            const auto field = catalogueField(QLatin1StringView(name));
            if (field) {
                const unsigned bit = 1u << unsigned(*field);
                if (fieldsSeen & bit)
                    return false;
                fieldsSeen |= bit;
            } else {
                const auto othersEnd = othersSeen.begin() + (count - std::popcount(fieldsSeen));
                if (std::find(othersSeen.begin(), othersEnd, name) != othersEnd)
                    return false;
                *othersEnd = name;
            }
            ++count;
            const auto raw = readQuoted();
            bool hasReferences = false;
            if (!raw || !checkValue(*raw, hasReferences))
                return false;
            if (isRow && field)
                m_attributes.push_back({*field, *raw, hasReferences});
        }
    }

    // Literal blanks inside a value are normalized by XML, and a reference
    // the scanner does not know is the general reader's to judge. Control
    // characters are never XML; neither are U+FFFE and U+FFFF, the only
    // other ones valid UTF-8 can bring.
    bool checkValue(QByteArrayView raw, bool& hasReferences) const {
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const auto c = static_cast<unsigned char>(raw[i]);
            if (c >= 0x20 && c != '<' && c != '&' && c != 0xEF)
                continue;
            if (c == 0xEF) {
                if (isNonCharacter(raw.sliced(i)))
                    return false;
                continue;
            }
            if (c != '&')
                return false;
            const qsizetype end = raw.indexOf(';', i);
            if (end < 0 || referenceValue(raw.sliced(i + 1, end - i - 1)) == 0)
                return false;
            hasReferences = true;
            i = end;
        }
        return true;
    }

    // U+FFFE or U+FFFF at the start of UTF-8 bytes.
    bool isNonCharacter(QByteArrayView bytes) const {
        return m_encoding == PacketBytes::Utf8 && bytes.size() >= 3 && bytes[0] == '\xEF' &&
               bytes[1] == '\xBF' && (bytes[2] == '\xBE' || bytes[2] == '\xBF');
    }

    bool readEndTag() {
        const qsizetype start = m_pos;
        m_pos += 2;
        const QByteArrayView name = readName();
        if (name.isEmpty() || name != m_open[m_depth - 1] || !skipBlanks() || at(m_pos) != '>' ||
            m_pos - start > kMaxPlainToken)
            return false;
        ++m_pos;
        --m_depth;
        return true;
    }

    void addRecord() {
        requireRoomForRecord(qsizetype(m_records.size()), m_prefix);
        CatalogueRecord record;
        const qsizetype row = qsizetype(m_records.size()) + 1;
        for (const Attribute& attribute : m_attributes)
            assignCatalogueField(record, attribute.field, decode(attribute), row, m_prefix);
        m_records.push_back(std::move(record));
    }

    // The value as text. Short plain ASCII, what most values are, is widened
    // into a buffer without an allocation.
    QStringView decode(const Attribute& attribute) {
        const QByteArrayView raw = attribute.raw;
        if (!attribute.hasReferences && raw.size() <= kShortValue &&
            std::all_of(raw.begin(), raw.end(), [](char c) { return c > 0; })) {
            std::copy(raw.begin(), raw.end(), m_shortValue.begin());
            return QStringView(m_shortValue.data(), raw.size());
        }
        m_longValue.clear();
        qsizetype done = 0;
        while (done < raw.size()) {
            const qsizetype amp = raw.indexOf('&', done);
            const qsizetype plainEnd = amp < 0 ? raw.size() : amp;
            m_longValue += decodeBytes(raw.sliced(done, plainEnd - done));
            if (amp < 0)
                break;
            const qsizetype end = raw.indexOf(';', amp);
            const char32_t c = referenceValue(raw.sliced(amp + 1, end - amp - 1));
            m_longValue += QStringView(QChar::fromUcs4(c));
            done = end + 1;
        }
        return m_longValue;
    }

    QString decodeBytes(QByteArrayView bytes) const {
        return m_encoding == PacketBytes::Utf8 ? QString::fromUtf8(bytes)
                                               : platform::fromAnsi(bytes);
    }

    CataloguePacketWindow& m_window;
    QByteArrayView m_text; // the window's bytes
    PacketBytes m_encoding;
    const QString& m_prefix;
    qsizetype m_pos = 0;
    std::array<QByteArray, kMaxDepth> m_open; // names of the open elements
    int m_depth = 0;
    bool m_sawRows = false;
    std::vector<Attribute> m_attributes;
    std::array<char16_t, kShortValue> m_shortValue;
    QString m_longValue;
    std::vector<CatalogueRecord> m_records;
};

} // namespace

std::optional<std::vector<CatalogueRecord>>
scanCataloguePacket(CataloguePacketWindow& packet, PacketBytes encoding, const QString& prefix) {
    return PacketScanner(packet, encoding, prefix).scan();
}

} // namespace core
