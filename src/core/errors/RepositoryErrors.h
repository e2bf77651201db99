#pragma once

#include "core/support/Notifier.h"

#include <QList>
#include <QString>
#include <functional>

namespace core {

// What two checks of the repository's error translation read from the
// system's database of the current year. Each call connects, reads and
// disconnects, and throws when any of it fails.
class YearlyDatabase {
public:
    struct DetailSettings {
        QString receitaDetalhe; // CONFIG_VELT CONTAS/RECEITA_DETALHE
        QString ctaPagDesco;    // CONFIG_VELT CONTAS/CTA_PAG_DESCO
    };
    struct MaintenanceLock {
        QString bloqBanco, bloqNome, bloqMsg; // first row of CADCLI
    };

    virtual ~YearlyDatabase() = default;
    virtual DetailSettings detailSettings() = 0;
    virtual MaintenanceLock maintenanceLock() = 0;
};

struct RepositoryErrorTranslation {
    QList<Notice> notices;  // in the order they are shown
    bool terminate = false; // a deadlock: the program is to end
};

// The messages for an error met while writing to the repository: every
// check that matches adds its message, and a fallback message is shown when
// none did. Failures reading the yearly database never escape.
RepositoryErrorTranslation translateRepositoryError(const QString& message, YearlyDatabase& yearly);

// traduzErroBanco: shows the messages through the notifier, then asks the
// program to end (terminate) after a deadlock.
void traduzErroBanco(const QString& message, YearlyDatabase& yearly, Notifier& notifier,
                     const std::function<void()>& terminate);

} // namespace core
