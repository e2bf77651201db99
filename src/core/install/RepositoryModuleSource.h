#pragma once

#include "core/archive/ArchiveExtraction.h"
#include "core/transfer/ExpectedContent.h"

#include <QString>
#include <functional>
#include <optional>

namespace core {

struct CatalogueRecord;
class UpdateWork;

// The update repository as the first source of a module: a workstation takes
// the archive another one already fetched and stored, and the internet only
// what the repository lacks or what fails its checks. The repository is
// opened once per run, without creating it: one that is missing or
// unreachable leaves every module to the internet.
class RepositoryModuleSource {
public:
    explicit RepositoryModuleSource(UpdateWork& work)
        : m_work(work) {}

    // Installs the module from the repository's copy of its archive when
    // there is one of the published version and it passes every check; the
    // copy refused is said and removed, and the caller fetches the module.
    // True when the module came from the repository.
    bool take(const QString& caption, const QString& remote);

    // The bytes of the copies installed.
    qint64 bytes() const { return m_bytes; }

private:
    bool open();
    bool trusted();
    bool cutShort();
    std::optional<qint64> copyStoredArchive(const CatalogueRecord& record, const QString& remote,
                                            const std::optional<ExpectedContent>& expected,
                                            const std::function<void(qint64 size)>& sizeChecked);
    bool checkCopyLength(qint64 size, const QString& remote,
                         const std::optional<ExpectedContent>& expected) const;
    void forgetStoredArchive(const CatalogueRecord& record, const QString& remote);
    static ExtractionRules copyRules(ExtractionRules rules, const QString& caption,
                                     const CatalogueRecord& record, bool checkPublishedSize);

    UpdateWork& m_work;
    enum class State { Unasked, Open, Unavailable };
    State m_state = State::Unasked;
    qint64 m_bytes = 0;
};

} // namespace core
