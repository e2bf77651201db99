#pragma once

#include "platform/Environment.h"

#include <QHash>
#include <QString>
#include <QTemporaryDir>

namespace testing_support {

// An environment whose program folder is a fresh temporary folder and whose
// variables are only those set by the test.
class TestEnvironment : public platform::Environment {
public:
    TestEnvironment();

    // The program folder, ending with "/".
    QString programFolder() const override { return m_programFolder; }
    QString programFilePath() const override {
        return m_programFolder + QStringLiteral("download");
    }
    QString variable(const QString& name) const override { return m_variables.value(name); }
    bool debuggerAttached() const override { return false; }

    void setVariable(const QString& name, const QString& value) { m_variables.insert(name, value); }
    // A path inside the temporary folder (which also holds the program folder).
    QString path(const QString& relative) const { return m_root.filePath(relative); }
    // Writes a file (UTF-8 text given, written as Windows-1252 with CRLF).
    void writeAnsiFile(const QString& path, const QString& text) const;

private:
    QTemporaryDir m_root;
    QString m_programFolder;
    QHash<QString, QString> m_variables;
};

} // namespace testing_support
