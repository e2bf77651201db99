#include "core/support/ProgramLocale.h"

#include "core/discovery/CatalogueRecord.h"
#include "core/discovery/CatalogueTexts.h"

#include <gtest/gtest.h>

namespace {

// The family's installations are Brazilian: an environment without a locale
// of its own gets Brazilian formats, any other keeps its own.
TEST(ProgramLocale, IsBrazilianUnlessTheEnvironmentNamesAnother) {
    const std::pair<const char*, QString> cases[] = {
        {"", QStringLiteral("2.345,75Kb")},
        {"C", QStringLiteral("2.345,75Kb")},
        {"C.UTF-8", QStringLiteral("2.345,75Kb")},
        {"POSIX", QStringLiteral("2.345,75Kb")},
        {"xx_YY", QStringLiteral("2.345,75Kb")},
        {"pt_BR.UTF-8", QStringLiteral("2.345,75Kb")},
        {"en_US.UTF-8", QStringLiteral("2,345.75Kb")},
    };
    core::CatalogueRecord record;
    record.tamanho = 2345.75;
    for (const auto& [name, size] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(core::sizeText(record, core::programLocale(QString::fromLatin1(name))), size);
    }
    EXPECT_EQ(core::programLocale(QStringLiteral("de_DE.UTF-8@euro")).name(),
              QStringLiteral("de_DE"));
}

} // namespace
