/*
 * While an instance lives, it turns on velt.transfer debug output and collects every Qt log
 * message into a function-local static list. The destructor reinstalls the handler that was there
 * before.
 */
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

namespace transfer_testing {

// Collects what the program writes to its debug output while it lives.
class TraceCapture {
public:
    TraceCapture() {
        QLoggingCategory::setFilterRules(QStringLiteral("velt.transfer.debug=true"));
        lines().clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& line) { lines() << line; });
    }
    ~TraceCapture() { qInstallMessageHandler(m_previous); }

    QString text() const { return lines().join(QLatin1Char('\n')); }

private:
    static QStringList& lines() {
        static QStringList captured;
        return captured;
    }
    QtMessageHandler m_previous;
};

} // namespace transfer_testing
