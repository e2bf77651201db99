#pragma once

#include "core/schedule/TAgenda.h"

#include <QString>

namespace core {

class InstallationPaths;

// The schedule object: the schedule record as the keys Download_Semana and
// Download_Hora of section COFIG of VELT.INI hold it. The program has one;
// the scheduler reads its record every minute.
class TCONFDB {
public:
    // Loads the schedule at once. Throws Error when VELT.INI exists but
    // cannot be read.
    explicit TCONFDB(const InstallationPaths& paths);

    const TAgenda& AgendaDownload() const { return m_agenda; }
    TAgenda& AgendaDownload() { return m_agenda; }

    // Reloads the record from VELT.INI; missing keys schedule nothing.
    void carregaConf();

private:
    const InstallationPaths& m_paths;
    TAgenda m_agenda;
};

// Writes the record to VELT.INI, both keys in one replacement of the file.
// Throws Error when the file cannot be written.
void GravaAgenda(const TAgenda& agenda, const InstallationPaths& paths);

// The stored forms: the scheduled codes or slots in row order, each followed
// by ";", and the record those forms load into.
QString storedDays(const TAgenda& agenda);
QString storedSlots(const TAgenda& agenda);
void loadStoredSchedule(TAgenda& agenda, const QString& days, const QString& slotsValue);

} // namespace core
