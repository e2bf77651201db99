#pragma once

#include "core/settings/UpdaterConfig.h"
#include "core/transfer/FtpDownload.h"

#include <QString>

namespace core {
struct ProxySettings;
}

namespace cli {

class TerminalProgress;

// The two transfers as the tool runs them: the download windows' progress
// texts on a terminal line instead of a window.

// Fetches url into path; throws core::Error on failure.
void downloadHttp(const QString& url, const QString& path, const core::ProxySettings& proxy,
                  TerminalProgress& line);
core::FtpResult downloadFtp(const core::FtpRequest& request, const core::UpdaterConfig& config,
                            TerminalProgress& line);

} // namespace cli
