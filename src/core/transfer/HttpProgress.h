#pragma once

#include <QLocale>
#include <QString>

namespace core {

// x rounded to the nearest whole number, ties to even.
qint64 roundHalfEven(double x);

// The status text of the HTTP window while bytes flow:
// "Baixando Atualizações - " + percent + "% - " + speed + "K/s", both numbers
// with thousands grouping and two decimals in the given locale. received and
// total are bytes (total 0 when the server announced no length); seconds are
// the whole seconds since the transfer began.
QString httpProgressText(qint64 received, qint64 total, qint64 seconds, const QLocale& locale);

inline constexpr const char* kHttpDownloadFinished = "Download Concluído";

} // namespace core
