#pragma once

#include <QString>

namespace core {

// The catalogue of a table-definitions folder set aside as "versao.xml_old"
// while a check fetches the next one, the earlier "versao.xml_old" waiting
// under a hidden name meanwhile. Unless the new catalogue was put in place
// (keep()), destroying the rotation puts both back: a check that fails
// leaves the folder with the catalogue it had, and the next start of the
// window lists the installation's modules from it.
class CatalogueRotation {
public:
    // Sets the catalogue aside. A folder holding only the set-aside file (a
    // check killed between fetch and unpacking) has it back first.
    CatalogueRotation(const QString& folder, const QString& catalogueFile);
    ~CatalogueRotation();
    CatalogueRotation(const CatalogueRotation&) = delete;
    CatalogueRotation& operator=(const CatalogueRotation&) = delete;

    // The new catalogue is in place: the earlier set-aside file goes.
    void keep();

    static constexpr const char* kOldCatalogue = "versao.xml_old";

private:
    QString m_catalogue;
    QString m_old;
    QString m_older;
    bool m_kept = false;
};

} // namespace core
