#include "core/install/RepositoryModuleSource.h"

#include "core/discovery/ModuleComparison.h"
#include "core/install/ModuleArchiveRules.h"
#include "core/install/RemoteArchiveName.h"
#include "core/install/UpdateWork.h"
#include "core/install/UpdaterFrontEnd.h"
#include "core/repository/RepositoryContents.h"
#include "core/repository/StoringSession.h"
#include "core/repository/Tdm.h"
#include "core/support/Error.h"
#include "core/transfer/DownloadFileDevice.h"
#include "core/transfer/PartFile.h"
#include "core/transfer/RangeStream.h"
#include "platform/TrustedPath.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace core {
namespace {

// The catalogue's sizes are kilobytes with two decimals; a file's size read
// back in kilobytes may differ by that rounding and the publisher's.
constexpr double kKilobyteTolerance = 1.0;

} // namespace

// The storing step at the end of the run says what it has to say of a
// repository that could not be opened.
bool RepositoryModuleSource::open() {
    if (m_state == State::Unasked) {
        m_state = State::Unavailable;
        Tdm& repository = m_work.services().repository;
        if (m_work.config().repositoryFirst && trusted() && !cutShort()) {
            try {
                repository.open();
                if (repository.conexaoOK())
                    m_state = State::Open;
            } catch (const std::exception&) {
                // Fetched from the internet, as before the repository existed.
            }
        }
    }
    return m_state == State::Open;
}

// With the superuser's rights, modules come only from a repository file that
// no other user of this machine can change (a repository on a server is
// the installation's, as its download server is).
bool RepositoryModuleSource::trusted() {
    if (!platform::hasSuperuserRights())
        return true;
    std::optional<QString> untrusted;
    try {
        const QString file = m_work.services().repository.localDatabaseFile();
        if (!file.isEmpty())
            untrusted = platform::untrustedDatabaseReason(file);
    } catch (const Error& error) {
        untrusted = error.message();
    }
    if (untrusted)
        m_work.report(
            QStringLiteral("Com os direitos do superusuário, os módulos não são tirados do "
                           "repositório local, que outros usuários podem alterar: %1.")
                .arg(*untrusted));
    return !untrusted;
}

// A repository on this machine whose storing a restart of the system cut
// short may be damaged: nothing is taken from it, and the run's storing step
// makes it anew.
bool RepositoryModuleSource::cutShort() {
    if (!StoringSession::cutByRestart(m_work.services().repository))
        return false;
    m_work.report(
        QStringLiteral("Os módulos não são tirados do repositório local nesta atualização: o "
                       "computador foi reiniciado enquanto ele guardava arquivos, e ele pode "
                       "ter ficado danificado. Ele será refeito ao fim da atualização."));
    return true;
}

bool RepositoryModuleSource::take(const QString& caption, const QString& remote) {
    const QString name = caption.trimmed();
    const CatalogueRecord* record = QFileInfo::exists(m_work.catalogueFile())
                                        ? m_work.catalogue().find(name.toLower())
                                        : nullptr;
    if (!record || !record->isVersionNumbered() || !isArchiveName(remote) || !open())
        return false;
    std::optional<ExpectedContent> expected;
    try {
        expected = m_work.expectedContent(remote);
    } catch (const Error&) {
        // Not published: the internet source says so.
        return false;
    }
    UpdaterFrontEnd& frontEnd = m_work.frontEnd();
    const QString folder = m_work.options().executablesFolder;
    const QString archive = folder + remote;
    try {
        bool lengthChecked = false;
        const ExtractionRules archiveRules = moduleArchiveRules(m_work, caption);
        const auto copied = copyStoredArchive(*record, remote, expected, [&](qint64 stored) {
            lengthChecked = checkCopyLength(stored, remote, expected);
            // Unchecked, a copy is still no larger than its unpacked module
            // may be.
            if (!lengthChecked && stored > archiveRules.sizeLimit)
                throw Error(
                    QStringLiteral("ela tem %1 bytes, mais do que o módulo pode ter").arg(stored));
        });
        if (!copied)
            return false;
        frontEnd.idle();
        extractArchive(archive, folder, frontEnd.extractionProgress(),
                       copyRules(archiveRules, caption, *record, !lengthChecked));
        frontEnd.resetExtractionProgress();
        m_bytes += *copied;
    } catch (const std::exception& error) {
        frontEnd.resetExtractionProgress();
        QFile::remove(archive);
        m_work.report(QStringLiteral("Módulo %1: cópia do repositório local recusada: %2. Ele será "
                                     "baixado do servidor de download.")
                          .arg(name.toLower(), errorMessage(error)));
        forgetStoredArchive(*record, remote);
        return false;
    }
    frontEnd.idle();
    m_work.report(QStringLiteral("Módulo %1 obtido do repositório local.").arg(name.toLower()));
    return true;
}

