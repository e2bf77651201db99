#include "core/transfer/CurlTrace.h"

Q_LOGGING_CATEGORY(transferTrace, "velt.transfer")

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
