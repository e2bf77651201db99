/*
 * Character-position helpers that count from 1, as the error translation's rules do.
 */
#include "core/support/TextPositions.h"

namespace core {

qsizetype positionOf(const QString& part, const QString& text) {
    // indexOf gives -1 when part is absent, so the result is 0; "c" in "abc" gives 3.
    return text.indexOf(part) + 1;
}

QString copyText(const QString& text, qsizetype index, qsizetype count) {
    if (index < 1)
        index = 1;
    if (count <= 0 || index > text.size())
        return {};
    // "abcdef" from 3 with count 2 gives "cd"; mid stops at the end of the text.
    return text.mid(index - 1, count);
}

QString copyFrom(const QString& text, qsizetype index) {
    return copyText(text, index, text.size());
}

QString asciiUpper(const QString& text) {
    QString upper = text;
    for (QChar& character : upper) {
        if (character >= QLatin1Char('a') && character <= QLatin1Char('z'))
            character = QChar(character.unicode() - ('a' - 'A'));
    }
    return upper;
}

} // namespace core
