#include "Isolation.h"

#ifdef __linux__
#include <net/if.h>
#endif

#include <QStringList>

bool NetworkIsIsolated() {
#ifdef __linux__
    // Asked of the kernel for this process's network namespace: /sys/class/net
    // would show the namespace sysfs was mounted in, not ours.
    struct if_nameindex* Interfaces = if_nameindex();
    if (!Interfaces)
        return false;
    QStringList Names;
    for (const struct if_nameindex* I = Interfaces; I->if_index != 0 && I->if_name; ++I)
        Names << QString::fromLocal8Bit(I->if_name);
    if_freenameindex(Interfaces);
    return Names == QStringList{QStringLiteral("lo")};
#else
    return false;
#endif
}
