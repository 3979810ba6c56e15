#include "Pedal/DemoPedals.h"
#include "Shell/BareXServer.h"
#include "Shell/Main.h"

namespace
{
// Before main: the framework opens its display while it initialises, before the application exists.
const bool windowManagerAtomsReady = (Stompdeck::createWindowManagerAtoms(), true);
} // namespace

// The demo's simulated pedals live outside the core library, so they are handed in here.
class StompdeckWithDemo : public StompdeckApplication
{
public:
    StompdeckWithDemo() { demoFactory = &DemoPedals::create; }
};

START_JUCE_APPLICATION(StompdeckWithDemo)
