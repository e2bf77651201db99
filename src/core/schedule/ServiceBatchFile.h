#pragma once

#include <QString>

namespace core {

class Notifier;

// The parts of a service batch file; each of ours has exactly one.
struct ServiceBatchSections {
    bool instala = false;    // "N" /INSTALL
    bool desinstala = false; // "N" /UNINSTALL
    bool inicia = false;     // NET START servico
    bool para = false;       // NET STOP servico
};

// GERA_BAT_SERVICO: writes arquivoBat, in the folder of the service program
// caminhoArq, as cmd reads it (Windows-1252, CR LF): it changes to that
// folder, runs the chosen parts, and ends with a block that tells success
// ("Operacao concluida com exito") or failure ("Ocorreram problemas"). When
// caminhoArq does not exist, it says so in a box the main window owns and
// writes nothing. Throws Error, writing nothing, when the path of caminhoArq
// holds a character the file cannot carry (a quote, a line break, a
// character outside Windows-1252 and a few others cmd reads as syntax);
// "%" and the characters "^" makes plain are written so that cmd reads them
// as they are. Throws Error when the file cannot be written.
void GERA_BAT_SERVICO(const ServiceBatchSections& sections, const QString& caminhoArq,
                      const QString& arquivoBat, const QString& servico, Notifier& notifier);

} // namespace core
