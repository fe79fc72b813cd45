/*
 * Registers the embedded Qt resources once, however often it is called.
 */
#include "resources/resources.h"

#include <QtGlobal>

static void registerPluvoQrc()
{
    Q_INIT_RESOURCE(pluvo);
}

void initPluvoResources()
{
    static const bool done = (registerPluvoQrc(), true);
    Q_UNUSED(done);
}
