#pragma once

#include "support/CliRunner.h"

#include <QByteArray>
#include <QStringList>

namespace testing_support {

// Runs Debian's minisign (installed by scripts/install-deps --testes) with
// input on its standard input, where it reads passwords when it has no
// terminal.
CliResult runMinisign(const QStringList& arguments, const QByteArray& input = {});

} // namespace testing_support
