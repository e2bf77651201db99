#pragma once

#include "core/settings/IniFile.h"

#include <QString>

namespace core::publishing {

// What a module's file cannot tell about itself, kept by the publisher
// beside the modules in ORIGEM/publicacao.ini (Windows-1252, or UTF-8 with
// its mark, as Notepad saves it):
//
//   [Publicacao]
//   Usuario=maria              USUARIO of every record
//   Estado=XX                  ESTADO of a module without its own
//
//   [contabil.exe]             one section per module, named after its file
//   Descricao=Contabilidade Pública
//   Estado=SP
//   SemVersao=1                a program or library published by date
//
// A module without a section is described by its file name, for every
// state ("XX"). The table itself is not published.
class PublicationTable {
public:
    static constexpr char kFileName[] = "publicacao.ini";

    struct Entry {
        QString description;
        QString state;
        bool withoutVersion = false;
    };

    // Reads the table from folder; a missing table reads as empty. Throws
    // Error naming it when it cannot be read; entry throws for a SemVersao
    // that is not a Boolean.
    explicit PublicationTable(const QString& folder);

    Entry entry(const QString& moduleName) const;
    QString user() const { return m_user; }

private:
    IniFile m_table;
    QString m_user;
    QString m_defaultState;
};

} // namespace core::publishing
