/*
 * Turns the build's version macros from VersionRecord.h into QStrings; each call returns the same
 * fixed text.
 */
#include "platform/VersionInfo.h"

#include "VersionRecord.h"

QString TVersionInfo::CompanyName() {
    return QStringLiteral(LUMORA_COMPANY_NAME);
}
QString TVersionInfo::ProductName() {
    return QStringLiteral(LUMORA_PRODUCT_NAME);
}
QString TVersionInfo::FileVersion() {
    return QStringLiteral(LUMORA_FILE_VERSION);
}
