#include "GenericAppComponent.h"

void GenericAppComponent::togglePanels() {}
