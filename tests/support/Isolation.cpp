#include "Isolation.h"

#include <QDir>

bool NetworkIsIsolated() {
#ifdef __linux__
    const QStringList Interfaces =
        QDir(QStringLiteral("/sys/class/net")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return Interfaces == QStringList{QStringLiteral("lo")};
#else
    return false;
#endif
}
