#include "core/support/Error.h"
#include "core/transfer/CurlTrace.h"
#include "core/transfer/FtpDownload.h"
#include "core/transfer/FtpProgress.h"
#include "core/transfer/HttpProgress.h"
#include "core/transfer/ProxyTarget.h"

#include <gtest/gtest.h>

namespace {

const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
const QLocale unitedStates(QLocale::English, QLocale::UnitedStates);

TEST(HttpProgressText, RoundsTiesToEvenThenShowsTwoDecimalsInTheLocale) {
    struct Case {
        qint64 received, total, seconds;
        const QLocale& locale;
        const char* expected;
    };
    const Case cases[] = {
        {0, 0, 0, brazil, "Baixando Atualizações - 0,00% - 0,00K/s"},
        // No announced length: the percentage stays at zero.
        {5000, 0, 2, brazil, "Baixando Atualizações - 0,00% - 2,50K/s"},
        // 2560 bytes are 2.5 KB, rounded to 2: half of 4 KB.
        {2560, 4096, 0, brazil, "Baixando Atualizações - 50,00% - 0,00K/s"},
        // 1536 bytes are 1.5 KB, rounded to 2.
        {1536, 2048, 0, brazil, "Baixando Atualizações - 100,00% - 0,00K/s"},
        // 1 KB of 4000: 0.025%, shown rounded half up.
        {1024, 4000 * 1024, 3, brazil, "Baixando Atualizações - 0,03% - 0,33K/s"},
        {1024, 1024, 8, brazil, "Baixando Atualizações - 100,00% - 0,13K/s"},
        {10485760, 1024, 1, brazil, "Baixando Atualizações - 1.024.000,00% - 10.240,00K/s"},
        {10485760, 1024, 1, unitedStates, "Baixando Atualizações - 1,024,000.00% - 10,240.00K/s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(core::httpProgressText(c.received, c.total, c.seconds, c.locale),
                  QString::fromUtf8(c.expected));
    }
}

TEST(FtpElapsedSeconds, KeepsTheTimeWithinADayAndWrapsWholeSecondsAt16Bits) {
    EXPECT_DOUBLE_EQ(core::ftpElapsedSeconds(0), 0.0);
    EXPECT_DOUBLE_EQ(core::ftpElapsedSeconds(1500), 1.5);
    EXPECT_DOUBLE_EQ(core::ftpElapsedSeconds(3725250), 3725.25);
    EXPECT_DOUBLE_EQ(core::ftpElapsedSeconds(70000 * 1000LL), 70000.0 - 65536.0);
    EXPECT_DOUBLE_EQ(core::ftpElapsedSeconds(24 * 3600 * 1000LL + 2000), 2.0);
}

TEST(FtpSpeedText, ShowsSpeedAndRemainingTimeWithSpacePaddedFields) {
    struct Case {
        double speed;
        qint64 maximum, bytes;
        const char* expected;
    };
    const Case cases[] = {
        {0, 1000, 0, "Download Velocidade : 0,00 KB/s; "},
        {1, 3725 * 1024, 0, "Download Velocidade : 1,00 KB/s; Tempo Restante  1: 2: 5"},
        // 70000 seconds held in 16 bits are 4464.
        {1, 70000 * 1024, 0, "Download Velocidade : 1,00 KB/s; Tempo Restante  1:14:24"},
        // More bytes than the maximum: -2 seconds held in 16 bits.
        {1, 0, 2048, "Download Velocidade : 1,00 KB/s; Tempo Restante 18:12:14"},
        {1234.567, 1234567, 1234567, "Download Velocidade : 1234,57 KB/s; Tempo Restante  0: 0: 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(core::ftpSpeedText(c.speed, c.maximum, c.bytes, brazil),
                  QString::fromUtf8(c.expected));
    }
}

TEST(FtpWorkMeter, KeepsTheAverageSpeedFromTheStartOfTheTransfer) {
    const QDateTime start(QDate(2024, 3, 1), QTime(10, 0));
    core::FtpWorkMeter meter;
    meter.workBegin(8192, start);
    // Within the first millisecond the speed stays 0 and no time is shown.
    EXPECT_EQ(meter.work(1024, start, brazil), QStringLiteral("Download Velocidade : 0,00 KB/s; "));
    EXPECT_EQ(meter.work(2048, start.addSecs(2), brazil),
              QStringLiteral("Download Velocidade : 1,00 KB/s; Tempo Restante  0: 0: 6"));
    meter.workEnd();
    meter.workBegin(8192, start);
    EXPECT_EQ(meter.work(0, start, brazil), QStringLiteral("Download Velocidade : 0,00 KB/s; "));
}

TEST(FtpBarMaximum, TakesTheAnnouncedSizeOrElseTheSizeCommandsAnswer) {
    EXPECT_EQ(core::ftpBarMaximum(0, 500), 500);
    EXPECT_EQ(core::ftpBarMaximum(1000, 500), 1000);
}

TEST(FtpSite, ChoosesAccountAndFolderByTheHostInAnyLetterCase) {
    core::UpdaterConfig config = core::UpdaterConfig::defaults();
    config.secondaryServer.ftpHost = QStringLiteral("Ftp.Segundo.Example:2121");

    // Callers lower-case the host they are given; the settings keep theirs.
    for (const char* host : {"ftp.segundo.example:2121", "FTP.SEGUNDO.EXAMPLE:2121"}) {
        SCOPED_TRACE(host);
        const core::FtpSite secondary = core::ftpSiteFor(QString::fromLatin1(host), config);
        EXPECT_EQ(secondary.baseFolder, QStringLiteral("/contabilidade/"));
        EXPECT_EQ(secondary.account.user, config.secondaryFtpAccount.user);
    }
    for (const char* host :
         {"ftp.primeiro.example", "ftp.segundo.example", "ftp.segundo.example:21"}) {
        SCOPED_TRACE(host);
        const core::FtpSite other = core::ftpSiteFor(QString::fromLatin1(host), config);
        EXPECT_EQ(other.baseFolder, QStringLiteral("/Web/contabilidade/"));
        EXPECT_EQ(other.account.user, config.primaryFtpAccount.user);
    }
}

TEST(ProxyTarget, FollowsTheServerAndPortRules) {
    EXPECT_FALSE(core::proxyTarget({QString(), QStringLiteral("3128"), {}, {}}));
    EXPECT_FALSE(core::proxyTarget({QStringLiteral("   "), QStringLiteral("3128"), {}, {}}));
    EXPECT_FALSE(core::proxyTarget({QString(), QStringLiteral("70000"), {}, {}}));

    const auto defaultPort =
        core::proxyTarget({QStringLiteral("proxy.local"), QStringLiteral(" "), {}, {}});
    ASSERT_TRUE(defaultPort);
    EXPECT_EQ(defaultPort->host, QStringLiteral("proxy.local"));
    EXPECT_EQ(defaultPort->port, 80);

    for (const int port : {1, 8080, 65535}) {
        const auto given = core::proxyTarget(
            {QStringLiteral("proxy.local"), QStringLiteral(" %1 ").arg(port), {}, {}});
        ASSERT_TRUE(given);
        EXPECT_EQ(given->port, port);
    }

    EXPECT_THROW(core::proxyTarget({QStringLiteral("proxy.local"), QStringLiteral("80a"), {}, {}}),
                 core::ConversionError);
}

// libcurl would take such a port for its default, 1080, without a word.
TEST(ProxyTarget, RefusesPortsOutsideTheRange) {
    for (const char* port : {"0", "-1", "65536", "70000"}) {
        SCOPED_TRACE(port);
        try {
            core::proxyTarget({QStringLiteral("proxy.local"), QString::fromLatin1(port), {}, {}});
            ADD_FAILURE() << "accepted";
        } catch (const core::Error& error) {
            EXPECT_EQ(error.message(),
                      QStringLiteral("A porta do servidor proxy (%1) não é válida: informe um "
                                     "número de 1 a 65535")
                          .arg(QLatin1String(port)));
        }
    }
}

TEST(ProxyTarget, DisplayNameLeavesCredentialsOut) {
    const struct {
        const char* host;
        const char* shown;
    } cases[] = {
        {"proxy.local", "proxy.local:3128"},
        {"usuario:Senha123@proxy.local", "proxy.local:3128"},
        {"http://usuario:Senha123@proxy.local", "proxy.local:3128"},
    };
    for (const auto& c : cases)
        EXPECT_EQ((core::ProxyTarget{QString::fromLatin1(c.host), 3128}.displayName()),
                  QLatin1String(c.shown));
}

TEST(RedactTraceLine, MasksPasswordsAndCredentialsOnly) {
    struct Case {
        const char* line;
        const char* expected;
    };
    const Case cases[] = {
        {"PASS Kq8Zr2Lm5Xv9", "PASS ****"},
        {"pass Kq8Zr2Lm5Xv9", "pass ****"},
        {"Proxy-Authorization: Basic dXN1YXJpbzpzZW5oYQ==", "Proxy-Authorization: ****"},
        {"authorization: Basic dXN1YXJpbzpzZW5oYQ==", "authorization: ****"},
        {"USER veltwebdl", "USER veltwebdl"},
        {"Host: 127.0.0.1", "Host: 127.0.0.1"},
        {"230 Login successful.", "230 Login successful."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(core::redactTraceLine(QByteArray(c.line)), QByteArray(c.expected));
    }
}

} // namespace
