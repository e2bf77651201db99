/*
 * Builds a fixed 438×134 window, centred on its screen, with a percentage bar on top and a
 * read-only navy Courier text area below. closeEvent refuses every close. ExecutaDosNoMemo, the
 * free function, resets the bar and text, runs the command through captureOutput with a callback
 * that advances the bar, then fills the bar and appends the decoded output. The appended copy has
 * CRLF turned into LF, and the returned string keeps the original line ends.
 */
#include "app/TfrmMsgService.h"

#include "platform/OemCodePage.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>

namespace app {

TfrmMsgService::TfrmMsgService(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint)
    , EvGauge1(new QProgressBar(this))
    , Memo3(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("frmMsgService"));
    setFixedSize(438, 134);
    move(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen()->availableGeometry())
            .topLeft());

    EvGauge1->setObjectName(QStringLiteral("EvGauge1"));
    EvGauge1->setGeometry(0, 0, 438, 15);
    // Starts at 3000 steps. advance raises the maximum whenever the value comes near it.
    EvGauge1->setRange(0, 3000);
    EvGauge1->setValue(0);
    EvGauge1->setTextVisible(true);
    EvGauge1->setFormat(QStringLiteral("%p%"));
    EvGauge1->setAlignment(Qt::AlignCenter);

    Memo3->setObjectName(QStringLiteral("Memo3"));
    Memo3->setGeometry(0, 15, 438, 119);
    Memo3->setReadOnly(true);
    Memo3->setFont(QFont(QStringLiteral("Courier New"), 8));
    QPalette navy = Memo3->palette();
    navy.setColor(QPalette::Text, QColor(0x00, 0x00, 0x80));
    Memo3->setPalette(navy);
    Memo3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TfrmMsgService::closeEvent(QCloseEvent* event) {
    // Every close request is ignored, including calls to close(); the window goes away only when
    // it is destroyed.
    event->ignore();
}

std::optional<QString> ExecutaDosNoMemo(const platform::ProcessLaunch& command,
                                        QPlainTextEdit* memo, QProgressBar* gauge) {
    gauge->setValue(0);
    memo->clear();
    // The bar never fills while the command runs: near its end, it grows.
    const auto advance = [gauge] {
        // When the value is 15 below the maximum, the maximum grows by 45. For example, at 2985 of
        // 3000 the maximum becomes 3045, the next growth comes at 3030, and the bar never reaches
        // 100% while the command runs.
        if (gauge->maximum() - 15 == gauge->value())
            gauge->setMaximum(gauge->maximum() + 45);
        gauge->setValue(gauge->value() + 1);
        QCoreApplication::processEvents();
    };
    const std::optional<QByteArray> output = platform::captureOutput(command, advance);
    // The bar is filled even when the command could not be started.
    gauge->setValue(gauge->maximum());
    if (!output)
        return std::nullopt;
    const QString text = platform::fromCommandOutput(*output);
    // A copy is made because replace changes the string in place, and the returned text must keep
    // its CRLF line ends.
    QString lines = text;
    memo->appendPlainText(lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    return text;
}

} // namespace app
