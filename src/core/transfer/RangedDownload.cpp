#include "core/transfer/RangedDownload.h"

#include "core/support/Error.h"
#include "core/support/FileAccess.h"
#include "core/transfer/PartFile.h"
#include "core/transfer/RangeStream.h"
#include "core/transfer/ResumablePart.h"

#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace core {
namespace {

// Smaller parts gain nothing from a connection of their own.
constexpr qint64 kMinimumRangeBytes = 256 * 1024;
// The longest the loop sleeps while the network is quiet, so that a paused
// stream starts again in time.
constexpr int kPollMs = 100;
// How often, at most, a part's note records how far its ranges got: each
// record forces the part's bytes to the disk first.
constexpr std::chrono::milliseconds kRecordInterval{200};

using Clock = std::chrono::steady_clock;

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

using Shares = QList<PartNote::Range>;

// Parts of different versions would make a file that never was: ranges only
// for a file whose version each part can show.
Shares rangedShares(const RemoteFile& file, int ranges) {
    if (!file.acceptsRanges || file.length <= 0 || file.validator().isEmpty())
        return {};
    const qint64 wanted = (file.length + kMinimumRangeBytes - 1) / kMinimumRangeBytes;
    const qint64 count = std::clamp<qint64>(wanted, 1, std::max(ranges, 1));
    const qint64 size = file.length / count;
    Shares shares;
    for (qint64 i = 0; i < count; ++i)
        shares.push_back({i * size, i == count - 1 ? file.length - 1 : (i + 1) * size - 1, 0});
    return shares;
}

// The note of a file split into shares, none of them written yet.
PartNote splitFile(const StreamSource& source, const Shares& shares) {
    return {PartNote::webSource(source.url), source.file.length,
            QString::fromLatin1(source.file.validator()), shares};
}

// The ranges a part's note recorded, when the part holds the file as split
// now in the same version; nothing otherwise.
std::optional<Shares> notedShares(const ResumablePart* part, const PartNote& split) {
    if (!part || !part->note() || part->note()->ranges.isEmpty() || !part->note()->sameFile(split))
        return std::nullopt;
    return part->note()->ranges;
}

// Takes the disk space at once, so that a full disk fails before the body is
// fetched and the parts need not extend the file.
void reserve(int fd, qint64 length, const QString& target) {
    if (length <= 0)
        return;
    const int code = ::posix_fallocate(fd, 0, length);
    if (code != 0 && code != EOPNOTSUPP)
        throw Error(QStringLiteral("Não foi possível reservar %1 bytes para o arquivo %2: %3")
                        .arg(length)
                        .arg(target, systemErrorReason(code)));
}

HeaderList requestHeaders(const QByteArray& validator = {}) {
    HeaderList list(curl_slist_append(nullptr, "Cache-Control: no-store"));
    if (list && !validator.isEmpty() &&
        !curl_slist_append(list.get(), QByteArray("If-Range: " + validator).constData()))
        list.reset();
    if (!list)
        throw Error(QStringLiteral("Memória insuficiente para preparar o download"));
    return list;
}

void check(CURLMcode code) {
    if (code != CURLM_OK)
        throw Error(QStringLiteral("Falha na transferência (erro %1 da biblioteca de "
                                   "transferência)")
                        .arg(static_cast<int>(code)));
}

// The streams of one attempt at the file, driven together on one multi
// handle until each is done; a stream that drops waits a pause and starts
// again. With a part, its note records how far the ranges got as they go and
// when they stop.
class StreamSet {
public:
    StreamSet(const RangedDownload& settings, RangedOutcome& outcome, ResumablePart* part = nullptr)
        : m_settings(settings)
        , m_outcome(outcome)
        , m_part(part)
        , m_multi(curl_multi_init()) {
        if (!m_multi)
            throw Error(QStringLiteral("Não foi possível iniciar a biblioteca de transferência"));
        curl_multi_setopt(m_multi, CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_NOTHING));
    }
    ~StreamSet() {
        for (const auto& stream : m_streams)
            curl_multi_remove_handle(m_multi, stream->handle());
        curl_multi_cleanup(m_multi);
    }
    StreamSet(const StreamSet&) = delete;
    StreamSet& operator=(const StreamSet&) = delete;

