/*
 * Checks that the system service control decides whether a service is installed. It runs the
 * systemctl named by kSystemctlVariable with show UNIT --property=LoadState --value and reads the
 * answer. A script written at that path records its arguments and prints each case's answer.
 */
#include "platform/ServiceControl.h"

#include "support/FileContents.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// systemctl as it answers "show UNIT --property=LoadState --value".
TEST(ServiceControl, AServiceIsInstalledWhenItsUnitIsKnown) {
    const struct {
        const char* answer;
        int exitCode;
        bool installed;
    } cases[] = {
        {"loaded", 0, true},      {"masked", 0, true},
        {"bad-setting", 0, true}, {"not-found", 0, false},
        {"", 0, false},           {"loaded", 1, false}, // the service manager could not be asked
    };
    QTemporaryDir folder;
    const QString systemctl = folder.filePath(QStringLiteral("systemctl"));
    const QString asked = folder.filePath(QStringLiteral("perguntado"));
    // The variable points the control at the script, and it is cleared at the end so that nothing
    // set here reaches later tests.
    qputenv(platform::kSystemctlVariable, QFile::encodeName(systemctl));
    for (const auto& state : cases) {
        SCOPED_TRACE(state.answer);
        // For each case the script is rewritten: it saves its arguments to perguntado, echoes the
        // case's answer and exits with the case's code.
        testing_support::writeFileBytes(
            systemctl, QStringLiteral("#!/bin/sh\nprintf '%s' \"$*\" > '%1'\necho '%2'\nexit %3\n")
                           .arg(asked, QLatin1String(state.answer))
                           .arg(state.exitCode)
                           .toUtf8());
        QFile::setPermissions(systemctl, QFile::permissions(systemctl) | QFile::ExeOwner);
        const auto services = platform::createSystemServiceControl();
        // Any LoadState other than not-found or an empty answer counts as installed, masked and
        // bad-setting included. A nonzero exit means no answer, so even loaded is not believed.
        // The service name gains .service when systemctl is asked.
        EXPECT_EQ(services->isInstalled(QStringLiteral("DOWNLOAD_VELT8_SV")), state.installed);
        EXPECT_EQ(testing_support::fileBytes(asked),
                  "show DOWNLOAD_VELT8_SV.service --property=LoadState --value");
    }
    qunsetenv(platform::kSystemctlVariable);
}

} // namespace
