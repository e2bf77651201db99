#pragma once

#include <QString>
#include <optional>

namespace core {

class Catalogue;

// The file fetched for a module: its name trimmed and lower-cased, with
// ".exe", ".chm" and ".dll" replaced by ".zip" and ".aff", ".dic" by
// ".aff.zip", ".dic.zip". Each rule is applied to the module's name itself,
// so the last one that matches decides. A name that matches none is fetched
// as it is.
QString remoteArchiveName(const QString& moduleName);

// Whether a fetched file is an archive to unpack: its name, in upper case,
// holds ".ZIP", ".RAR" or ".7Z".
bool isArchiveName(const QString& remoteName);

// The published size, in kilobytes (TAMANHO), of the first module of the
// catalogue that is fetched as remoteName; nothing when none is, or when its
// record gives no size.
std::optional<double> publishedKilobytes(const Catalogue& catalogue, const QString& remoteName);

} // namespace core
