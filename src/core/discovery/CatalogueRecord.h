#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace core {

// One row of the version catalogue VERSAO.XML. Absent values read as an empty
// text or as zero; a zero date is the day 30/12/1899 of the data packets.
struct CatalogueRecord {
    static inline const QDate kZeroDate{1899, 12, 30};

    QString arquivo;   // file name as installed, lower case
    QString descricao; // shown in the module list, which is ordered by it
    double versao = 0; // > 0: version-numbered; otherwise date-stamped
    QString versaoStr; // version as shown, never compared
    QDate data = kZeroDate;
    QTime hora{0, 0};
    double tamanho = 0; // kilobytes
    QString estado;     // state code, "XX" for every state
    QString usuario;
    QDateTime dataHoraUpload; // null when no publication time was recorded

    bool isVersionNumbered() const { return versao > 0; }
    bool hasUploadTime() const {
        return dataHoraUpload.isValid() && dataHoraUpload != QDateTime(kZeroDate, QTime(0, 0));
    }
};

} // namespace core
