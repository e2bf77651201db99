/*
 * Checks that tabSeparatedLine joins fields with tabs and escapes tab, CR, LF, backslash and
 * control characters, so that no field can add a column or a line.
 */
#include "core/support/TabSeparatedText.h"

#include <gtest/gtest.h>

namespace {

TEST(TabSeparatedText, NoFieldAddsAColumnOrALine) {
    // An empty last field still leaves its trailing tab. The C0 controls, DEL and the C1 controls
    // 0x85 and 0x9F become \xHH. Printable characters outside ASCII, such as NBSP and the em dash,
    // pass through unchanged.
    const std::pair<QStringList, QString> cases[] = {
        {{QStringLiteral("folha.exe"), QStringLiteral("Folha de Pagamento"), QString()},
         QStringLiteral("folha.exe\tFolha de Pagamento\t")},
        {{QStringLiteral("a\tb"), QStringLiteral("c\nd\r\ne")},
         QStringLiteral("a\\tb\tc\\nd\\r\\ne")},
        // The backslash is escaped too, so every line reads back one way.
        {{QStringLiteral("C:\\VELT\\n")}, QStringLiteral("C:\\\\VELT\\\\n")},
        {{QString(QChar(0)) + QChar(0x1B) + QChar(0x7F) + QChar(0x85) + QChar(0x9F)},
         QStringLiteral("\\x00\\x1B\\x7F\\x85\\x9F")},
        {{QStringLiteral("Orçamento € \u00A0\u2014")}, QStringLiteral("Orçamento € \u00A0\u2014")},
    };
    for (const auto& [fields, line] : cases)
        EXPECT_EQ(core::tabSeparatedLine(fields), line) << line.toStdString();
}

} // namespace
