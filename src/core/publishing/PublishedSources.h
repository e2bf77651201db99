#pragma once

#include "core/publishing/SourceReading.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace core::publishing {

// publicacao.origens, published beside the manifest and listed in it: the
// module files a publication was made from, so that the next one can keep
// the archive of a module whose file has not changed. Windows-1252, CR LF:
//
//   ORIGENS-PUBLICACAO 1
//   MODULO <size> <SHA-256, 64 hex digits> <last-write time, ms since 1970> <name>
struct PublishedSources {
    static constexpr char kFileName[] = "publicacao.origens";
    static constexpr qint64 kMaxSize = 1024 * 1024;

    struct Source {
        QString name; // as published (ARQUIVO)
        SourceDigest digest;
        qint64 modifiedMs = 0;

        bool operator==(const Source&) const = default;
    };

    QList<Source> sources;

    // Nothing when the text is not one text() writes.
    static std::optional<PublishedSources> parse(const QByteArray& text);
    QByteArray text() const;

    const Source* find(const QString& name) const;
};

} // namespace core::publishing