    // Done once every stream is; Fallback when the server ignored the
    // ranges, Changed when the file changed on the server meanwhile,
    // TooLarge when it passed its limit (failure() says how).
    RangeStream::State run(const StreamSource& source, int fd, const Shares& shares, bool ranged) {
        std::size_t done = 0;
        for (const PartNote::Range& share : shares) {
            m_streams.push_back(std::make_unique<RangeStream>(source, fd, share.first, share.last,
                                                              share.written, ranged));
            if (ranged && m_streams.back()->complete())
                ++done;
            else
                start(*m_streams.back());
        }
        const auto recorded = qScopeGuard([this] { record(); });
        while (done < m_streams.size()) {
            if (m_settings.stopRequested && m_settings.stopRequested())
                throw Error(QStringLiteral("O download foi interrompido"));
            int running = 0;
            check(curl_multi_perform(m_multi, &running));
            int queued = 0;
            while (const CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
                if (message->msg != CURLMSG_DONE)
                    continue;
                CURL* handle = message->easy_handle;
                const CURLcode code = message->data.result;
                curl_multi_remove_handle(m_multi, handle);
                RangeStream& stream = *RangeStream::of(handle);
                switch (const RangeStream::State state = stream.finish(code, m_settings.retries)) {
                case RangeStream::State::Done:
                    ++done;
                    break;
                case RangeStream::State::Retry:
                    ++m_outcome.retries;
                    m_waiting.push_back({&stream, Clock::now() + m_settings.retryPause});
                    break;
                case RangeStream::State::Fallback:
                case RangeStream::State::Changed:
                case RangeStream::State::TooLarge:
                    m_failure = stream.failure();
                    return state;
                case RangeStream::State::Running:
                case RangeStream::State::Failed:
                    throw Error(stream.failure());
                }
            }
            startDue();
            if (Clock::now() - m_recorded >= kRecordInterval)
                record();
            if (done < m_streams.size())
                check(curl_multi_poll(m_multi, nullptr, 0, kPollMs, nullptr));
        }
        m_outcome.streams = static_cast<int>(m_streams.size());
        return RangeStream::State::Done;
    }

    // The bytes of the file the streams hold.
    qint64 held() const {
        qint64 held = 0;
        for (const auto& stream : m_streams)
            held += stream->written();
        return held;
    }
    // The bytes that came over the link.
    qint64 received() const {
        qint64 received = 0;
        for (const auto& stream : m_streams)
            received += stream->received();
        return received;
    }
    const QString& failure() const { return m_failure; }

private:
    struct Waiting {
        RangeStream* stream;
        Clock::time_point due;
    };

    void start(RangeStream& stream) {
        stream.prepareAttempt();
        check(curl_multi_add_handle(m_multi, stream.handle()));
    }

    // The bytes are written before the note claims them, and the part
    // forces them to the disk first.
    void record() {
        m_recorded = Clock::now();
        if (!m_part || !m_part->note())
            return;
        PartNote note = *m_part->note();
        note.ranges.clear();
        for (const auto& stream : m_streams)
            note.ranges.push_back({stream->first(), stream->last(), stream->written()});
        if (note != *m_part->note())
            m_part->record(note);
    }

    void startDue() {
        const Clock::time_point now = Clock::now();
        const auto due = std::stable_partition(m_waiting.begin(), m_waiting.end(),
                                               [&](const Waiting& w) { return w.due > now; });
        for (auto waiting = due; waiting != m_waiting.end(); ++waiting)
            start(*waiting->stream);
        m_waiting.erase(due, m_waiting.end());
    }

    const RangedDownload& m_settings;
    RangedOutcome& m_outcome;
    ResumablePart* m_part;
    Clock::time_point m_recorded = Clock::now();
    CURLM* m_multi;
    std::vector<std::unique_ptr<RangeStream>> m_streams;
    std::vector<Waiting> m_waiting;
    QString m_failure;
};

// The target's resumable part, held by this download, or, when another
// download holds it or it cannot be had safely, a part file of its own.
std::unique_ptr<DownloadFile> openPart(const QString& target, ResumablePart*& resumable) {
    std::unique_ptr<ResumablePart> part = ResumablePart::open(target);
    resumable = part.get();
    if (part)
        return part;
    return std::make_unique<PartFile>(target);
}

