#include "core/install/InternetModuleSource.h"

#include "core/install/ModuleArchiveRules.h"
#include "core/install/UpdateWork.h"
#include "core/support/Error.h"

namespace core {

// A file the signed publication does not list is not fetched at all.
std::optional<QString> InternetModuleSource::fetch(FetchRoute route, const QString& caption,
                                                   const QString& remote) {
    FileRequest wanted;
    try {
        wanted = request(caption, remote);
    } catch (const Error& error) {
        return error.message();
    }
    FileFetcher& fetcher = m_work.fetcher();
    const qint64 before = fetcher.receivedBytes();
    const auto failure = fetcher.fetch(route, wanted);
    m_bytes += fetcher.receivedBytes() - before;
    return failure;
}

// The FTP host is lower-cased, as the family's servers expect.
FileRequest InternetModuleSource::request(const QString& caption, const QString& remote) {
    const UpdateOptions& options = m_work.options();
    return {remote,
            options.executablesFolder,
            m_work.publishedFileUrl(remote),
            m_work.server().ftpHost.toLower(),
            options.proxy,
            options.passive,
            true,
            moduleSizeLimit(m_work, caption),
            m_work.expectedContent(remote)};
}

} // namespace core
