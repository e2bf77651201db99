#pragma once

#include "core/discovery/CatalogueRecord.h"

#include <QString>
#include <optional>

namespace core {

// What the comparison rule finds for one module of the catalogue.
struct ModuleComparison {
    bool installed = false;
    // The local version text (version-numbered record) or the local date text
    // (date-stamped record); empty when the module is not installed.
    QString localText;
    bool needsUpdate = false;
};

// The installed file of module fileName in the executables folder (ending
// with a separator): the folder followed by the name, surrounding blanks of
// the whole path removed, the name matched without regard to letter case as
// on the installations' file systems. nullopt when no file is there. Throws
// Error when the name would lead out of the folder.
std::optional<QString> installedModulePath(const QString& executablesFolder,
                                           const QString& fileName);

// Whether the installed module needs the published file. Not installed: yes.
// Version-numbered: when the digits of the local version differ from VERSAO,
// in either direction. Date-stamped: when the web date-time is later than
// the file's, to the minute; a date that does not read back means no. The
// help-file exception is the update check's. Throws Error when the installed
// file's date cannot be read or the name would lead out of the folder.
ModuleComparison compareModule(const CatalogueRecord& record, const QString& executablesFolder,
                               const QString& fileName);
// The same for the module's installed file at path, nullopt when it is not
// installed.
ModuleComparison compareModuleFile(const CatalogueRecord& record,
                                   const std::optional<QString>& path);

// The digits of a version text read as one number: "1.0.12.5" gives 10125.
double versionNumber(const QString& versionText);

} // namespace core