// Empties the file, noted afresh when it is a resumable part, and takes its
// disk space. Nothing of an earlier run or version may remain.
void beginAfresh(QFileDevice& file, ResumablePart* resumable, const std::optional<PartNote>& note,
                 qint64 length, const QString& target) {
    const bool emptied = resumable ? resumable->restart(note) : ::ftruncate(file.handle(), 0) == 0;
    if (!emptied)
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                        .arg(target, systemErrorReason(errno)));
    reserve(file.handle(), length, target);
}

// Ends the download as a failure that leaves nothing to go on from.
[[noreturn]] void giveUp(ResumablePart* resumable, const QString& failure) {
    if (resumable)
        resumable->forget();
    throw Error(failure);
}

} // namespace

RangedOutcome RangedDownload::fetch(const QString& url, const QString& target) {
    m_received = 0;
    const HeaderList headers = requestHeaders();
    StreamSource source{url, target, proxy, timeouts, headers.get(), nullptr, {}, {}};
    std::unique_ptr<DownloadFile> part;
    ResumablePart* resumable = nullptr;
    RangedOutcome outcome;
    qint64 held = 0;
    for (int restart = 0;; ++restart) {
        source.file = probeFile(source);
        const HeaderList rangedHeaders = requestHeaders(source.file.validator());
        source.rangedHeaders = rangedHeaders.get();
        if (!part)
            part = openPart(target, resumable);
        const int fd = part->device().handle();
        // An announced length is judged before a byte is asked for or a
        // byte of the disk taken.
        source.limit = DownloadLimit(maxBytes);
        source.limit.measure(target, part->device().size());
        if (source.file.length > source.limit.end())
            giveUp(resumable, source.limit.refusal(source.file.length, true));
        Shares shares = rangedShares(source.file, ranges);
        const PartNote split = splitFile(source, shares);
        // Only the first attempt may find the ranges of an earlier run: any
        // later one follows a change of the file.
        if (const std::optional<Shares> noted =
                restart == 0 && !shares.isEmpty() ? notedShares(resumable, split) : std::nullopt)
            shares = *noted;
        else
            beginAfresh(part->device(), resumable,
                        shares.isEmpty() ? std::nullopt : std::optional<PartNote>(split),
                        source.file.length, target);

        RangeStream::State end = RangeStream::State::Fallback;
        QString failure;
        if (!shares.isEmpty()) {
            StreamSet streams(*this, outcome, resumable);
            const auto counted = qScopeGuard([&] { m_received += streams.received(); });
            end = streams.run(source, fd, shares, true);
            held = streams.held();
            failure = streams.failure();
        }
        if (end == RangeStream::State::Fallback) {
            // One stream writes the file from its start, as no note can
            // describe.
            if (resumable)
                resumable->forget();
            StreamSet stream(*this, outcome);
            const auto counted = qScopeGuard([&] { m_received += stream.received(); });
            end = stream.run(source, fd, {{0, std::max<qint64>(source.file.length - 1, -1), 0}},
                             false);
            held = stream.held();
            failure = stream.failure();
        }
        if (end == RangeStream::State::Done)
            break;
        if (end == RangeStream::State::TooLarge)
            giveUp(resumable, failure);
        if (restart == restarts)
            // What arrived is of a version the server no longer has.
            giveUp(resumable, QStringLiteral("O arquivo mudou no servidor durante o download e "
                                             "continuou mudando nas %1 vezes em que foi baixado "
                                             "de novo desde o início")
                                  .arg(restarts));
        ++outcome.restarts;
        std::this_thread::sleep_for(retryPause);
    }

    const int fd = part->device().handle();
    if (source.file.length >= 0 && held != source.file.length)
        throw Error(QStringLiteral("O arquivo %1 chegou com %2 bytes, e não os %3 anunciados")
                        .arg(target)
                        .arg(held)
                        .arg(source.file.length));
    // A stream asked for again from its start may end shorter than before.
    if (source.file.length < 0 && ::ftruncate(fd, held) != 0)
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                        .arg(target, systemErrorReason(errno)));
    part->commit();
    return outcome;
}

} // namespace core
