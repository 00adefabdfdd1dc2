// The texts the window shows, in one place.
#pragma once

#include <QString>

namespace app {

inline const QString kProductTitle = QStringLiteral("Brellix SNMP Browser v1.3");
inline const QString kWarningCaption = QStringLiteral("Warning");
inline const QString kOverwriteCaption = QStringLiteral("Save - Brellix SNMP Browser v1.3");
inline const QString kOverwriteQuestion = QStringLiteral("The file already exists. \nDo you want to overwrite it?");
inline const QString kDefaultFileName = QStringLiteral("snmp_log.txt");
inline const QString kSaveFilter = QStringLiteral("txt (*.txt)");
inline const QString kCopyItem = QStringLiteral("&Copy\t Ctrl+C");
inline const QString kAboutItem = QStringLiteral("&About");

// The maker's web-site address (build setting BROWSER_MAKER_URL).
QString maker_url();

}  // namespace app
