#include "core/transfer/CurlTrace.h"

// The protocol trace is for support staff who ask for it
// (QT_LOGGING_RULES="velt.transfer.debug=true"); a user's terminal never
// gets a line per request.
Q_LOGGING_CATEGORY(transferTrace, "velt.transfer", QtInfoMsg)

namespace core {
namespace {

constexpr QByteArrayView kMask = "****";

bool startsWithWord(const QByteArray& line, QByteArrayView word) {
    return line.size() >= word.size() &&
           QByteArrayView(line).first(word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

} // namespace

QByteArray redactTraceLine(const QByteArray& line) {
    if (startsWithWord(line, "PASS "))
        return line.first(5) + kMask;
    for (const QByteArrayView header :
         {QByteArrayView("Authorization:"), QByteArrayView("Proxy-Authorization:")}) {
        if (startsWithWord(line, header))
            return line.first(header.size()) + ' ' + kMask;
    }
    return line;
}

} // namespace core
