#pragma once

#include <QString>

namespace core {

// Text helpers for the error translation, whose rules count character
// positions from 1 as the messages' original authors did.

// Position of the first occurrence of part in text, from 1; 0 when absent.
qsizetype positionOf(const QString& part, const QString& text);

// count characters of text from position index (from 1). An index below 1
// counts as 1, a count of 0 or less gives an empty text, and the result
// stops at the end of text.
QString copyText(const QString& text, qsizetype index, qsizetype count);

// The rest of text from position index (from 1).
QString copyFrom(const QString& text, qsizetype index);

// Upper case of the ASCII letters only; accented letters stay as they are.
QString asciiUpper(const QString& text);

} // namespace core
