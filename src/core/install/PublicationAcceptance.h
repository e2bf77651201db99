#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace core {

class UpdateWork;

// The step that lets a signed publication into the work, when the
// installation trusts a key: the check fetches the manifest and its
// signature with the catalogue, by the same route, and accepts them before
// any other file is fetched; once the new catalogue is in place they go
// beside it, where a later run accepts them again before it fetches a
// module. A publication refused stops the work with one line that says why
// and names the server.
class PublicationAcceptance {
public:
    explicit PublicationAcceptance(UpdateWork& work);
    ~PublicationAcceptance();

    // The check's step: fetches and accepts the server's publication.
    // Throws Error.
    void fetchAndAccept();
    // Puts the accepted manifest and signature beside the catalogue and
    // records their sequence. Throws Error.
    void keepBesideCatalogue();
    // The run's step: accepts the publication beside the catalogue. Throws
    // Error.
    void acceptKept();

private:
    void accept(const QString& folder);
    QString refusal(const QString& reason) const;

    UpdateWork& m_work;
    std::unique_ptr<QTemporaryDir> m_incoming;
};

} // namespace core
