/*
 * Prints the header only when standard output is a terminal; piped output gets the rows alone.
 */
#include "cli/TableHeader.h"

#include "core/support/TabSeparatedText.h"

#include <unistd.h>

namespace cli {

void printTableHeader(QTextStream& out, const QStringList& columns) {
    if (isatty(STDOUT_FILENO) != 0)
        out << core::tabSeparatedLine(columns) << '\n';
}

} // namespace cli
