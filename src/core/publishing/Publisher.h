#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace core::signing {
class SecretKey;
}

namespace core::publishing {

// What one publication is made of and where it goes.
struct PublishRequest {
    QString origin;      // the module files, as installed, and publicacao.ini
    QString destination; // the server's contabilidade/velt8zip/
    std::optional<int> validityDays;
    std::optional<QString> user; // USUARIO, over the table's
    QDateTime now;               // the publisher's wall clock
};

// How a file of the publication came to be.
enum class FileOutcome {
    Packed, // a module's 7z archive, written afresh
    Copied, // a module served bare, or a file of the publication itself
    Kept,   // a module's archive of the previous publication: its file is unchanged
};

// Told once per file written, in order.
using PublishProgress = std::function<void(const QString& servedName, FileOutcome outcome)>;

struct PublishResult {
    quint64 sequence = 0;
    int modules = 0;
    int kept = 0;
};

// Publishes the modules of request.origin into request.destination: one 7z
// archive per module under the name the updater asks for (the updater's own
// helpers bare), VERSAO.XML inside versao.zip, publicacao.origens, and
// versao.manifesto listing every file with its size and SHA-256, signed by
// key in versao.manifesto.minisig. The sequence is one above the current
// publication's. The archive of a module whose file has the size, the
// last-write time and the SHA-256 recorded by the current publication is
// copied from it, once that publication's manifest is found signed by the
// same key and the archive is found to match it. The new publication
// replaces the current one whole (PublicationFolder). Throws Error naming
// the file at fault; the current publication then stays as it was.
PublishResult publish(const PublishRequest& request, const signing::SecretKey& key,
                      const PublishProgress& progress);

} // namespace core::publishing
