/*
 * Registers the resources the first time it is called and does nothing on later calls; the
 * static's initialiser runs once, even with concurrent callers.
 */
#include "ShellResources.h"

#include <QtGlobal>

void InitShellResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(ulka);
        return true;
    }();
    (void)done;
}
