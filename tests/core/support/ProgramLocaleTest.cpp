#include "core/support/ProgramLocale.h"

#include "core/discovery/CatalogueRecord.h"
#include "core/discovery/CatalogueTexts.h"

#include <gtest/gtest.h>

namespace {

// The family's installations are Brazilian: an environment without a locale
// of its own gets Brazilian formats, any other keeps its own.
TEST(ProgramLocale, IsBrazilianUnlessTheEnvironmentNamesAnother) {
    const std::pair<QLocale, QString> cases[] = {
        {QLocale::c(), QStringLiteral("2.345,75Kb")},
        {QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("2.345,75Kb")},
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("2,345.75Kb")},
    };
    core::CatalogueRecord record;
    record.tamanho = 2345.75;
    for (const auto& [system, size] : cases) {
        SCOPED_TRACE(system.name().toStdString());
        EXPECT_EQ(core::sizeText(record, core::programLocale(system)), size);
    }
    EXPECT_EQ(core::programLocale(QLocale(QLocale::German, QLocale::Germany)).name(),
              QStringLiteral("de_DE"));
}

} // namespace
