#include "app/Resources.h"

#include <QtGlobal>

void initResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(res);
        return true;
    }();
    Q_UNUSED(done);
}
