#pragma once

#include "core/transfer/DownloadFile.h"
#include "core/transfer/PartNote.h"
#include "core/transfer/PartsFolder.h"

#include <QFile>
#include <QString>
#include <memory>
#include <optional>

namespace core {

// A download's file that outlives a failed transfer, so that the next one
// goes on where it stopped: FOLDER/.parciais/NAME for the target FOLDER/NAME,
// described by its note (PartNote) FOLDER/.parciais/NAME.nota. A transfer
// holds the part marked in use, so that no two write one part. The note is
// written before the part keeps a byte it describes and never claims more
// than the part holds; a part without a note goes when its transfer ends
// without it, as a PartFile does. Once whole, the part takes the target's name
// in one step and its note goes.
class ResumablePart : public DownloadFile {
public:
    static constexpr char kNoteSuffix[] = ".nota";
    // How far before the end of what it holds a part is taken up again: the
    // answer must begin with the part's last bytes, or the server is not
    // sending the rest of the file the part holds, whatever it says.
    static constexpr qint64 kOverlap = 64 * 1024;

    // The part of target, held for this transfer and ready to go on from its
    // end; nothing when the target's name or folder does not allow one, or
    // when another transfer holds it: the caller takes a PartFile then.
    static std::unique_ptr<ResumablePart> open(const QString& target);
    // Whether a target of this name may have a part: the names of notes and
    // of their temporary files are not a part's.
    static bool allowsPart(const QString& name);

    ~ResumablePart() override;
    ResumablePart(const ResumablePart&) = delete;
    ResumablePart& operator=(const ResumablePart&) = delete;

    QFileDevice& device() override { return m_file; }
    const QString& target() const override { return m_target; }
    void commit() override;

    // What the part holds, when a note describes it.
    const std::optional<PartNote>& note() const { return m_note; }
    qint64 size() const { return m_file.size(); }

    // Empties the part, described by note from now on; without one (or when
    // it cannot be written) the part goes when its transfer fails. False when
    // the part could not be emptied or its earlier note removed.
    bool restart(const std::optional<PartNote>& note);
    // The part's bytes are described no longer; they go when the transfer
    // fails. False when the note could not be removed.
    bool forget();
    // Records how far the ranges of note got, once the bytes it claims are on
    // the disk. A note that cannot be written leaves the earlier one, which
    // claims less.
    void record(const PartNote& note);

protected:
    // The part and its note go, while the part is still marked.
    void discard() override;

private:
    ResumablePart(PartsFolder folder, QString target);
    bool take();
    void readNote();
    bool writeNote(const PartNote& note);
    QString noteName() const { return m_name + QLatin1String(kNoteSuffix); }

    PartsFolder m_folder;
    QString m_target;
    QString m_name;
    QFile m_file;
    std::optional<PartNote> m_note;
    bool m_committed = false;
};

} // namespace core