// A refused copy would otherwise stay, the storing step finding its version
// already there, and every workstation would refuse it and fetch the module
// again: it goes, and the storing step stores what this run installs.
void RepositoryModuleSource::forgetStoredArchive(const CatalogueRecord& record,
                                                 const QString& remote) {
    try {
        RepositoryContents(m_work.services().repository.connection())
            .removeStoredFile(record.arquivo, record.versao, remote);
    } catch (const std::exception&) {
        // The copy stays refused wherever it is offered; nothing is installed from it.
    }
}

// Writes the stored archive of the record's version beside the executables
// under its remote name, as a transfer would, streaming it from the database
// once its size passed sizeChecked, and hashing it as it is written when a
// signed publication lists it. Its size, or nothing when the repository
// holds no such archive.
std::optional<qint64>
RepositoryModuleSource::copyStoredArchive(const CatalogueRecord& record, const QString& remote,
                                          const std::optional<ExpectedContent>& expected,
                                          const std::function<void(qint64 size)>& sizeChecked) {
    PartFile part(m_work.options().executablesFolder + remote);
    if (expected)
        part.expect(*expected);
    DownloadFileDevice into(part);
    RepositoryContents contents(m_work.services().repository.connection());
    if (!contents.writeStoredFile(record.arquivo, record.versao, remote, into, sizeChecked))
        return std::nullopt;
    const qint64 size = part.device().size();
    part.commit();
    return size;
}

// The copy must have the length the signed publication lists, or else the
// length the download server gives its archive (asked in a HEAD request: the
// headers, not the file). True when either told it; a server that does not
// answer leaves the check to the catalogue's size of the module, after
// unpacking.
bool RepositoryModuleSource::checkCopyLength(qint64 size, const QString& remote,
                                             const std::optional<ExpectedContent>& expected) const {
    if (expected) {
        if (expected->size != size)
            throw Error(QStringLiteral("ela tem %1 bytes, e a publicação assinada lista %2")
                            .arg(size)
                            .arg(expected->size));
        return true;
    }
    std::optional<qint64> published;
    try {
        StreamSource source;
        source.url = m_work.publishedFileUrl(remote);
        source.target = m_work.options().executablesFolder + remote;
        source.proxy = m_work.options().proxy;
        const RemoteFile file = probeFile(source);
        if (file.length >= 0)
            published = file.length;
    } catch (const Error&) {
        // No answer: the catalogue's size decides.
    }
    if (!published)
        return false;
    if (*published != size)
        throw Error(QStringLiteral("ela tem %1 bytes, e o servidor de download publica %2")
                        .arg(size)
                        .arg(*published));
    return true;
}

// A module's archive rules, and then what the copy must show once unpacked:
// the module itself, at the published version, and of the published size
// when the server did not give the archive's length.
ExtractionRules RepositoryModuleSource::copyRules(ExtractionRules rules, const QString& caption,
                                                  const CatalogueRecord& record,
                                                  bool checkPublishedSize) {
    const QString module = caption.trimmed();
    rules.unpackedRefused = [module, record, checkPublishedSize](
                                const QHash<QString, QString>& unpacked) -> std::optional<QString> {
        auto file = unpacked.cbegin();
        while (file != unpacked.cend() && file.key().compare(module, Qt::CaseInsensitive) != 0)
            ++file;
        if (file == unpacked.cend())
            return QStringLiteral("a cópia não contém o módulo %1").arg(module.toLower());
        const ModuleComparison found = compareModuleFile(record, file.value());
        if (found.needsUpdate)
            return QStringLiteral("o módulo da cópia tem a versão %1, e não a %2 publicada")
                .arg(found.localText, record.versaoStr);
        const double kilobytes = QFileInfo(file.value()).size() / 1024.0;
        if (checkPublishedSize && record.tamanho && *record.tamanho > 0 &&
            std::abs(kilobytes - *record.tamanho) > kKilobyteTolerance)
            return QStringLiteral("o módulo da cópia tem %1 KB, e o catálogo publica %2 KB")
                .arg(kilobytes, 0, 'f', 2)
                .arg(*record.tamanho, 0, 'f', 2);
        return std::nullopt;
    };
    return rules;
}

} // namespace core
