#include "effects/AddonCallback.h"

#include "effects/Layer.h"

AddonCallback::AddonCallback (Layer* hostLayer)
    : host (hostLayer)
{
    if (host != nullptr)
        host->addAddon (this);
}

AddonCallback::~AddonCallback()
{
    // A host that deletes its add-ons clears this first, so it is never called back
    // while it walks its list.
    if (host != nullptr)
        host->removeAddon (this);
}
