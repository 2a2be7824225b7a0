// The fuzz build has no sheets or sounds built in: every target installs the resources it feeds.
#include "platform/resources.h"

const EmbeddedResource EmbeddedResources[] = {{nullptr, 0, nullptr, 0}};
