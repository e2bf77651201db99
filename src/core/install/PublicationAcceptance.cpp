/*
 * Fetches, accepts and keeps the manifest and signature of a signed publication. fetchAndAccept
 * downloads the pair into a temporary folder and accepts it. keepBesideCatalogue, called after it,
 * copies the pair beside the catalogue, and acceptKept accepts the pair already there. Every
 * refusal passes through refusal, so its text names the server.
 */
#include "core/install/PublicationAcceptance.h"

#include "core/install/FileCopy.h"
#include "core/install/SignedPublication.h"
#include "core/install/UpdateWork.h"
#include "core/signing/PublicationManifest.h"
#include "core/support/Clock.h"
#include "core/support/Error.h"
#include "platform/Environment.h"

#include <QDir>

namespace core {
namespace {

const QString kManifest = QString::fromLatin1(signing::PublicationManifest::kFileName);
const QString kSignature = QString::fromLatin1(SignedPublication::kSignatureFileName);

} // namespace

PublicationAcceptance::PublicationAcceptance(UpdateWork& work)
    : m_work(work) {}

PublicationAcceptance::~PublicationAcceptance() = default;

// They arrive in a folder of their own, so that the manifest beside the
// catalogue stays the one accepted with it until the new catalogue is in
// place.
void PublicationAcceptance::fetchAndAccept() {
    if (!SignedPublication::required(m_work.config()))
        return;
    // The temporary folder lives as long as this object, so keepBesideCatalogue can still copy
    // from it. QTemporaryDir removes it on destruction.
    m_incoming = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                 QStringLiteral("/atualizador-publicacao-XXXXXX"));
    if (!m_incoming->isValid())
        throw Error(QStringLiteral("Não foi possível criar uma pasta temporária para receber a "
                                   "publicação assinada: %1")
                        .arg(m_incoming->errorString()));
    const QString folder = m_incoming->path() + QLatin1Char('/');
    const UpdateOptions& options = m_work.options();
    m_work.requireConnection();
    const FetchRoute route = FileFetcher::catalogueRoute(options.ftp, m_work.acceleratorReady());
    // Both files go by the catalogue's route, each held to the manifest's maximum size. The first
    // failure stops the step.
    for (const QString& name : {kManifest, kSignature}) {
        const auto failure = m_work.fetcher().fetch(
            route,
            {name, folder, m_work.publishedFileUrl(name), m_work.server().ftpHost, options.proxy,
             options.passive, false, signing::PublicationManifest::kMaxSize, std::nullopt});
        if (failure)
            throw Error(refusal(QStringLiteral("ela não está assinada: %1").arg(*failure)));
    }
    accept(folder);
}

void PublicationAcceptance::keepBesideCatalogue() {
    // Nothing was fetched when no publication is required, so nothing is copied.
    if (!m_incoming)
        return;
    const QString from = m_incoming->path() + QLatin1Char('/');
    const QString to = m_work.options().tableDefinitionsFolder;
    // The signature last: a run that finds the manifest new and the
    // signature old refuses the pair, and the next check mends it.
    CopiaArq(from + kManifest, to + kManifest);
    CopiaArq(from + kSignature, to + kSignature);
    // The sequence is recorded only after both copies succeed. CopiaArq throwing leaves it
    // unrecorded.
    m_work.publication()->recordSequence(m_work.services().environment.programFolder());
}

void PublicationAcceptance::acceptKept() {
    if (SignedPublication::required(m_work.config()))
        accept(m_work.options().tableDefinitionsFolder);
}

void PublicationAcceptance::accept(const QString& folder) {
    try {
        m_work.usePublication(SignedPublication::accept(
            folder + kManifest, folder + kSignature, m_work.config(),
            m_work.services().environment.programFolder(), m_work.services().clock.now().toUTC()));
    } catch (const Error& error) {
        // Any Error from accepting is rethrown as one refusal line naming the server.
        throw Error(refusal(error.message()));
    }
    m_work.report(QStringLiteral("Publicação assinada aceita: ") + m_work.publication()->summary() +
                  QLatin1Char('.'));
}

QString PublicationAcceptance::refusal(const QString& reason) const {
    QString because = reason.trimmed();
    // Dropping one final period leaves a single one at the end. E.g. a reason "expired." ends the
    // message as ": expired."
    if (because.endsWith(QLatin1Char('.')))
        because.chop(1);
    return QStringLiteral("A publicação do servidor de download %1 foi recusada: %2.")
        .arg(m_work.options().serverText.trimmed(), because);
}

} // namespace core
