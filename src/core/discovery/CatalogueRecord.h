#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>

namespace core {

// One row of the version catalogue VERSAO.XML. Absent texts read as empty and
// an absent VERSAO as zero; DATA, HORA and TAMANHO keep their absence, which
// the repository stores as null and the texts show as the zero values. A zero
// date is the day 30/12/1899 of the data packets.
struct CatalogueRecord {
    static inline const QDate kZeroDate{1899, 12, 30};

    QString arquivo;   // file name as installed, lower case, without folder
    QString descricao; // shown in the module list, which is ordered by it
    double versao = 0; // > 0: version-numbered; otherwise date-stamped
    QString versaoStr; // version as shown, never compared
    std::optional<QDate> data;
    std::optional<QTime> hora;
    std::optional<double> tamanho; // kilobytes
    QString estado;                // state code, "XX" for every state
    QString usuario;
    // The server's wall-clock time, null when no publication time was
    // recorded. It is kept as UTC so that no time-zone rule moves it.
    QDateTime dataHoraUpload;

    bool isVersionNumbered() const { return versao > 0; }
    bool hasUploadTime() const {
        return dataHoraUpload.isValid() &&
               (dataHoraUpload.date() != kZeroDate || dataHoraUpload.time() != QTime(0, 0));
    }
};

} // namespace core
