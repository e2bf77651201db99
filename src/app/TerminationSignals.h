#pragma once

#include <QObject>

class QSocketNotifier;

namespace app {

// The requests to terminate the program (SIGTERM at shutdown or at the end of
// the session, SIGHUP when the session or its terminal goes away, SIGINT) as
// one signal on the GUI thread: the handler only writes a byte to a socket
// pair that a notifier reads. A second request ends the program at once, the
// system's way. One object at a time.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    bool received() const { return m_received; }

Q_SIGNALS:
    // Emitted once, at the first request.
    void requested();

private:
    void drain();

    QSocketNotifier* m_notifier = nullptr;
    bool m_received = false;
};

} // namespace app
