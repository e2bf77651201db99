#pragma once

#include "core/discovery/ModuleRow.h"
#include "core/install/PublicationAcceptance.h"

#include <QList>

namespace core {

class PreviousCatalogue;
class UpdateWork;

// The update check: the catalogue fetched and put in the place of the
// previous one, the module list built from it, and every module compared
// with the installed files. It fills the module list that the run takes.
class UpdateCheck {
public:
    UpdateCheck(UpdateWork& work, QList<ModuleRow>& rows)
        : m_work(work)
        , m_rows(rows)
        , m_publication(work) {}

    // With a key set, the server's signed publication is accepted before
    // any other file is fetched. Throws Error.
    void acceptPublication() { m_publication.fetchAndAccept(); }
    // Returns the number of modules marked for the run. Throws what stopped
    // the check; the folder then keeps the catalogue it had.
    int run();

private:
    void fetchCatalogue();
    void unpackCatalogue();
    void buildModuleList(PreviousCatalogue& previous);
    void requireCatalogue() const;
    int evaluateModuleList();

    UpdateWork& m_work;
    QList<ModuleRow>& m_rows;
    PublicationAcceptance m_publication;
};

} // namespace core
