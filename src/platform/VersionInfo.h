#pragma once
// The program's version record, taken from the build.

#include <QString>

class TVersionInfo {
public:
    static QString CompanyName();
    static QString ProductName();
    static QString FileVersion();
};
