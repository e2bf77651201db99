/*
 * Checks that isPlainFileName accepts only a single name that stays inside its folder. Names that
 * trim to empty, ".", "..", or that hold either kind of slash are refused.
 */
#include "core/support/FileNames.h"

#include <gtest/gtest.h>

namespace {

TEST(FileNames, APlainFileNameStaysInItsFolder) {
    const std::pair<const char*, bool> cases[] = {
        {"contabil.exe", true},
        {"..contabil.exe", true},
        {"a..b", true},
        {" a.exe ", true},
        {"", false},
        {"  ", false},
        {".", false},
        {"..", false},
        // Paths are trimmed as a whole before use.
        {".. ", false},
        {" .\t", false},
        {"../a.exe", false},
        {"sub/a.exe", false},
        {"/etc/hostname", false},
        {"..\\a.exe", false},
    };
    for (const auto& [name, plain] : cases)
        EXPECT_EQ(core::isPlainFileName(QString::fromUtf8(name)), plain) << '"' << name << '"';
}

} // namespace
