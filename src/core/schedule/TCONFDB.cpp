/*
 * Moves the schedule record between section COFIG of VELT.INI and a TAgenda. Loading resets the
 * record, then flags each row named in the two ";"-separated keys. Saving writes the texts of the
 * scheduled rows back in row order, and those texts load back into the same flags. TCONFDB reloads
 * through loadStoredSchedule; GravaAgenda writes both keys with one writeStrings call.
 */
#include "core/schedule/TCONFDB.h"

#include "core/settings/IniFile.h"
#include "core/settings/InstallationPaths.h"
#include "core/support/TextPositions.h"

namespace core {
namespace {

const QString kSection = QStringLiteral("COFIG");
const QString kDaysKey = QStringLiteral("Download_Semana");
const QString kSlotsKey = QStringLiteral("Download_Hora");

// Pieces at every ";" and at the end of the text; the empty text after a
// final ";" is no piece.
QStringList pieces(const QString& value) {
    // Splitting a text without ";" gives one piece, so the list is never empty and last() is
    // valid; "SEG;QUA;" gives SEG and QUA.
    QStringList result = value.split(QLatin1Char(';'));
    if (result.last().isEmpty())
        result.removeLast();
    return result;
}

template <size_t N>
QString scheduledTexts(const std::array<TAgenda::Row, N>& rows) {
    QString text;
    for (const TAgenda::Row& row : rows) {
        if (row.scheduled())
            text += row.text + QLatin1Char(';');
    }
    return text;
}

} // namespace

TCONFDB::TCONFDB(const InstallationPaths& paths)
    : m_paths(paths) {
    carregaConf();
}

void TCONFDB::carregaConf() {
    const IniFile ini(m_paths.veltIniPath());
    loadStoredSchedule(m_agenda, ini.readString(kSection, kDaysKey),
                       ini.readString(kSection, kSlotsKey));
}

void loadStoredSchedule(TAgenda& agenda, const QString& days, const QString& slotsValue) {
    // The reset comes first, so a row not named in the keys ends as "N" and keeps no earlier flag.
    agenda.reset();
    const QString scheduled = QStringLiteral("S");
    // Day codes are compared in upper case and without surrounding blanks;
    // slots exactly as written.
    if (!days.trimmed().isEmpty()) {
        for (const QString& piece : pieces(asciiUpper(days).trimmed())) {
            if (const int row = agenda.dayRow(piece); row >= 0)
                agenda.Semana[row].flag = scheduled;
        }
    }
    if (!slotsValue.trimmed().isEmpty()) {
        // A piece that matches no slot text, such as "9:30", is skipped.
        for (const QString& piece : pieces(slotsValue)) {
            if (const int row = agenda.slotRow(piece); row >= 0)
                agenda.Hora[row].flag = scheduled;
        }
    }
}

QString storedDays(const TAgenda& agenda) {
    return scheduledTexts(agenda.Semana);
}

QString storedSlots(const TAgenda& agenda) {
    return scheduledTexts(agenda.Hora);
}

void GravaAgenda(const TAgenda& agenda, const InstallationPaths& paths) {
    IniFile ini(paths.veltIniPath());
    ini.writeStrings(kSection, {{kDaysKey, storedDays(agenda)}, {kSlotsKey, storedSlots(agenda)}});
}

} // namespace core
